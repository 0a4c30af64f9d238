#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "render/InputEvent.h"
#include "render/UiLayout.h"

namespace vanride {

class Component;
class Scene;
class SceneObject;
class SimulatedAdService;
class DrivingControls;
class UiInput;

struct WindowOptions {
    enum class Driver { Auto, OpenGL, Software };
    int width = 1280;
    int height = 720;
    bool fullscreen = false;
    bool vsync = true;
    Driver driver = Driver::Auto;  // Software: Mesa's software rasteriser even where there is a GPU
    // How the 3D scene's edges are smoothed. Auto: multisampled on a GPU,
    // not at all on a software rasteriser (where either way costs more
    // than the scene); Approximate: one pass over the drawn scene.
    enum class Smoothing { Auto, None, Multisample, Approximate };
    Smoothing smoothing = Smoothing::Auto;
    // The share of the window's size the 3D scene is drawn at before it is
    // scaled up (the widgets are drawn at full size). 0: chosen for the
    // rasteriser: on a software one the scene is drawn smaller, down to
    // half size, as long as its shorter side keeps 540 pixels; else 1.
    float sceneScale = 0;
    // Round shapes seen small are drawn with fewer faces, as long as
    // their outline strays from the finest one's by at most this many
    // pixels of the scene's frame (0: always the finest).
    float detailGap = 0.5f;
    std::filesystem::path contentDir = "content";
    std::filesystem::path fontFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    std::filesystem::path boldFontFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
};

// The game's window: an OpenGL ES 3 renderer on an SDL window. It keeps a
// node for each mesh, light and particle emitter that takes part in the
// scene (made when its component is activated, hidden when it is
// deactivated, dropped when it is destroyed) and draws them each frame
// through the scene's chosen camera, with the sky, fog and sun of the
// render settings; then the scene's widgets on the scaled canvas, the
// driving buttons while the player drives, and the ad service's overlay.
class Window {
public:
    // The key codes of input events, kept here for the front end's tables.
    static constexpr int KeyUp = KeyCode::Up, KeyDown = KeyCode::Down, KeyLeft = KeyCode::Left,
                         KeyRight = KeyCode::Right, KeySpace = KeyCode::Space,
                         KeyEscape = KeyCode::Escape, KeyTab = KeyCode::Tab,
                         KeyEnter = KeyCode::Enter, KeyBackspace = KeyCode::Backspace,
                         KeyLetter = KeyCode::Letter;

    // Null, and a one-line `error`, when no window can be had.
    static std::unique_ptr<Window> open(const WindowOptions& options, std::string& error);
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // Handles the window system's messages; false once the window is closed.
    bool pump();
    std::vector<InputEvent> takeEvents();
    double seconds() const;  // a steady real-time clock
    // Whether typed text is wanted (on phones: the keyboard is up).
    void setTextInput(bool on);

    // The scene's components as they take part: see the class comment.
    void show(Component& component);
    void hide(Component& component);
    void forget(const Component& component);

    // Draws one frame of `scene` (null: an empty frame).
    struct Extras {
        const SimulatedAdService* ads = nullptr;
        double now = 0;  // game time, for the adverts' countdowns and the particles
        const DrivingControls* driving = nullptr;  // drawn when not null
        const UiInput* ui = nullptr;
        float speedKmh = 0;  // along the van's heading, negative backwards
        float throttle = 0;
    };
    void draw(Scene* scene, std::uint64_t sceneGeneration, const Extras& extras);
    // Keeps a picture of the next drawn frame, taken before it is shown.
    void captureNextFrame();
    // While off, a frame lays the widgets out but draws and presents
    // nothing (fast-forwarding a scene between the frames that are looked
    // at); a captured frame is always drawn.
    void setDrawing(bool on);
    // Saves the captured frame as PNG.
    bool screenshot(const std::filesystem::path& file, std::string& error);
    // The captured frame's pixel at (x, y) as 0xAARRGGBB; 0 without one.
    std::uint32_t capturedPixel(int x, int y) const;

    Canvas canvas() const;
    std::string driverName() const;
    bool software() const;  // drawn by a software rasteriser (llvmpipe)
    int samples() const;    // multisampling of the 3D scene (0: none)
    bool approximateSmoothing() const;  // its edges smoothed in one pass after drawing instead
    // The size the 3D scene of the last drawn frame was drawn at.
    int sceneWidth() const;
    int sceneHeight() const;
    // The scene's share of a window's size when WindowOptions leaves it to
    // the rasteriser (see WindowOptions::sceneScale).
    static float autoSceneScale(bool softwareRaster, int width, int height);
    std::uint64_t framesDrawn() const;
    std::size_t meshNodes() const;  // nodes kept for meshes
    std::size_t visibleMeshNodes() const;
    std::size_t particlesDrawn() const;  // in the last frame
    // Of the last drawn frame: mesh nodes placed again (those whose objects,
    // or objects above them, moved, and those just shown), mesh nodes drawn
    // (in the view or casting into the shadow map) and the scene's draw calls.
    std::size_t placementsLastFrame() const;
    std::size_t meshesDrawnLastFrame() const;
    std::size_t drawCallsLastFrame() const;
    // Of the last drawn frame: the scene's triangles sent to be drawn in
    // the view, and into the sun's shadow map.
    std::size_t trianglesLastFrame() const;
    std::size_t shadowTrianglesLastFrame() const;
    // A scene has gone: at the next frame the meshes and pictures that
    // only it used are let go (read again if they are shown again).
    void sceneUnloaded();
    // Meshes, and pictures (the surfaces', the 2D layer's and the sky's;
    // not the glyphs), held by the graphics driver now.
    std::size_t meshesHeld() const;
    std::size_t texturesHeld() const;
    // OpenGL errors found so far; looked for when a frame is captured.
    std::size_t glErrorsSeen() const;

    // The speed readout of the last drawn frame ("" when the driving
    // controls were not on it).
    const std::string& speedShown() const;

    // The widgets of the last drawn frame, laid out on the canvas.
    const std::vector<WidgetBox>& widgets() const;

    struct Impl;

private:
    explicit Window(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace vanride
