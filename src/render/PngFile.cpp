/*
 * Converts between PNG files and 8-bit RGBA pixels in memory by way of libpng. Both directions
 * take the same path: open the file, create the libpng structs, set a jump point, then hand libpng
 * an array of row pointers into one tightly packed buffer. A libpng fault lands back at that jump
 * point, where the structs are freed and the message becomes the caller's error. readImageFile
 * builds on readPng and only repacks its bytes.
 */
#include "render/PngFile.h"

#include <png.h>

#include <cstdio>
#include <memory>

namespace vanride {

namespace {

// unique_ptr runs its deleter only on a non-null pointer, so a failed fopen never reaches fclose.
struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// libpng reports faults through a longjmp; the message is kept for the
// caller's one line.
void onPngError(png_structp png, png_const_charp message) {
    // The pointer is the pngError string given when the struct was created. The text is copied
    // before the jump, as libpng may have built it in a stack buffer that the jump abandons.
    auto* error = static_cast<std::string*>(png_get_error_ptr(png));
    if (error) *error = message;
    // libpng requires that an error handler does not return.
    png_longjmp(png, 1);
}
void onPngWarning(png_structp, png_const_charp) {}

}  // namespace

bool readPng(const std::filesystem::path& file, RgbaImage& image, std::string& error) {
    File f(std::fopen(file.c_str(), "rb"));
    if (!f) {
        error = "cannot open " + file.string();
        return false;
    }
    unsigned char signature[8] = {};
    // These eight bytes are now consumed from the stream; png_set_sig_bytes below tells libpng so,
    // or it would look for the signature again.
    if (std::fread(signature, 1, 8, f.get()) != 8 || png_sig_cmp(signature, 0, 8) != 0) {
        error = file.string() + " is not a PNG file";
        return false;
    }
    std::string pngError;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &pngError, onPngError, onPngWarning);
    if (!png) {
        error = "libpng could not start";
        return false;
    }
    png_infop info = png_create_info_struct(png);
    // Declared before the jump point, so a fault mid-read frees them.
    std::vector<std::uint8_t> pixels;
    std::vector<png_bytep> rows;
    // setjmp gives 0 on the first pass and non-zero when onPngError jumps back. A null info skips
    // setjmp and takes the same way out, with no message set.
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
        error = file.string() + ": " + (pngError.empty() ? "unreadable PNG" : pngError);
        return false;
    }
    png_init_io(png, f.get());
    png_set_sig_bytes(png, 8);
    png_read_info(png, info);
    const png_uint_32 w = png_get_image_width(png, info), h = png_get_image_height(png, info);
    // At the limit the RGBA buffer takes 16384 * 16384 * 4 bytes, which is 1 GiB.
    if (w == 0 || h == 0 || w > 16384 || h > 16384) {
        png_destroy_read_struct(&png, &info, nullptr);
        error = file.string() + ": a picture of " + std::to_string(w) + "x" + std::to_string(h) + " is not drawn";
        return false;
    }
    // The file's own colour type, which the choices below all go by. Together they must bring each
    // format to four bytes a pixel: 1-bit grey without tRNS is widened to 8 bits, spread to RGB,
    // then given an opaque fourth byte.
    const int colour = png_get_color_type(png, info);
    if (png_get_bit_depth(png, info) == 16) png_set_strip_16(png);
    if (colour == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
    if (colour == PNG_COLOR_TYPE_GRAY && png_get_bit_depth(png, info) < 8) png_set_expand_gray_1_2_4_to_8(png);
    if (png_get_valid(png, info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(png);
    if (colour == PNG_COLOR_TYPE_GRAY || colour == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
    // Opaque alpha is added only where neither the colour type nor a tRNS chunk supplies one.
    if (!(colour & PNG_COLOR_MASK_ALPHA) && !png_get_valid(png, info, PNG_INFO_tRNS))
        png_set_filler(png, 0xff, PNG_FILLER_AFTER);
    png_set_interlace_handling(png);
    // Must follow the transform calls, since it puts them into effect for the rows about to be
    // read.
    png_read_update_info(png, info);
    pixels.resize(static_cast<std::size_t>(w) * h * 4);
    rows.resize(h);
    for (png_uint_32 y = 0; y < h; ++y) rows[y] = pixels.data() + static_cast<std::size_t>(y) * w * 4;
    png_read_image(png, rows.data());
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    // The caller's image is written only here, so a failed read leaves it as it was.
    image.width = static_cast<int>(w);
    image.height = static_cast<int>(h);
    image.pixels = std::move(pixels);
    return true;
}

bool writePng(const std::filesystem::path& file, const RgbaImage& image, std::string& error) {
    // Checked before the file is opened, because "wb" would empty an existing one. The exact size
    // also keeps the row pointers below inside the buffer.
    if (image.width <= 0 || image.height <= 0 ||
        image.pixels.size() != static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height) * 4) {
        error = "no picture to save";
        return false;
    }
    File f(std::fopen(file.c_str(), "wb"));
    if (!f) {
        error = "cannot write " + file.string();
        return false;
    }
    std::string pngError;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &pngError, onPngError, onPngWarning);
    if (!png) {
        error = "libpng could not start";
        return false;
    }
    png_infop info = png_create_info_struct(png);
    std::vector<png_bytep> rows(static_cast<std::size_t>(image.height));
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, info ? &info : nullptr);
        error = "cannot write " + file.string() + (pngError.empty() ? "" : ": " + pngError);
        return false;
    }
    png_init_io(png, f.get());
    png_set_IHDR(png, info, static_cast<png_uint_32>(image.width), static_cast<png_uint_32>(image.height), 8,
                 PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_compression_level(png, 3);  // a screenshot is saved while the game waits
    png_write_info(png, info);
    for (int y = 0; y < image.height; ++y)
        rows[static_cast<std::size_t>(y)] =
            const_cast<png_bytep>(image.pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(image.width) * 4);
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    // stdio may still hold the last bytes; flushing here lets a failed write be reported, as
    // FileCloser ignores what fclose returns.
    if (std::fflush(f.get()) != 0) {
        error = "cannot write " + file.string();
        return false;
    }
    return true;
}

// The error text is dropped, and the outputs stay untouched on failure.
bool readImageFile(const std::string& file, int& width, int& height, std::vector<std::uint32_t>& pixels) {
    RgbaImage image;
    std::string error;
    if (!readPng(file, image, error)) return false;
    width = image.width;
    height = image.height;
    pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        const std::uint8_t* p = &image.pixels[i * 4];
        // Bytes R=11, G=22, B=33, A=44 (hex) become 0x44112233.
        pixels[i] = static_cast<std::uint32_t>(p[3]) << 24 | static_cast<std::uint32_t>(p[0]) << 16 |
                    static_cast<std::uint32_t>(p[1]) << 8 | p[2];
    }
    return true;
}

}  // namespace vanride
