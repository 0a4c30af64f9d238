#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "engine/EngineBackend.h"
#include "render/DrivingControls.h"
#include "render/UiInput.h"
#include "render/Window.h"

namespace vanride {

class Engine;
class SimulatedAdService;
class KeyBindings;
class DrivingPanel;
class LoadingBar;

// The game in a window, as the front end of the app's run loop: before
// each frame it takes the player's input (widgets, the ad overlay, driving
// keys and buttons, button keys) and sets the van's inputs; it draws the
// frame, and the screen as it stands while the game stands still. It is a
// backend of the engine: the window's nodes follow the components'
// activation, deactivation and destruction; it draws the window at the
// frame's draw point.
class WindowFrontEnd : public EngineBackend {
public:
    // Joins `engine` as a backend until destroyed; `ads` may be null.
    WindowFrontEnd(Engine& engine, Window& window, SimulatedAdService* ads);
    ~WindowFrontEnd() override;
    WindowFrontEnd(const WindowFrontEnd&) = delete;
    WindowFrontEnd& operator=(const WindowFrontEnd&) = delete;

    // The player's input before a frame of `dt` seconds; false once the
    // window is closed.
    bool takeInput(double dt);
    // Draws the screen as it stands, with no game time passing (under a
    // full-screen advert); nothing while the app is in the background.
    void showStill();

    // Handles one input event now (the tests feed events this way too).
    void handle(const InputEvent& event);

    // Whether the player is driving: the content's DrivingPanel is up, the
    // van of the scene's registry is out and its follow camera shows it.
    bool driving() const;
    // While the app is in the background no frame runs.
    bool suspended() const { return suspended_; }
    // Holds the throttle down while driving (a hands-free demo run).
    void setDemoDrive(bool on) { demoDrive_ = on; }

    // Draws the frame on screen again and saves it as PNG: false, and one
    // line in `error`, when it cannot be written.
    bool saveFrame(const std::filesystem::path& file, std::string& error);

    Window& window() { return window_; }
    UiInput& ui() { return ui_; }
    DrivingControls& controls() { return controls_; }

    void draw(Scene& scene) override;
    void onComponentActivated(Component& component) override;
    void onComponentDeactivated(Component& component) override;
    void onComponentDestroyed(Component& component) override;
    void onSceneUnloaded(Scene& scene) override;

private:
    void applyDriving(double dt);
    void untrack(const Component& component);

    Engine& engine_;
    Window& window_;
    SimulatedAdService* ads_;
    UiInput ui_;
    DrivingControls controls_;
    std::uint64_t generation_ = ~std::uint64_t{0};
    bool demoDrive_ = false;
    bool pointerHeld_ = false;
    bool pointerOnWidget_ = false;
    long long widgetTouch_ = -1;  // the finger working a widget
    float pad_[4] = {};            // a controller's stick and triggers
    bool suspended_ = false;
    // What the content marks for the window, while it takes part.
    std::vector<const KeyBindings*> keyBindings_;
    std::vector<const DrivingPanel*> drivingPanels_;
    struct ShownBar {
        LoadingBar* bar;
        double since;  // game time it came up
    };
    std::vector<ShownBar> loadingBars_;
};

}  // namespace vanride
