/*
 * Stamps an event with the current game time and hands it to the sink, escaped to a single line.
 */
#include "engine/Trace.h"

#include <fmt/format.h>

#include "platform/Log.h"
#include "platform/Time.h"

namespace vanride {

void Trace::event(std::string_view event) {
    if (!sink_) return;
    sink_->write(Time::time(), Log::oneLine(event));
}

std::string Trace::formatLine(double gameTime, std::string_view event) {
    return fmt::format("{:.3f} {}", gameTime, event);
}

}  // namespace vanride
