/*
 * Renders glyphs with FreeType, packs them into a texture per pixel size and draws text from there
 * as quads. size creates an atlas on first use and fills it with printable ASCII; glyph adds other
 * characters when they are first measured or drawn. Both go through render, which fetches the
 * picture and metrics, and put, which finds room and uploads. All sizes share one FreeType face,
 * so its pixel size must be set before each load. Measuring can therefore upload to a texture, and
 * the renderer must outlive the atlas.
 */
#include "render/FontAtlas.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <vector>

#include "render/GlRenderer.h"

namespace vanride {

// The face is released before the library that owns it. The null checks let open drop a half-built
// Impl when either FreeType call fails.
struct FontAtlas::Impl {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    ~Impl() {
        if (face) FT_Done_Face(face);
        if (library) FT_Done_FreeType(library);
    }
};

// Needs i < s.size(), and moves i on by at least one byte whatever it finds, so loops over a text
// end. The lead byte gives the length and top bits, and each following byte adds six more: E2 82
// AC starts as 2, becomes 0x82, then 0x20AC.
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
    // A sequence cut off by the end of the text uses up the rest and gives a single replacement
    // character.
    if (i + static_cast<std::size_t>(extra) >= s.size()) {
        i = s.size();
        return 0xFFFD;
    }
    for (int k = 1; k <= extra; ++k) {
        const unsigned char n = byte(i + static_cast<std::size_t>(k));
        if ((n & 0xC0) != 0x80) {
            // Stops on the byte that broke the sequence rather than after it, so C3 41 gives
            // U+FFFD and then still "A".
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

namespace {

// Where glyphs go in an atlas `width` texels wide: left to right in rows as
// tall as their tallest glyph, a texel apart.
struct Shelf {
    int width = 0;
    int penX = 1, penY = 1, rowHeight = 0;
    // The corner for a w x h glyph, moving past it.
    void place(int w, int h, int& x, int& y) {
        // In an atlas 64 wide, glyphs 10 wide and 12 tall go at x = 1, 12, 23, 34 and 45. The next
        // would start at 56 and need 67 texels, so it opens a row at y = 1 + 12 + 1 = 14.
        if (penX + w + 1 > width) {
            penX = 1;
            penY += rowHeight + 1;
            rowHeight = 0;
        }
        x = penX;
        y = penY;
        penX += w + 1;
        rowHeight = std::max(rowHeight, h);
    }
    int used() const { return penY + rowHeight + 1; }  // rows taken so far
};

}  // namespace

void FontAtlas::render(Size& s, char32_t c, Glyph& g, std::vector<std::uint8_t>& cover) {
    FT_Face face = impl_->face;
    // Set again on each call, because another size may have used the shared face since.
    FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(s.pixels));
    cover.clear();
    // A failed load leaves the glyph blank with no advance, so it takes up no space in the text.
    if (FT_Load_Char(face, c, FT_LOAD_RENDER) != 0) return;
    const FT_Bitmap& bm = face->glyph->bitmap;
    // FreeType gives the advance in 64ths of a pixel.
    g.advance = static_cast<float>(face->glyph->advance.x) / 64.0f;
    g.left = face->glyph->bitmap_left;
    g.top = face->glyph->bitmap_top;
    g.w = static_cast<int>(bm.width);
    g.h = static_cast<int>(bm.rows);
    cover.resize(static_cast<std::size_t>(g.w) * static_cast<std::size_t>(g.h));
    // Copied row by row because the bitmap's rows may be padded to a pitch wider than the glyph,
    // while the upload takes tightly packed bytes.
    for (int y = 0; y < g.h; ++y)
        for (int x = 0; x < g.w; ++x)
            cover[static_cast<std::size_t>(y) * static_cast<std::size_t>(g.w) + static_cast<std::size_t>(x)] =
                bm.buffer[y * bm.pitch + x];
}

void FontAtlas::put(Size& s, Glyph& g, const std::vector<std::uint8_t>& cover) {
    // Glyphs without a picture, such as the space, stop here: they stay unplaced and just move the
    // pen.
    if (g.w <= 0 || g.h <= 0 || !s.texture || g.w + 2 > s.atlasWidth) return;
    // Placement is tried on a copy of the shelf and written back once the glyph fits. One too tall
    // for the remaining rows thus leaves the shelf unchanged, and a smaller one may still go in
    // later.
    Shelf shelf{s.atlasWidth, s.penX, s.penY, s.rowHeight};
    int x = 0, y = 0;
    shelf.place(g.w, g.h, x, y);
    if (y + g.h + 1 > s.atlasHeight) return;  // full: not drawn
    s.penX = shelf.penX;
    s.penY = shelf.penY;
    s.rowHeight = shelf.rowHeight;
    g.x = x;
    g.y = y;
    renderer_->updateAlphaRect(s.texture, g.x, g.y, g.w, g.h, cover.data());
    g.placed = true;
}

FontAtlas::Size& FontAtlas::size(int pixels) {
    // Sizes outside the range share the atlas at its edge, so asking for 300 pixels gives 256.
    pixels = std::clamp(pixels, 4, 256);
    auto [it, fresh] = sizes_.try_emplace(pixels);
    // A std::map does not move its entries, so this reference stays good while other sizes are
    // added; glyph relies on the same for the glyphs it returns.
    Size& s = it->second;
    if (fresh) {
        s.pixels = pixels;
        FT_Set_Pixel_Sizes(impl_->face, 0, static_cast<FT_UInt>(pixels));
        s.ascender = static_cast<int>(impl_->face->size->metrics.ascender >> 6);
        s.lineHeight = static_cast<int>(impl_->face->size->metrics.height >> 6);
        // The printable ASCII set is rendered at once, and the atlas is
        // made as large as it needs: of the widths 64, 128, ... the one
        // whose rows hold the set in the fewest texels, with a third more
        // rows (two lines at least) for the other glyphs the text may need.
        constexpr char32_t kFirst = 0x20, kEnd = 0x7f;
        std::vector<Glyph> set(kEnd - kFirst);
        std::vector<std::vector<std::uint8_t>> covers(set.size());
        // The pictures are kept until the texture exists, since its dimensions depend on how these
        // glyphs pack.
        for (char32_t c = kFirst; c < kEnd; ++c) render(s, c, set[c - kFirst], covers[c - kFirst]);
        // Neither side above 2048 texels where the set allows it (the
        // least every OpenGL ES 3 device draws), else 4096.
        long best = 0;
        // The 4096 round runs just when no width up to 2048 could hold the set.
        for (int most = 2048; best == 0 && most <= kMaxAtlas; most *= 2)
            for (int width = 64; width <= most; width *= 2) {
                Shelf shelf{width};
                int x = 0, y = 0;
                bool fits = true;
                for (const Glyph& g : set) {
                    if (g.w <= 0 || g.h <= 0) continue;
                    fits = fits && g.w + 2 <= width;
                    shelf.place(g.w, g.h, x, y);
                }
                // With 91 rows used and a line height of 20, the spare is the larger of 30 and 42.
                // The height is rounded up to a multiple of 4, so 91 + 42 = 133 becomes 136.
                const int spare = std::max(shelf.used() / 3, 2 * (s.lineHeight + 1));
                const int height = std::min(most, (shelf.used() + spare + 3) / 4 * 4);
                const long texels = static_cast<long>(width) * height;
                // Tests the rows used, not the height, because the height has already been cut to
                // the limit and would always pass. On equal areas the narrower atlas stays.
                if (fits && shelf.used() <= most && (best == 0 || texels < best)) {
                    best = texels;
                    s.atlasWidth = width;
                    s.atlasHeight = height;
                }
            }
        // Nothing holds the whole set, so the largest atlas is taken and put leaves out the glyphs
        // that find no room.
        if (best == 0) s.atlasWidth = s.atlasHeight = kMaxAtlas;
        // Blank at first; no copy of it is kept here.
        s.texture = renderer_->alphaTexture(s.atlasWidth, s.atlasHeight);
        renderer_->updateAlphaTexture(
            s.texture, s.atlasWidth, s.atlasHeight,
            std::vector<std::uint8_t>(static_cast<std::size_t>(s.atlasWidth) * static_cast<std::size_t>(s.atlasHeight))
                .data());
        for (char32_t c = kFirst; c < kEnd; ++c) {
            Glyph& g = set[c - kFirst];
            put(s, g, covers[c - kFirst]);
            // Stored after put, so that the copy in the map carries the atlas position and the
            // placed flag.
            s.glyphs.emplace(c, g);
        }
    }
    return s;
}

const FontAtlas::Glyph& FontAtlas::glyph(Size& s, char32_t c) {
    auto it = s.glyphs.find(c);
    if (it != s.glyphs.end()) return it->second;
    Glyph g;
    std::vector<std::uint8_t> cover;
    render(s, c, g, cover);
    put(s, g, cover);
    // Glyphs that failed to load or found no room are kept too, so they are not rendered again
    // each time the text is drawn.
    return s.glyphs.emplace(c, g).first->second;
}

std::size_t FontAtlas::atlasTexels() const {
    std::size_t n = 0;
    for (const auto& [px, s] : sizes_) n += static_cast<std::size_t>(s.atlasWidth) * static_cast<std::size_t>(s.atlasHeight);
    return n;
}

bool FontAtlas::holds(int pixelSize, char32_t c) const {
    // Uses the same limits as size, or a clamped size would not be found; looking it up here
    // creates no atlas.
    auto it = sizes_.find(std::clamp(pixelSize, 4, 256));
    if (it == sizes_.end()) return false;
    auto g = it->second.glyphs.find(c);
    return g != it->second.glyphs.end() && g->second.placed;
}

float FontAtlas::width(std::string_view text, int pixelSize) {
    Size& s = size(pixelSize);
    float w = 0;
    for (std::size_t i = 0; i < text.size();) w += glyph(s, nextCodePoint(text, i)).advance;
    return w;
}

int FontAtlas::lineHeight(int pixelSize) { return size(pixelSize).lineHeight; }

// Line breaks in the text are kept, including empty lines: "a\n\nb" gives three lines, and an
// empty text gives one empty line.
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
            // A word wider than the box gets a line to itself and is not split, as an empty line
            // takes any word. A maxWidth of zero or less turns wrapping off.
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
    // Later calls pass s.pixels, the clamped size, so wrapping, measuring and drawing share this
    // atlas.
    Size& s = size(pixelSize);
    const auto lines = wrap(text, s.pixels, box.w);
    // Every glyph rendered before any is drawn.
    for (const auto& line : lines)
        for (std::size_t i = 0; i < line.size();) glyph(s, nextCodePoint(line, i));
    if (!s.texture) return;

    const float tu = 1.0f / static_cast<float>(s.atlasWidth), tv = 1.0f / static_cast<float>(s.atlasHeight);
    const float total = static_cast<float>(s.lineHeight) * static_cast<float>(lines.size());
    // With a box 40 tall at y = 0, two lines of 16 and an ascender of 12, the first baseline is
    // (40 - 32) / 2 + 12 = 16. Rounding keeps texels on whole screen pixels, so the text stays
    // sharp.
    float baseline = std::round(box.y + (box.h - total) / 2 + static_cast<float>(s.ascender));
    for (const auto& line : lines) {
        const float w = width(line, s.pixels);
        float pen = align == Align::Centre ? std::round(box.x + (box.w - w) / 2) : box.x;
        for (std::size_t i = 0; i < line.size();) {
            const Glyph& g = glyph(s, nextCodePoint(line, i));
            if (g.placed) {
                // The fraction is dropped for the quad alone; the pen keeps it, so rounding errors
                // do not add up along the line.
                const int x = static_cast<int>(pen) + g.left;
                const int y = static_cast<int>(baseline) - g.top;
                renderer_->glyphs(s.texture,
                                  Rect{static_cast<float>(x), static_cast<float>(y), static_cast<float>(g.w),
                                       static_cast<float>(g.h)},
                                  static_cast<float>(g.x) * tu, static_cast<float>(g.y) * tv,
                                  static_cast<float>(g.x + g.w) * tu, static_cast<float>(g.y + g.h) * tv, color);
            }
            // Unplaced glyphs advance the pen as well, which keeps spaces and leaves a gap where a
            // glyph found no room.
            pen += g.advance;
        }
        baseline += static_cast<float>(s.lineHeight);
    }
}

}  // namespace vanride
