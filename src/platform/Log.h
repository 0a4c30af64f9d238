#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vanride {

enum class LogLevel { Info, Warning, Error };

std::string_view toString(LogLevel level);

// Receives every line the game logs. The console sink is installed by the
// engine; tests add a capture sink.
class LogSink {
public:
    virtual ~LogSink() = default;
    virtual void write(LogLevel level, double gameTime, std::string_view message) = 0;
};

// The engine's log. Every line carries the game time in seconds and its
// level: "6.000 info Loading scene 1 \"MainMenu\"". A message is always one
// line: control characters in it reach the console and every sink escaped
// ("\n", "\r", "\t", "\x1b").
class Log {
public:
    static void info(std::string_view message);
    static void warning(std::string_view message);
    static void error(std::string_view message);
    static void write(LogLevel level, std::string_view message);

    static void addSink(LogSink* sink);
    static void removeSink(LogSink* sink);
    // Whether lines also go to the console (stderr); on by default.
    static void setConsole(bool on);

    static std::string formatLine(LogLevel level, double gameTime, std::string_view message);
    // `message` with its control characters escaped, as every line is written.
    static std::string oneLine(std::string_view message);
};

}  // namespace vanride
