/*
 * The window module's own side: it turns the program's request into a window and wraps it in a
 * GameWindow, which holds the window, the sound and the front end of one run. The sound and the
 * front end are made and dropped by separate calls, because the engine comes and goes between
 * them. A shared library build adds the exported entry point that hands the module out.
 */
#include <fmt/format.h>

#include <cstring>
#include <memory>
#include <optional>

#include "app/RunLoop.h"
#include "app/WebProbe.h"
#include "app/WindowModule.h"
#include "audio/ClipDecoder.h"
#include "audio/OpenAlAudio.h"
#include "engine/Engine.h"
#include "render/AdOverlay.h"
#include "render/Window.h"
#include "render/WindowFrontEnd.h"

#ifndef VANRIDE_VERSION
#define VANRIDE_VERSION "0"
#endif

namespace vanride {

namespace {

// The game's window for one run: the window, its sound and its front end,
// each made and let go when the program says.
class GameWindow : public WindowRun {
public:
    explicit GameWindow(std::unique_ptr<Window> window) : window_(std::move(window)) {}
    // The front end was built on the window, so it goes first; the window goes last, with the
    // members.
    ~GameWindow() override {
        front_.reset();
        audio_.reset();
    }

    std::string driverName() const override { return window_->driverName(); }

    // The engine is given a reference to an object owned here, which is why endSound() waits until
    // the engine is gone.
    void startSound(Engine& engine, const std::filesystem::path& contentDir) override {
        OpenAlAudio::Options sound;
        sound.contentDir = contentDir;
        audio_ = std::make_unique<OpenAlAudio>(sound);
        engine.addBackend(*audio_);
    }
    void endSound() override { audio_.reset(); }

    void attach(Engine& engine, SimulatedAdService* ads, bool demoDrive) override {
        front_.emplace(engine, *window_, ads);
        front_->setDemoDrive(demoDrive);
    }
    void detach() override { front_.reset(); }

    void run(RunLoop& loop, Engine& engine, std::optional<double> seconds,
             const std::function<bool()>& stop) override {
        // Needs attach() first. The probe lives just as long as the loop runs, and its destructor
        // takes the draw hook off the engine again.
        const WebProbe probe(*front_, engine);
        WindowFrames frames(*front_, engine);
        // The limit lets the frames cut the last step short; the loop gets the same length to know
        // when to end.
        frames.setLimit(seconds);
        loop.run(frames, seconds, stop);
    }

    bool saveFrame(const std::filesystem::path& file, std::string& why) override {
        if (!front_) {
            why = "there is no frame to save";
            return false;
        }
        return front_->saveFrame(file, why);
    }

private:
    std::unique_ptr<Window> window_;
    std::unique_ptr<OpenAlAudio> audio_;
    std::optional<WindowFrontEnd> front_;
};

class GameWindowModule : public WindowModule {
public:
    std::unique_ptr<WindowRun> open(const WindowRequest& request, std::string& error) const override {
        WindowOptions options;
        options.width = request.width;
        options.height = request.height;
        options.fullscreen = request.fullscreen;
        options.vsync = request.vsync;
        options.contentDir = request.contentDir;
        // Translated by name rather than cast, so the two enums need not keep the same order;
        // whatever is not OpenGL or Software becomes Auto.
        options.driver = request.driver == WindowRequest::Driver::OpenGL     ? WindowOptions::Driver::OpenGL
                         : request.driver == WindowRequest::Driver::Software ? WindowOptions::Driver::Software
                                                                             : WindowOptions::Driver::Auto;
        auto window = Window::open(options, error);
        if (!window) return nullptr;
        return std::make_unique<GameWindow>(std::move(window));
    }
    double advertSeconds() const override { return AdOverlay::kAdvertSeconds; }
    // The namespace is needed: a bare clipFault would name this method and call itself without
    // end.
    std::string clipFault(const std::filesystem::path& file) const override { return vanride::clipFault(file); }
};

}  // namespace

const WindowModule* builtinWindowModule() {
    static const GameWindowModule module;
    return &module;
}

}  // namespace vanride

#if VANRIDE_WINDOW_MODULE
// What the program looks up after opening the module.
extern "C" __attribute__((visibility("default"))) const vanride::WindowModule* vanride_window_module(
    int interface, const char* build) {
    // The caller goes on to make virtual calls, which fit only when both sides were built from the
    // same classes. The null test stands before strcmp, which must not be given null.
    if (interface != vanride::kWindowModuleInterface || !build || std::strcmp(build, VANRIDE_VERSION) != 0)
        return nullptr;
    return vanride::builtinWindowModule();
}
#endif
