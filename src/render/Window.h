#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "render/UiLayout.h"

namespace vanride {

class Component;
class Scene;
class SimulatedAdService;
class DrivingControls;
class UiInput;

struct WindowOptions {
    enum class Driver { Auto, OpenGL, Software };
    int width = 1280;
    int height = 720;
    bool fullscreen = false;
    bool vsync = true;
    Driver driver = Driver::Auto;  // Auto: OpenGL, else the software renderer
    std::filesystem::path contentDir = "content";
    std::filesystem::path fontFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    std::filesystem::path boldFontFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
};

// A player's input event of the window, in window pixels.
struct InputEvent {
    enum Kind { PointerMove, PointerDown, PointerUp, KeyDown, KeyUp, Closed } kind = PointerMove;
    float x = 0, y = 0;
    int key = 0;          // see Window's key codes
    char32_t character = 0;
    bool shift = false;
};

// The game's window on Irrlicht: a device with the OpenGL driver, falling
// back to Irrlicht's software renderer when no GL context can be had. It
// draws the loaded scene (meshes, sky, fog, lights and shadows, the active
// camera, particles), the scene's widgets on the scaled canvas, the driving
// buttons while the player drives, and the ad service's overlay.
class Window {
public:
    // Key codes in InputEvent::key.
    enum Key {
        KeyOther = 0,
        KeyUp, KeyDown, KeyLeft, KeyRight, KeySpace, KeyEscape, KeyTab, KeyEnter, KeyBackspace,
        KeyLetter = 0x100,  // + 'A' .. 'Z'
    };

    static std::unique_ptr<Window> open(const WindowOptions& options, std::string& error);
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // Handles the window system's messages; false once the window is closed.
    bool pump();
    std::vector<InputEvent> takeEvents();
    double seconds() const;  // the device's real-time clock

    // Draws one frame of `scene` (null: an empty frame).
    struct Extras {
        const SimulatedAdService* ads = nullptr;
        double now = 0;  // game time, for the adverts' countdowns
        const DrivingControls* driving = nullptr;  // drawn when not null
        const UiInput* ui = nullptr;
        float speedKmh = 0;
    };
    void draw(Scene* scene, std::uint64_t sceneGeneration, const Extras& extras);
    // Keeps a picture of the next drawn frame, taken before it is shown
    // (OpenGL leaves the shown buffer unreadable afterwards).
    void captureNextFrame();
    // Drops what the window keeps for a component that is gone.
    void forget(const Component& component);
    // Saves the captured frame (else the last shown one) as PNG.
    bool screenshot(const std::filesystem::path& file, std::string& error);
    // The captured frame's pixel at (x, y) as 0xAARRGGBB; 0 without one.
    std::uint32_t capturedPixel(int x, int y) const;

    Canvas canvas() const;
    std::string driverName() const;
    bool software() const;
    std::uint64_t framesDrawn() const;
    std::size_t meshNodes() const;  // scene nodes kept for meshes

    // The widgets of the last drawn frame, laid out on the canvas.
    const std::vector<WidgetBox>& widgets() const;

    struct Impl;

private:
    explicit Window(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace vanride
