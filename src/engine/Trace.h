#pragma once

#include <string>
#include <string_view>

namespace vanride {

// Receives the trace of a run: one event a call, without the time (the
// trace adds the game time in front).
class TraceSink {
public:
    virtual ~TraceSink() = default;
    virtual void write(double gameTime, std::string_view event) = 0;
};

// The engine's trace of what a run did: scene loads, objects shown and
// hidden, store writes and saves, advert requests, trigger entries. The
// scene, the store and the ad service report here. With no sink installed
// (the normal case) a hook costs one test of a null pointer:
//
//     if (Trace::on()) Trace::event(...);
//
// A headless run is a function of its command line and store, so its trace
// is too: two runs print the same lines.
class Trace {
public:
    static bool on() { return sink_ != nullptr; }
    static void setSink(TraceSink* sink) { sink_ = sink; }  // not owned; null turns it off
    // Reports `event` at the current game time (one line; control
    // characters are escaped as in the log).
    static void event(std::string_view event);

    // "12.340 show UI/PausePanel": the log's time format, then the event.
    static std::string formatLine(double gameTime, std::string_view event);

private:
    static inline TraceSink* sink_ = nullptr;
};

}  // namespace vanride
