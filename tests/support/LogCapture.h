#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/Log.h"

namespace vanride::test {

// Keeps every log line written while it lives; the console stays quiet.
class LogCapture : public LogSink {
public:
    struct Line {
        LogLevel level;
        double time;
        std::string message;
    };
    LogCapture();
    ~LogCapture() override;

    void write(LogLevel level, double gameTime, std::string_view message) override;

    const std::vector<Line>& lines() const { return lines_; }
    // Lines whose message equals `message` exactly.
    std::vector<Line> matching(std::string_view message) const;
    bool contains(std::string_view message) const { return !matching(message).empty(); }
    // Lines whose message contains `part`.
    std::vector<Line> containing(std::string_view part) const;
    void clear() { lines_.clear(); }

private:
    std::vector<Line> lines_;
};

}  // namespace vanride::test
