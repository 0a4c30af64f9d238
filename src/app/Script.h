#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vanride {

class Engine;
class Scene;

// Presses the Button on the object at `path` of the scene, as a player
// presses it: only a shown button. False, with the reason in `why`, when
// there is no such button on screen.
bool pressButton(Scene* scene, std::string_view path, std::string& why);

// Timed input for QA runs and bug reports: a text file, one command a line,
// run in order on the game clock. A word starting with '#' begins a comment
// to the end of its line; blank lines are skipped.
//
//   [at T] press PATH                      presses the Button on the object PATH
//   [at T] hold throttle|steering|brake V for S
//                                          holds a driving input of the player's
//                                          van at V for S seconds (the script
//                                          goes on meanwhile)
//   [at T] wait S                          waits S seconds
//   [at T] waituntil shown|hidden PATH [within S]
//                                          waits until the object is shown
//                                          (active in the scene) or hidden;
//                                          with `within` the run fails after S s
//   [at T] screenshot PATH                 saves the frame on screen as PNG (in
//                                          the window; headless there is none)
//   [at T] quit                            ends the run (exit code 0)
//
// `at T` first waits until the game time is T seconds.
struct ScriptCommand {
    enum class Kind { Press, Hold, Wait, WaitUntil, Screenshot, Quit };
    enum class Input { Throttle, Steering, Brake };
    Kind kind = Kind::Quit;
    std::size_t line = 0;
    std::optional<double> at;
    std::string path;       // press, waituntil, screenshot
    bool shown = true;      // waituntil shown (else hidden)
    Input input = Input::Throttle;
    double value = 0;       // hold
    double seconds = 0;     // hold, wait
    std::optional<double> within;  // waituntil
};

class Script {
public:
    // A QA script is a page or two of commands; anything longer is refused.
    static constexpr std::size_t kMaxBytes = 1024 * 1024;

    // The script, or one line naming file, line and fault in `error`.
    static std::optional<Script> load(const std::filesystem::path& file, std::string& error);
    static std::optional<Script> parse(std::string_view text, const std::string& fileName, std::string& error);

    const std::vector<ScriptCommand>& commands() const { return commands_; }
    const std::string& fileName() const { return fileName_; }

private:
    std::vector<ScriptCommand> commands_;
    std::string fileName_;
};

// Plays a script against a running engine: call beforeFrame() before each
// frame; it presses, holds and waits on the engine's game time.
class ScriptRunner {
public:
    enum class State { Running, Done, Quit, Failed };
    explicit ScriptRunner(Script script) : script_(std::move(script)) {}

    State beforeFrame(Engine& engine);
    // Saves the frame on screen to a file: true, or false and one line in
    // `why`. Without one (headless) a screenshot says there is nothing to
    // save and the script goes on.
    using Shooter = std::function<bool(const std::filesystem::path& file, std::string& why)>;
    void setShooter(Shooter shooter) { shooter_ = std::move(shooter); }
    State state() const { return state_; }
    // Whether commands are left (a script that has run out lets the game go on).
    bool running() const { return state_ == State::Running; }
    // The one line that says why the script failed.
    const std::string& error() const { return error_; }

private:
    void fail(const ScriptCommand& command, const std::string& why);
    void applyHolds(Engine& engine);

    Script script_;
    Shooter shooter_;
    std::size_t next_ = 0;
    std::optional<double> started_;  // when the current wait began
    struct Hold {
        ScriptCommand::Input input;
        double value;
        double until;
    };
    std::vector<Hold> holds_;
    bool holding_ = false;
    State state_ = State::Running;
    std::string error_;
};

}  // namespace vanride
