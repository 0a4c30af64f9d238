/*
 * Turns the text of a script into commands and plays them against a running engine, frame by
 * frame. Loading stops at the first bad line, so the runner gets only commands that have passed
 * the checks of the grammar. The runner keeps one position in the command list: each call before a
 * frame runs as many commands as are due, and a wait that is not over leaves the position for the
 * next call. Driving holds live beside that position, so they go on while later commands run. Once
 * a run has quit or failed, further calls do nothing.
 */
#include "app/Script.h"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <fstream>

#include "engine/Engine.h"
#include "engine/InputLog.h"
#include "platform/Button.h"
#include "platform/Log.h"
#include "platform/VehicleController.h"
#include "platform/VehicleRegistry.h"

namespace vanride {

namespace {

// The words are views into `line`, so the text behind it must outlive them. Runs of spaces and
// tabs give no empty words.
std::vector<std::string_view> words(std::string_view line) {
    std::vector<std::string_view> out;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
        std::size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
        if (i > start) out.push_back(line.substr(start, i - start));
    }
    return out;
}

// Takes the whole word or nothing: from_chars stops at the first character it cannot use, so
// '1.5s' ends before `end` and is refused. It also reads 'inf' and 'nan', which the finite check
// turns away.
std::optional<double> number(std::string_view text) {
    double value = 0;
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (ec != std::errc{} || ptr != end || !std::isfinite(value)) return std::nullopt;
    return value;
}

// Zero passes, so 'wait 0' is over in the same call that starts it.
std::optional<double> seconds(std::string_view text) {
    auto s = number(text);
    if (!s || *s < 0) return std::nullopt;
    return s;
}

struct Input {
    std::string_view name;
    ScriptCommand::Input input;
    double min, max;
};
// The limits sit beside the name so that the check in parseLine and its message cannot differ:
// 'hold brake -0.5 for 1' is refused, while throttle takes -0.5.
constexpr Input kInputs[] = {
    {"throttle", ScriptCommand::Input::Throttle, -1, 1},
    {"steering", ScriptCommand::Input::Steering, -1, 1},
    {"brake", ScriptCommand::Input::Brake, 0, 1},
};

// Returns the field itself, not its value, so that applyHolds can write through it.
float& inputOf(VehicleController& van, ScriptCommand::Input input) {
    switch (input) {
        case ScriptCommand::Input::Throttle: return van.throttle;
        case ScriptCommand::Input::Steering: return van.steering;
        case ScriptCommand::Input::Brake: return van.brake;
    }
    return van.throttle;
}

// One line's command, or the reason it is not one.
std::optional<ScriptCommand> parseLine(std::vector<std::string_view> w, std::string& why) {
    ScriptCommand c;
    // 'at 5 press X' becomes 'press X' with c.at = 5. A lone 'at' is too short for this branch and
    // ends up as an unknown command.
    if (w.size() >= 2 && w[0] == "at") {
        c.at = seconds(w[1]);
        if (!c.at) {
            why = fmt::format("'at {}': the time is not a number of seconds (0 or more)", w[1]);
            return std::nullopt;
        }
        w.erase(w.begin(), w.begin() + 2);
    }
    // parse() passes on no empty line, so the words can run out only behind 'at T'.
    if (w.empty()) {
        why = "'at' needs a command after its time";
        return std::nullopt;
    }
    const std::string_view verb = w[0];
    if (verb == "press") {
        if (w.size() != 2) {
            why = "use 'press PATH'";
            return std::nullopt;
        }
        c.kind = ScriptCommand::Kind::Press;
        // Copied, because the words are views into text that the command outlives. Being one word,
        // a path in a script cannot hold a space.
        c.path = std::string(w[1]);
    } else if (verb == "hold") {
        // The count comes first, so that w[3] is read only when it exists.
        if (w.size() != 5 || w[3] != "for") {
            why = "use 'hold throttle|steering|brake VALUE for SECONDS'";
            return std::nullopt;
        }
        const auto* input = std::find_if(std::begin(kInputs), std::end(kInputs),
                                         [&](const Input& i) { return i.name == w[1]; });
        if (input == std::end(kInputs)) {
            why = fmt::format("'{}' is not an input (throttle, steering or brake)", w[1]);
            return std::nullopt;
        }
        // A value out of range is refused while loading, not clamped while playing.
        auto value = number(w[2]);
        if (!value || *value < input->min || *value > input->max) {
            why = fmt::format("the {} is a number from {} to {}, not '{}'", input->name, input->min, input->max, w[2]);
            return std::nullopt;
        }
        auto s = seconds(w[4]);
        if (!s) {
            why = fmt::format("'{}' is not a number of seconds (0 or more)", w[4]);
            return std::nullopt;
        }
        c.kind = ScriptCommand::Kind::Hold;
        c.input = input->input;
        c.value = *value;
        c.seconds = *s;
    } else if (verb == "wait") {
        auto s = w.size() == 2 ? seconds(w[1]) : std::nullopt;
        if (!s) {
            why = "use 'wait SECONDS' (0 or more)";
            return std::nullopt;
        }
        c.kind = ScriptCommand::Kind::Wait;
        c.seconds = *s;
    } else if (verb == "waituntil") {
        // Only three or five words fit, so a 'within' without its number is refused here. Without
        // 'within', c.within stays empty and the wait has no limit.
        if ((w.size() != 3 && w.size() != 5) || (w[1] != "shown" && w[1] != "hidden") ||
            (w.size() == 5 && w[3] != "within")) {
            why = "use 'waituntil shown|hidden PATH [within SECONDS]'";
            return std::nullopt;
        }
        c.kind = ScriptCommand::Kind::WaitUntil;
        c.shown = w[1] == "shown";
        c.path = std::string(w[2]);
        if (w.size() == 5) {
            c.within = seconds(w[4]);
            if (!c.within) {
                why = fmt::format("'{}' is not a number of seconds (0 or more)", w[4]);
                return std::nullopt;
            }
        }
    } else if (verb == "screenshot") {
        if (w.size() != 2) {
            why = "use 'screenshot PATH'";
            return std::nullopt;
        }
        c.kind = ScriptCommand::Kind::Screenshot;
        c.path = std::string(w[1]);
    } else if (verb == "quit") {
        if (w.size() != 1) {
            why = "'quit' takes nothing after it";
            return std::nullopt;
        }
        c.kind = ScriptCommand::Kind::Quit;
    } else {
        why = fmt::format("unknown command '{}' (press, hold, wait, waituntil, screenshot, quit)", verb);
        return std::nullopt;
    }
    return c;
}

}  // namespace

// Checks the object, then its Button, then whether it is active, so `why` names the first thing
// that is missing. A null scene is reported as a missing object.
bool pressButton(Scene* scene, std::string_view path, std::string& why) {
    SceneObject* object = scene ? scene->find(path) : nullptr;
    if (!object) {
        why = fmt::format("there is no object {} in the scene \"{}\"", path, scene ? scene->name() : "");
        return false;
    }
    Button* button = object->get<Button>();
    if (!button) {
        why = fmt::format("{} is not a button", path);
        return false;
    }
    if (!object->activeInHierarchy()) {
        why = fmt::format("{} is hidden and cannot be pressed", path);
        return false;
    }
    // Reported before the click: a press that loads another scene is still
    // the press of this one.
    InputLog::pressed(path);
    button->click();
    return true;
}

// A text without commands gives an empty script, which the runner reports as Done on its first
// call.
std::optional<Script> Script::parse(std::string_view text, const std::string& fileName, std::string& error) {
    Script script;
    script.fileName_ = fileName;
    std::size_t lineNo = 0;
    while (!text.empty()) {
        // Blank and comment lines count too, so the number in an error matches the one in a text
        // editor.
        ++lineNo;
        auto eol = text.find('\n');
        std::string_view line = text.substr(0, eol);
        // Without a newline `eol` is npos: `line` has then taken all that was left, and the empty
        // view ends the loop. The last line therefore needs no newline.
        text = eol == std::string_view::npos ? std::string_view{} : text.substr(eol + 1);
        // words() splits on spaces and tabs only, so the '\r' of a Windows line end would stick to
        // the last word and make 'quit' an unknown command.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        auto w = words(line);
        // A word that starts with '#' begins a comment to the end of the line.
        auto comment = std::find_if(w.begin(), w.end(), [](std::string_view word) { return word.starts_with('#'); });
        // When no word starts a comment, `comment` is the end and nothing is erased.
        w.erase(comment, w.end());
        if (w.empty()) continue;
        std::string why;
        auto command = parseLine(std::move(w), why);
        if (!command) {
            error = fmt::format("{}:{}: {}", fileName, lineNo, why);
            return std::nullopt;
        }
        command->line = lineNo;
        script.commands_.push_back(std::move(*command));
    }
    return script;
}

std::optional<Script> Script::load(const std::filesystem::path& file, std::string& error) {
    // A folder opens as a stream that reads nothing, and a device such as
    // /dev/zero never ends: neither may pass as a script.
    std::error_code ec;
    if (std::filesystem::is_directory(file, ec)) {
        error = fmt::format("{}: the script is a folder, not a file", file.string());
        return std::nullopt;
    }
    std::ifstream in(file, std::ios::binary);
    std::string text;
    if (in) {
        // One byte over the limit is enough to tell that a file is too long without reading the
        // rest of it: such a file gives 1048577 bytes.
        text.resize(kMaxBytes + 1);
        in.read(text.data(), static_cast<std::streamsize>(text.size()));
        text.resize(static_cast<std::size_t>(in.gcount()));
    }
    // A file shorter than the buffer sets the eof and fail bits, so testing the stream itself
    // would refuse ordinary scripts. bad() is set only by a real read error.
    if (!in.is_open() || in.bad()) {
        error = fmt::format("{}: the script cannot be read", file.string());
        return std::nullopt;
    }
    if (text.size() > kMaxBytes) {
        error = fmt::format("{}: the script is longer than {} bytes (1 MiB)", file.string(), kMaxBytes);
        return std::nullopt;
    }
    return parse(text, file.string(), error);
}

void ScriptRunner::fail(const ScriptCommand& command, const std::string& why) {
    error_ = fmt::format("{}:{}: {}", script_.fileName(), command.line, why);
    state_ = State::Failed;
}

// Runs after the commands of the call, so a new hold already drives the coming frame. Without a
// van nothing is written, but the holds still run out on the clock.
void ScriptRunner::applyHolds(Engine& engine) {
    if (!holding_) return;
    VehicleRegistry* registry = VehicleRegistry::instance();
    VehicleController* van = registry ? registry->activePlayerVehicle : nullptr;
    const double now = engine.time();
    // An ended hold writes 0 once, which releases the input, and only then is erased below;
    // erasing first would leave the last value standing. 'hold brake 1 for 2' begun at 10 s writes
    // 1 until 12 s, then a single 0.
    for (const Hold& h : holds_)
        if (van) inputOf(*van, h.input) = now + 1e-9 < h.until ? static_cast<float>(h.value) : 0.0f;
    std::erase_if(holds_, [&](const Hold& h) { return now + 1e-9 >= h.until; });
    holding_ = !holds_.empty();
}

ScriptRunner::State ScriptRunner::beforeFrame(Engine& engine) {
    if (state_ == State::Quit || state_ == State::Failed) return state_;
    // Read once, so all commands run in this call share one time.
    const double now = engine.time();
    const auto& commands = script_.commands();
    while (state_ == State::Running && next_ < commands.size()) {
        const ScriptCommand& c = commands[next_];
        // The slack of 1e-9 s absorbs rounding: 0.1 added ten times gives just under 1 and must
        // still count as 1.
        if (c.at && now + 1e-9 < *c.at) break;
        // Asked for again at each command, since a press earlier in this same call may have loaded
        // another scene.
        Scene* scene = engine.scene();
        if (c.kind == ScriptCommand::Kind::Press) {
            std::string why;
            if (!pressButton(scene, c.path, why)) {
                fail(c, why);
                break;
            }
        } else if (c.kind == ScriptCommand::Kind::Hold) {
            // A new hold replaces the one on the same input, so there is at most one per input and
            // two never write the same field.
            std::erase_if(holds_, [&](const Hold& h) { return h.input == c.input; });
            holds_.push_back({c.input, c.value, now + c.seconds});
            holding_ = true;
        } else if (c.kind == ScriptCommand::Kind::Wait) {
            // Set on the first visit only and kept between calls: a 'wait 2' reached at 5 s breaks
            // out of the loop until the time is 7 s. With 'at T', the count starts once T has
            // come.
            if (!started_) started_ = now;
            if (now + 1e-9 < *started_ + c.seconds) break;
        } else if (c.kind == ScriptCommand::Kind::WaitUntil) {
            if (!started_) started_ = now;
            SceneObject* object = scene ? scene->find(c.path) : nullptr;
            // A missing object or scene counts as hidden, so 'waituntil hidden' also passes when
            // the object does not exist.
            const bool shown = object && object->activeInHierarchy();
            if (shown != c.shown) {
                // The limit is looked at only while the state is still wrong, so an object that
                // appears in the very frame the time runs out still passes.
                if (c.within && now + 1e-9 >= *started_ + *c.within) {
                    fail(c, fmt::format("{} was not {} within {} s", c.path, c.shown ? "shown" : "hidden", *c.within));
                    break;
                }
                break;
            }
        } else if (c.kind == ScriptCommand::Kind::Screenshot) {
            if (!shooter_) {
                Log::info(fmt::format("Script: screenshot {}: headless, there is no frame to save", c.path));
            } else {
                std::string why;
                if (!shooter_(c.path, why)) {
                    fail(c, why);
                    break;
                }
                Log::info(fmt::format("Script: saved {}", c.path));
            }
        } else if (c.kind == ScriptCommand::Kind::Quit) {
            state_ = State::Quit;
            break;
        }
        // Only a finished command gets here, as each break above skips it. Clearing the start lets
        // the next wait count from its own beginning.
        started_.reset();
        ++next_;
    }
    // Done comes in the same call as the last command. Later calls skip the loop but still apply
    // the holds, so these run to their end.
    if (state_ == State::Running && next_ == commands.size()) state_ = State::Done;
    if (state_ == State::Running || state_ == State::Done) applyHolds(engine);
    return state_;
}

}  // namespace vanride
