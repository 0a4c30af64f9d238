// Text in the window: each font size's glyphs go to an atlas as large as
// they need, and what is drawn is FreeType's picture of each glyph.
#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "render/FontAtlas.h"
#include "render/GlRenderer.h"
#include "render/SdlDisplay.h"

namespace vanride {
namespace {

const char* kFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// FreeType's coverage of `c` at `pixels`, summed over the glyph's picture.
long coverageOf(char32_t c, int pixels) {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    long sum = -1;
    if (FT_Init_FreeType(&library) == 0 && FT_New_Face(library, kFont, 0, &face) == 0) {
        FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(pixels));
        if (FT_Load_Char(face, c, FT_LOAD_RENDER) == 0) {
            const FT_Bitmap& bm = face->glyph->bitmap;
            sum = 0;
            for (unsigned y = 0; y < bm.rows; ++y)
                for (unsigned x = 0; x < bm.width; ++x) sum += bm.buffer[static_cast<int>(y) * bm.pitch + static_cast<int>(x)];
        }
    }
    if (face) FT_Done_Face(face);
    if (library) FT_Done_FreeType(library);
    return sum;
}

TEST(FontAtlas, EachSizeHoldsItsGlyphsInAnAtlasAsLargeAsTheyNeedAndDrawsThemAsRendered) {
    SdlDisplay::Options o;
    o.width = 200;
    o.height = 160;
    o.vsync = false;
    std::string error;
    auto display = SdlDisplay::open(o, error);
    ASSERT_NE(display, nullptr) << error;
    auto gl = GlRenderer::create(error);
    ASSERT_NE(gl, nullptr) << error;
    auto font = FontAtlas::open(*gl, kFont, error);
    ASSERT_NE(font, nullptr) << error;

    for (int px : {24, 120}) {
        gl->begin(200, 160, Color{0, 0, 0, 1});
        font->draw("H", px, Rect{0, 0, 200, 160}, Color{1, 1, 1, 1});
        std::vector<std::uint32_t> pixels;
        gl->readPixels(200, 160, pixels);
        // White on black: each pixel's level is the glyph's coverage there.
        long drawn = 0;
        for (std::uint32_t p : pixels) drawn += static_cast<long>(p >> 16 & 0xff);
        const long rendered = coverageOf('H', px);
        ASSERT_GT(rendered, 0);
        EXPECT_NEAR(static_cast<double>(drawn), static_cast<double>(rendered), rendered * 0.01) << px << " px";
        for (char32_t c = 0x21; c < 0x7f; ++c) EXPECT_TRUE(font->holds(px, c)) << px << " px, U+" << std::hex << static_cast<unsigned>(c);
    }
    EXPECT_EQ(font->atlasCount(), 2u);
    // Room is left for glyphs beyond the printable ASCII set.
    font->draw("\xc3\xa9\xc3\xbc\xc3\x9f\xe2\x82\xac", 120, Rect{0, 0, 200, 160}, Color{1, 1, 1, 1});  // é ü ß €
    for (char32_t c : {U'\u00e9', U'\u00fc', U'\u00df', U'\u20ac'}) EXPECT_TRUE(font->holds(120, c)) << std::hex << static_cast<unsigned>(c);
    // A square atlas of a power of two a side, sized from a guess, took
    // 4.5 M texels (bytes) for these two sizes.
    EXPECT_LT(font->atlasTexels(), 1200u * 1000u);
}

}  // namespace
}  // namespace vanride
