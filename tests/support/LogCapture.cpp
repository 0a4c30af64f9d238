/*
 * Registers itself with Log as a sink and copies each line it is handed into a list, which the
 * searches return in the order written. Destruction turns the console on again, whatever its state
 * was before.
 */
#include "support/LogCapture.h"

namespace vanride::test {

LogCapture::LogCapture() {
    Log::setConsole(false);
    Log::addSink(this);
}

LogCapture::~LogCapture() {
    Log::removeSink(this);
    Log::setConsole(true);
}

void LogCapture::write(LogLevel level, double gameTime, std::string_view message) {
    // The view may not outlive the call, so the text is copied.
    lines_.push_back({level, gameTime, std::string(message)});
}

std::vector<LogCapture::Line> LogCapture::matching(std::string_view message) const {
    std::vector<Line> out;
    for (const auto& l : lines_)
        if (l.message == message) out.push_back(l);
    return out;
}

std::vector<LogCapture::Line> LogCapture::containing(std::string_view part) const {
    std::vector<Line> out;
    for (const auto& l : lines_)
        if (l.message.find(part) != std::string::npos) out.push_back(l);
    return out;
}

}  // namespace vanride::test
