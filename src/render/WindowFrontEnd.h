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

// The game in a window: each frame it takes the player's input (widgets,
// the ad overlay, driving keys and buttons, button keys) and runs one engine
// frame. It is a backend of the engine: the window's nodes follow the
// components' activation, deactivation and destruction; it draws the
// window at the frame's draw point.
class WindowFrontEnd : public EngineBackend {
public:
    // Joins `engine` as a backend until destroyed; `ads` may be null.
    WindowFrontEnd(Engine& engine, Window& window, SimulatedAdService* ads);
    ~WindowFrontEnd() override;
    WindowFrontEnd(const WindowFrontEnd&) = delete;
    WindowFrontEnd& operator=(const WindowFrontEnd&) = delete;

    // One frame of `dt` seconds; false once the window is closed.
    bool frame(double dt);

    // Handles one input event now (the tests feed events this way too).
    void handle(const InputEvent& event);

    // Whether the player is driving: the content's DrivingPanel is up, the
    // van of the scene's registry is out and its follow camera shows it.
    bool driving() const;
    // While the app is in the background no frame runs.
    bool suspended() const { return suspended_; }
    // Holds the throttle down while driving (a hands-free demo run).
    void setDemoDrive(bool on) { demoDrive_ = on; }
    // Runs each frame after the player's input and before the engine frame
    // (scripted input: it may press buttons and set the van's inputs);
    // returning false ends the run.
    void setScriptInput(std::function<bool()> input) { scriptInput_ = std::move(input); }
    // Around the engine frame, after every input (a session recorder).
    void setFrameHooks(std::function<void(double dt)> before, std::function<void()> after) {
        beforeFrame_ = std::move(before);
        afterFrame_ = std::move(after);
    }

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
    std::function<bool()> scriptInput_;
    std::function<void(double)> beforeFrame_;
    std::function<void()> afterFrame_;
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

// The app's loop in a window. Real time paces the game; with `seconds` it
// stops after that much game time, saving the last frame to `screenshot`
// when one is given. Returns the exit code.
struct WindowRun {
    WindowOptions window;
    std::optional<double> seconds;
    std::optional<std::filesystem::path> screenshot;
    bool demoDrive = false;
    std::function<bool()> scriptInput;  // see WindowFrontEnd::setScriptInput
    std::function<void(double dt)> beforeFrame;  // see WindowFrontEnd::setFrameHooks
    std::function<void()> afterFrame;
    std::function<void(WindowFrontEnd&)> opened;  // once the window is up, before the first frame
};
int runWindowed(Engine& engine, SimulatedAdService* ads, const WindowRun& run, const std::function<bool()>& stopRequested,
                std::string& error);

}  // namespace vanride
