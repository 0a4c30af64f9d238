#pragma once

#include <memory>
#include <string>
#include <vector>

#include "render/InputEvent.h"

struct SDL_Window;

namespace vanride {

// The window system under the renderer: an SDL window with an OpenGL ES 3
// context (on X11 through GLX or EGL), and its events as the game's input
// events. Everything of SDL lives behind this seam, so that a browser's
// main loop can drive the same renderer.
class SdlDisplay {
public:
    struct Options {
        int width = 1280, height = 720;
        bool fullscreen = false;
        bool vsync = true;
        bool software = false;  // Mesa's software rasteriser even with a GPU
    };
    // Null and a one-line `error` when no window can be had (no display).
    static std::unique_ptr<SdlDisplay> open(const Options& options, std::string& error);
    ~SdlDisplay();
    SdlDisplay(const SdlDisplay&) = delete;
    SdlDisplay& operator=(const SdlDisplay&) = delete;

    // Takes the window system's events; false once the window is closed.
    bool poll(std::vector<InputEvent>& out);
    void present();
    int width() const;   // of the drawable, in pixels
    int height() const;
    double seconds() const;  // a steady real-time clock
    int samples() const { return samples_; }  // multisampling of the frame, 0 without
    // What draws: the GL's renderer string (in a browser, the one under its
    // WebGL where it tells it, which names a software rasteriser).
    std::string rendererName() const;
    // How the context was had on X11: "GLX" or "EGL"; "" elsewhere.
    const std::string& contextApi() const { return contextApi_; }
    // On phones this brings up the keyboard.
    void setTextInput(bool on);

private:
    SdlDisplay() = default;
    SDL_Window* window_ = nullptr;
    void* context_ = nullptr;
    int samples_ = 0;
    std::string contextApi_;
    bool textInput_ = false;
    bool closed_ = false;
    // Events the page hands over between polls (in a browser: the device's
    // orientation).
    std::vector<InputEvent> pending_;
};

}  // namespace vanride
