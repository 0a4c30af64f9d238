#pragma once

#include <string_view>

namespace vanride {

// Receives what the player did, as the game saw it: a button pressed by its
// object's path, text submitted to an input field, a slider moved, a
// full-screen advert closed early. The session recorder
// listens here; front ends and the script runner report.
class InputSink {
public:
    virtual ~InputSink() = default;
    virtual void pressed(std::string_view path) = 0;
    virtual void submitted(std::string_view path, std::string_view text) = 0;
    virtual void slid(std::string_view path, float value) = 0;
    virtual void advertClosed() = 0;
};

// With no sink installed (the normal case) a report costs one test of a
// null pointer.
class InputLog {
public:
    static void setSink(InputSink* sink) { sink_ = sink; }  // not owned; null turns it off
    static void pressed(std::string_view path) {
        if (sink_) sink_->pressed(path);
    }
    static void submitted(std::string_view path, std::string_view text) {
        if (sink_) sink_->submitted(path, text);
    }
    static void slid(std::string_view path, float value) {
        if (sink_) sink_->slid(path, value);
    }
    static void advertClosed() {
        if (sink_) sink_->advertClosed();
    }

private:
    static inline InputSink* sink_ = nullptr;
};

}  // namespace vanride
