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

std::string Log::formatLine(LogLevel level, double gameTime, std::string_view message) {
    return fmt::format("{:.3f} {} {}", gameTime, toString(level), message);
}

void Log::write(LogLevel level, std::string_view message) {
    double t = Time::time();
    auto& s = state();
    if (s.console) {
        std::string line = formatLine(level, t, message);
        std::fprintf(stderr, "%s\n", line.c_str());
    }
    // A sink may remove itself while it is told.
    auto sinks = s.sinks;
    for (auto* sink : sinks) sink->write(level, t, message);
}

void Log::info(std::string_view message) { write(LogLevel::Info, message); }
void Log::warning(std::string_view message) { write(LogLevel::Warning, message); }
void Log::error(std::string_view message) { write(LogLevel::Error, message); }

void Log::addSink(LogSink* sink) { state().sinks.push_back(sink); }
void Log::removeSink(LogSink* sink) { std::erase(state().sinks, sink); }
void Log::setConsole(bool on) { state().console = on; }

}  // namespace vanride
