#include "render/FontAtlas.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <vector>

#include "render/GlRenderer.h"

namespace vanride {

struct FontAtlas::Impl {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    ~Impl() {
        if (face) FT_Done_Face(face);
        if (library) FT_Done_FreeType(library);
    }
};

char32_t nextCodePoint(std::string_view s, std::size_t& i) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char c = byte(i);
    int extra = 0;
    char32_t cp = 0;
    if (c < 0x80) {
        ++i;
        return c;
    } else if ((c & 0xE0) == 0xC0) {
        extra = 1;
        cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
        extra = 2;
        cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
        extra = 3;
        cp = c & 0x07;
    } else {
        ++i;
        return 0xFFFD;
    }
    if (i + static_cast<std::size_t>(extra) >= s.size()) {
        i = s.size();
        return 0xFFFD;
    }
    for (int k = 1; k <= extra; ++k) {
        const unsigned char n = byte(i + static_cast<std::size_t>(k));
        if ((n & 0xC0) != 0x80) {
            i += static_cast<std::size_t>(k);
            return 0xFFFD;
        }
        cp = (cp << 6) | (n & 0x3F);
    }
    i += static_cast<std::size_t>(extra) + 1;
    return cp;
}

FontAtlas::FontAtlas(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

FontAtlas::~FontAtlas() {
    for (auto& [px, s] : sizes_)
        if (s.texture && renderer_) renderer_->deleteTexture(s.texture);
}

std::unique_ptr<FontAtlas> FontAtlas::open(GlRenderer& renderer, const std::string& fontFile,
                                           std::string& error) {
    auto impl = std::make_unique<Impl>();
    if (FT_Init_FreeType(&impl->library) != 0) {
        error = "FreeType could not start";
        return nullptr;
    }
    if (FT_New_Face(impl->library, fontFile.c_str(), 0, &impl->face) != 0) {
        error = "cannot read the font " + fontFile;
        return nullptr;
    }
    std::unique_ptr<FontAtlas> atlas(new FontAtlas(std::move(impl)));
    atlas->renderer_ = &renderer;
    return atlas;
}

FontAtlas::Size& FontAtlas::size(int pixels) {
    pixels = std::clamp(pixels, 4, 256);
    auto [it, fresh] = sizes_.try_emplace(pixels);
    Size& s = it->second;
    if (fresh) {
        s.pixels = pixels;
        // Room for the printable ASCII glyphs (about 0.65 em wide on
        // average) with some to spare for the rest.
        const double needed = 130.0 * 0.65 * (pixels + 2) * (pixels + 2) * 1.2;
        s.atlasSize = 64;
        while (static_cast<double>(s.atlasSize) * s.atlasSize < needed && s.atlasSize < 4096) s.atlasSize *= 2;
        // Blank at first; no copy of it is kept here.
        s.texture = renderer_->alphaTexture(s.atlasSize, s.atlasSize);
        renderer_->updateAlphaTexture(
            s.texture, s.atlasSize, s.atlasSize,
            std::vector<std::uint8_t>(static_cast<std::size_t>(s.atlasSize) * static_cast<std::size_t>(s.atlasSize)).data());
        FT_Set_Pixel_Sizes(impl_->face, 0, static_cast<FT_UInt>(pixels));
        s.ascender = static_cast<int>(impl_->face->size->metrics.ascender >> 6);
        s.lineHeight = static_cast<int>(impl_->face->size->metrics.height >> 6);
        // The printable ASCII set at once.
        for (char32_t c = 0x20; c < 0x7f; ++c) glyph(s, c);
    }
    return s;
}

const FontAtlas::Glyph& FontAtlas::glyph(Size& s, char32_t c) {
    auto it = s.glyphs.find(c);
    if (it != s.glyphs.end()) return it->second;
    Glyph g;
    FT_Face face = impl_->face;
    FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(s.pixels));
    if (FT_Load_Char(face, c, FT_LOAD_RENDER) == 0) {
        const FT_Bitmap& bm = face->glyph->bitmap;
        g.advance = static_cast<float>(face->glyph->advance.x) / 64.0f;
        g.left = face->glyph->bitmap_left;
        g.top = face->glyph->bitmap_top;
        g.w = static_cast<int>(bm.width);
        g.h = static_cast<int>(bm.rows);
        if (s.penX + g.w + 1 > s.atlasSize) {
            s.penX = 1;
            s.penY += s.rowHeight + 1;
            s.rowHeight = 0;
        }
        if (g.w > 0 && g.h > 0 && s.penY + g.h + 1 <= s.atlasSize && s.texture) {
            g.x = s.penX;
            g.y = s.penY;
            std::vector<std::uint8_t> cover(static_cast<std::size_t>(g.w) * static_cast<std::size_t>(g.h));
            for (int y = 0; y < g.h; ++y)
                for (int x = 0; x < g.w; ++x)
                    cover[static_cast<std::size_t>(y) * static_cast<std::size_t>(g.w) + static_cast<std::size_t>(x)] =
                        bm.buffer[y * bm.pitch + x];
            renderer_->updateAlphaRect(s.texture, g.x, g.y, g.w, g.h, cover.data());
            s.penX += g.w + 1;
            s.rowHeight = std::max(s.rowHeight, g.h);
            g.placed = true;
        }
    }
    return s.glyphs.emplace(c, g).first->second;
}

float FontAtlas::width(std::string_view text, int pixelSize) {
    Size& s = size(pixelSize);
    float w = 0;
    for (std::size_t i = 0; i < text.size();) w += glyph(s, nextCodePoint(text, i)).advance;
    return w;
}

int FontAtlas::lineHeight(int pixelSize) { return size(pixelSize).lineHeight; }

std::vector<std::string> FontAtlas::wrap(std::string_view text, int pixelSize, float maxWidth) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t nl = text.find('\n', start);
        std::string_view para = text.substr(start, nl == std::string_view::npos ? std::string_view::npos : nl - start);
        std::string line;
        std::size_t i = 0;
        while (i < para.size()) {
            const std::size_t sp = para.find(' ', i);
            std::string_view word = para.substr(i, sp == std::string_view::npos ? std::string_view::npos : sp - i);
            std::string candidate = line.empty() ? std::string(word) : line + " " + std::string(word);
            if (!line.empty() && maxWidth > 0 && width(candidate, pixelSize) > maxWidth) {
                lines.push_back(line);
                line = std::string(word);
            } else {
                line = std::move(candidate);
            }
            if (sp == std::string_view::npos) break;
            i = sp + 1;
        }
        lines.push_back(line);
        if (nl == std::string_view::npos) break;
        start = nl + 1;
    }
    return lines;
}

void FontAtlas::draw(std::string_view text, int pixelSize, const Rect& box, Color color, Align align) {
    if (text.empty() || color.a <= 0) return;
    Size& s = size(pixelSize);
    const auto lines = wrap(text, s.pixels, box.w);
    // Every glyph rendered before any is drawn.
    for (const auto& line : lines)
        for (std::size_t i = 0; i < line.size();) glyph(s, nextCodePoint(line, i));
    if (!s.texture) return;

    const float texel = 1.0f / static_cast<float>(s.atlasSize);
    const float total = static_cast<float>(s.lineHeight) * static_cast<float>(lines.size());
    float baseline = std::round(box.y + (box.h - total) / 2 + static_cast<float>(s.ascender));
    for (const auto& line : lines) {
        const float w = width(line, s.pixels);
        float pen = align == Align::Centre ? std::round(box.x + (box.w - w) / 2) : box.x;
        for (std::size_t i = 0; i < line.size();) {
            const Glyph& g = glyph(s, nextCodePoint(line, i));
            if (g.placed) {
                const int x = static_cast<int>(pen) + g.left;
                const int y = static_cast<int>(baseline) - g.top;
                renderer_->glyphs(s.texture,
                                  Rect{static_cast<float>(x), static_cast<float>(y), static_cast<float>(g.w),
                                       static_cast<float>(g.h)},
                                  static_cast<float>(g.x) * texel, static_cast<float>(g.y) * texel,
                                  static_cast<float>(g.x + g.w) * texel, static_cast<float>(g.y + g.h) * texel, color);
            }
            pen += g.advance;
        }
        baseline += static_cast<float>(s.lineHeight);
    }
}

}  // namespace vanride
