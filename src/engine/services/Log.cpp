/*
 * Turns each message into a single line stamped with game time and level, writes it to stderr and
 * hands it to the registered sinks. info(), warning() and error() all go through write(), which
 * escapes control characters once, before anything is output. Sinks are held as plain pointers and
 * are not owned, so a sink must be removed before it is destroyed.
 */
#include "platform/Log.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstdio>

#include "platform/Time.h"

namespace vanride {

namespace {
struct LogState {
    std::vector<LogSink*> sinks;
    bool console = true;
};
// Built on first use, so logging also works while other static objects are being constructed.
LogState& state() {
    static LogState s;
    return s;
}
}  // namespace

std::string_view toString(LogLevel level) {
    switch (level) {
        case LogLevel::Info: return "info";
        case LogLevel::Warning: return "warning";
        case LogLevel::Error: return "error";
    }
    return "info";
}

// For example, time 12.5 with a warning "low fuel" gives "12.500 warning low fuel".
std::string Log::formatLine(LogLevel level, double gameTime, std::string_view message) {
    return fmt::format("{:.3f} {} {}", gameTime, toString(level), message);
}

namespace {
bool isControl(char c) {
    // Without the cast, UTF-8 bytes from 0x80 up could be negative and count as control
    // characters.
    auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7f;
}
}  // namespace

std::string Log::oneLine(std::string_view message) {
    std::string out;
    out.reserve(message.size() + 8);
    for (char c : message) {
        if (!isControl(c)) {
            out += c;
            continue;
        }
        switch (c) {
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default: out += fmt::format("\\x{:02x}", static_cast<unsigned char>(c));
        }
    }
    return out;
}

void Log::write(LogLevel level, std::string_view text) {
    // Whatever a message carries (a line break in a library's error text, a
    // player's name with a NUL in it), it stays one line, for the console and
    // for every sink alike.
    std::string escaped;
    // The view points either at the caller's text or at escaped, which is declared outside the
    // branch so that it outlives the view.
    std::string_view message = text;
    if (std::any_of(text.begin(), text.end(), isControl)) {
        escaped = oneLine(text);
        message = escaped;
    }
    double t = Time::time();
    auto& s = state();
    if (s.console) {
        std::string line = formatLine(level, t, message);
        line += '\n';
        std::fwrite(line.data(), 1, line.size(), stderr);
    }
    // A sink may remove itself while it is told.
    auto sinks = s.sinks;
    // Sinks get the level, time and message separately, even with the console off. One added
    // during this loop hears only later messages.
    for (auto* sink : sinks) sink->write(level, t, message);
}

void Log::info(std::string_view message) { write(LogLevel::Info, message); }
void Log::warning(std::string_view message) { write(LogLevel::Warning, message); }
void Log::error(std::string_view message) { write(LogLevel::Error, message); }

void Log::addSink(LogSink* sink) { state().sinks.push_back(sink); }
// Removes every entry of this sink, so one added twice is gone after one call.
void Log::removeSink(LogSink* sink) { std::erase(state().sinks, sink); }
void Log::setConsole(bool on) { state().console = on; }

}  // namespace vanride
