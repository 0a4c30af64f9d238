#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace vanride {

class Engine;
class RunLoop;
class SimulatedAdService;

// The window and its sound, as the program uses them. They live in a module
// of their own (vanride-window.so beside the program's build, or in the
// installed library folder) that the program opens only when a window is
// asked for, so a headless run never loads the window system, the GL
// driver, the sound server or the audio codecs. A build without shared
// modules (the browser's) links the same code into the program instead.
//
// Every call below is made in the order App makes them: open, then (with
// the engine made) startSound, attach, run, and before the engine goes
// detach, after it endSound.
class WindowRun {
public:
    virtual ~WindowRun() = default;

    virtual std::string driverName() const = 0;
    // The sound joins `engine` as a backend, before the first scene loads.
    virtual void startSound(Engine& engine, const std::filesystem::path& contentDir) = 0;
    virtual void endSound() = 0;
    // The window's front end joins `engine` (after the physics); `ads` may be null.
    virtual void attach(Engine& engine, SimulatedAdService* ads, bool demoDrive) = 0;
    virtual void detach() = 0;
    // Runs `loop` on the window's frames until it ends.
    virtual void run(RunLoop& loop, Engine& engine, std::optional<double> seconds,
                     const std::function<bool()>& stop) = 0;
    // Draws the frame on screen again and saves it as PNG at `file` as it
    // stands (the caller picks the file); false with one line in `why`.
    virtual bool saveFrame(const std::filesystem::path& file, std::string& why) = 0;
};

struct WindowRequest {
    int width = 1280;
    int height = 720;
    bool fullscreen = false;
    bool vsync = true;
    enum class Driver { Auto, OpenGL, Software } driver = Driver::Auto;
    std::filesystem::path contentDir;
};

class WindowModule {
public:
    virtual ~WindowModule() = default;
    // Null, and one line in `error`, when no window can be had.
    virtual std::unique_ptr<WindowRun> open(const WindowRequest& request, std::string& error) const = 0;
    // How long a full-screen advert stays up in the window.
    virtual double advertSeconds() const = 0;
    // The content check's question about a sound file: empty when it
    // decodes, else why not.
    virtual std::string clipFault(const std::filesystem::path& file) const = 0;
};

// The module's entry point, by this name, and the version of the classes
// above that both sides must have been built with: a module from another
// build is refused rather than called.
inline constexpr const char* kWindowModuleEntry = "vanride_window_module";
inline constexpr int kWindowModuleInterface = 1;
using WindowModuleEntry = const WindowModule* (*)(int interface, const char* build);

// The module for this program: opened once (and kept open until the
// program ends) from `file`, or the one linked in. Null, with one line in
// `error`, when it is missing or not this build's.
const WindowModule* loadWindowModule(const std::filesystem::path& file, std::string& error);
// Where this program's module is: beside it when it runs from its build
// folder, else in the installed library folder found from its own folder.
std::filesystem::path windowModuleFile(const std::filesystem::path& programDir);

}  // namespace vanride
