// The browser build's libraries, linked and used once each in the page:
// SDL2 opens an OpenGL ES 3 (WebGL 2) context on the canvas and clears it,
// FreeType loads a glyph of the game's font, libpng decodes a picture,
// libsndfile decodes a clip (Ogg Vorbis) and OpenAL takes it as a buffer.
// It prints one line, "libs-check {...}", that the browser test compares
// with what it reads from the same files itself.
//
//   libs_check FONT PICTURE CLIP
#include <SDL2/SDL.h>
#include <AL/al.h>
#include <AL/alc.h>
#include <GLES3/gl3.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <png.h>
#include <sndfile.h>

#include <algorithm>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Builds a JSON string literal: a null pointer gives an empty one, quotes and backslashes get a
// backslash in front, and control characters are dropped. For example, the three characters a"b
// come out as "a\"b" with the outer quotes included.
std::string quoted(const char* text) {
    std::string out = "\"";
    for (const char* c = text ? text : ""; *c; ++c) {
        if (*c == '"' || *c == '\\')
            out += '\\';
        // Where char is signed, the bytes of UTF-8 text above 0x7f are negative; without the cast
        // they would fail this test and vanish.
        if (static_cast<unsigned char>(*c) >= 0x20)
            out += *c;
    }
    return out + "\"";
}

// Gives a bare member without braces, so that it can stand in main's object wherever a check's
// usual member would.
std::string fail(const std::string& what) {
    return "\"error\":" + quoted(what.c_str());
}

// Clears the canvas to a known colour and reads one pixel back.
std::string checkGl() {
    if (SDL_Init(SDL_INIT_VIDEO) != 0)
        return fail(std::string("SDL_Init: ") + SDL_GetError());
    // SDL reads these attributes when it creates the window and the context, so they have to be
    // set before both.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_Window* window = SDL_CreateWindow("check", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, 64, 48,
                                          SDL_WINDOW_OPENGL);
    if (!window)
        return fail(std::string("SDL_CreateWindow: ") + SDL_GetError());
    SDL_GLContext context = SDL_GL_CreateContext(window);
    if (!context)
        return fail(std::string("SDL_GL_CreateContext: ") + SDL_GetError());
    int major = 0, minor = 0, width = 0, height = 0;
    // The request is only a wish; these calls ask which version the context really has.
    SDL_GL_GetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, &major);
    SDL_GL_GetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, &minor);
    // The drawable is measured in pixels and may differ from the 64 by 48 asked for, so the
    // viewport and the pixel read below go by it.
    SDL_GL_GetDrawableSize(window, &width, &height);
    glViewport(0, 0, width, height);
    glClearColor(0.2f, 0.4f, 0.6f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    unsigned char pixel[4] = {};
    // Read before any buffer swap, while the cleared picture is still there. The clear colour
    // should come back as about 51, 102, 153, 255 (0.2 * 255 = 51).
    glReadPixels(width / 2, height / 2, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    // glGetString needs a current context, so the whole text is put together before the context is
    // deleted.
    std::string out = "\"video\":" + quoted(SDL_GetCurrentVideoDriver()) +
                      ",\"glVersion\":" + quoted(reinterpret_cast<const char*>(glGetString(GL_VERSION))) +
                      ",\"glslVersion\":" +
                      quoted(reinterpret_cast<const char*>(glGetString(GL_SHADING_LANGUAGE_VERSION))) +
                      ",\"context\":[" + std::to_string(major) + "," + std::to_string(minor) + "]" +
                      ",\"drawable\":[" + std::to_string(width) + "," + std::to_string(height) + "]" +
                      ",\"pixel\":[" + std::to_string(pixel[0]) + "," + std::to_string(pixel[1]) + "," +
                      std::to_string(pixel[2]) + "," + std::to_string(pixel[3]) + "]";
    SDL_GL_DeleteContext(context);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return out;
}

// The glyph 'A' at 48 pixels, unhinted advance and the rendered bitmap.
std::string checkFont(const char* file) {
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0)
        return fail("FT_Init_FreeType");
    FT_Face face = nullptr;
    if (FT_New_Face(library, file, 0, &face) != 0) {
        FT_Done_FreeType(library);
        return fail(std::string("FT_New_Face: ") + file);
    }
    // A width of 0 means the same as the height, so this is 48 by 48.
    FT_Set_Pixel_Sizes(face, 0, 48);
    const FT_UInt index = FT_Get_Char_Index(face, 'A');
    std::string out;
    // Rendering gives one coverage byte a pixel. The linear advance printed below is 16.16 fixed
    // point: 32.5 pixels would read 2129920.
    if (FT_Load_Glyph(face, index, FT_LOAD_RENDER | FT_LOAD_NO_HINTING) != 0) {
        out = fail("FT_Load_Glyph");
    } else {
        // The slot belongs to the face, so everything wanted from it is copied into the text
        // before FT_Done_Face.
        const FT_GlyphSlot g = face->glyph;
        long ink = 0;
        // Rows lie pitch bytes apart, which can be more than the width: with a pitch of 36, row 2
        // starts at byte 72.
        for (unsigned y = 0; y < g->bitmap.rows; ++y)
            for (unsigned x = 0; x < g->bitmap.width; ++x)
                ink += g->bitmap.buffer[y * g->bitmap.pitch + x];
        out = "\"glyph\":{\"index\":" + std::to_string(index) + ",\"unitsPerEm\":" +
              std::to_string(face->units_per_EM) + ",\"linearAdvance\":" + std::to_string(g->linearHoriAdvance) +
              ",\"width\":" + std::to_string(g->bitmap.width) + ",\"rows\":" + std::to_string(g->bitmap.rows) +
              ",\"ink\":" + std::to_string(ink) + "}";
    }
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    return out;
}

// Decodes to 8-bit RGBA; the sum of all bytes and the first pixel.
std::string checkPng(const char* file) {
    FILE* in = std::fopen(file, "rb");
    if (!in)
        return fail(std::string("cannot open ") + file);
    // With no error handlers given, libpng reports a fatal error by jumping back to the setjmp
    // below.
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // Both vectors exist before the setjmp, because a jump back over one built after it would skip
    // its destructor.
    std::vector<unsigned char> pixels;
    std::vector<png_bytep> rows;
    // A missing struct is caught first, so png_jmpbuf never sees a null png. After that, an error
    // in any libpng call further down lands here again with a nonzero value, and this one branch
    // cleans up.
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        std::fclose(in);
        return fail("libpng could not decode the picture");
    }
    png_init_io(png, in);
    png_read_info(png, info);
    // These four requests bring palette, grey, 16-bit and alpha-less pictures to the same four
    // bytes a pixel, which the buffer size below relies on. The filler adds an opaque alpha only
    // where there is none. They belong between png_read_info and png_read_update_info, which puts
    // them into effect.
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    png_set_filler(png, 0xff, PNG_FILLER_AFTER);
    png_read_update_info(png, info);
    const png_uint_32 width = png_get_image_width(png, info), height = png_get_image_height(png, info);
    pixels.resize(std::size_t(width) * height * 4);
    rows.resize(height);
    // The row pointers point into pixels, which must not be resized from here on. At a width of
    // 100, row 2 starts at byte 800.
    for (png_uint_32 y = 0; y < height; ++y)
        rows[y] = pixels.data() + std::size_t(y) * width * 4;
    png_read_image(png, rows.data());
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(in);
    // Alpha counts too: one opaque white pixel adds 1020.
    unsigned long long sum = 0;
    for (unsigned char b : pixels)
        sum += b;
    return "\"picture\":{\"width\":" + std::to_string(width) + ",\"height\":" + std::to_string(height) +
           ",\"sum\":" + std::to_string(sum) + "}";
}

// Decodes the whole clip and hands it to OpenAL as one buffer.
std::string checkClip(const char* file) {
    // libsndfile wants the format field zero when it opens a file for reading.
    SF_INFO info{};
    SNDFILE* sf = sf_open(file, SFM_READ, &info);
    if (!sf)
        return fail(std::string("sf_open: ") + sf_strerror(nullptr));
    std::vector<short> samples;
    // Reading is counted in frames, one sample for each channel, so a stereo block holds 8192
    // shorts.
    std::vector<short> block(4096 * std::max(1, info.channels));
    sf_count_t frames = 0, got = 0;
    // The last block is usually partly filled, so only what was read is kept: 5000 stereo frames
    // come as 4096 and then 904, the latter adding 1808 shorts.
    while ((got = sf_readf_short(sf, block.data(), 4096)) > 0) {
        frames += got;
        samples.insert(samples.end(), block.begin(), block.begin() + got * info.channels);
    }
    sf_close(sf);
    int peak = 0;
    for (short s : samples)
        peak = std::max(peak, std::abs(int(s)));
    // Written before OpenAL is touched, so that the decoded figures are still reported when no
    // device opens.
    std::string out = "\"clip\":{\"format\":" + std::to_string(info.format) + ",\"channels\":" +
                      std::to_string(info.channels) + ",\"rate\":" + std::to_string(info.samplerate) +
                      ",\"frames\":" + std::to_string(frames) + ",\"peak\":" + std::to_string(peak) + "}";

    ALCdevice* device = alcOpenDevice(nullptr);
    ALCcontext* context = device ? alcCreateContext(device, nullptr) : nullptr;
    if (!context || !alcMakeContextCurrent(context))
        return out + "," + fail("OpenAL: no device");
    ALuint buffer = 0;
    alGenBuffers(1, &buffer);
    alBufferData(buffer, info.channels == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16, samples.data(),
                 ALsizei(samples.size() * sizeof(short)), info.samplerate);
    ALint size = 0;
    alGetBufferi(buffer, AL_SIZE, &size);
    // OpenAL keeps the first error until it is asked, so this one call covers generating, filling
    // and measuring the buffer.
    const ALenum error = alGetError();
    out += ",\"al\":{\"version\":" + quoted(alGetString(AL_VERSION)) + ",\"bufferBytes\":" + std::to_string(size) +
           ",\"error\":" + std::to_string(error) + "}";
    alDeleteBuffers(1, &buffer);
    // A context must not be current when it is destroyed, and the device closes only after its
    // contexts are gone.
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(context);
    alcCloseDevice(device);
    return out;
}

} // namespace

// Returns 2 for a wrong number of arguments, otherwise 0 even when a check failed: failures show
// only as "error" members in the printed line.
int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: libs_check FONT PICTURE CLIP\n");
        return 2;
    }
    // C++ leaves the order of these four calls open, so no check may rely on another having run.
    // The temporary strings live until printf returns.
    std::printf("libs-check {%s,%s,%s,%s}\n", checkGl().c_str(), checkFont(argv[1]).c_str(),
                checkPng(argv[2]).c_str(), checkClip(argv[3]).c_str());
    return 0;
}
