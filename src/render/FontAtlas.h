#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Material.h"
#include "render/UiLayout.h"

namespace vanride {

class GlRenderer;

// Crisp text at any size: glyphs of a TrueType font rendered by FreeType at
// the exact pixel size asked for, packed on first use into one atlas
// texture per size and drawn as 2D quads in the text colour.
class FontAtlas {
public:
    // Null (and `error` says why) when the font cannot be read.
    static std::unique_ptr<FontAtlas> open(GlRenderer& renderer, const std::string& fontFile,
                                           std::string& error);
    ~FontAtlas();
    FontAtlas(const FontAtlas&) = delete;
    FontAtlas& operator=(const FontAtlas&) = delete;

    enum class Align { Left, Centre };
    // Draws UTF-8 text inside `box`, wrapped at word boundaries to its
    // width and centred vertically.
    void draw(std::string_view text, int pixelSize, const Rect& box, Color color, Align align = Align::Centre);
    float width(std::string_view text, int pixelSize);
    int lineHeight(int pixelSize);

    std::size_t atlasCount() const { return sizes_.size(); }
    // Texels of every size's atlas together (a byte each).
    std::size_t atlasTexels() const;
    // Whether `c` has been put in the atlas of `pixelSize` (and so is drawn).
    bool holds(int pixelSize, char32_t c) const;

private:
    struct Impl;
    explicit FontAtlas(std::unique_ptr<Impl> impl);
    struct Glyph {
        int x = 0, y = 0, w = 0, h = 0;  // in the atlas
        int left = 0, top = 0;           // bearing from the pen, pixels
        float advance = 0;
        bool placed = false;
    };
    static constexpr int kMaxAtlas = 4096;
    struct Size {
        int pixels = 0;
        int atlasWidth = 0, atlasHeight = 0;
        std::map<char32_t, Glyph> glyphs;
        unsigned texture = 0;  // coverage, one byte a pixel; each glyph put there as it is rendered
        int penX = 1, penY = 1, rowHeight = 0;
        int ascender = 0, lineHeight = 0;
    };
    Size& size(int pixels);
    const Glyph& glyph(Size& size, char32_t c);
    // FreeType's picture of `c` at the size's pixels, and its metrics.
    void render(Size& size, char32_t c, Glyph& g, std::vector<std::uint8_t>& cover);
    // Puts a rendered glyph in the size's atlas where there is room.
    void put(Size& size, Glyph& g, const std::vector<std::uint8_t>& cover);
    std::vector<std::string> wrap(std::string_view text, int pixelSize, float maxWidth);

    std::unique_ptr<Impl> impl_;
    GlRenderer* renderer_ = nullptr;
    std::map<int, Size> sizes_;
};

// Decodes one code point of UTF-8 at `i` and moves past it; bad bytes give U+FFFD.
char32_t nextCodePoint(std::string_view text, std::size_t& i);

}  // namespace vanride
