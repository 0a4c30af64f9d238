/*
 * Words the common content faults in one place and passes them to fault(), which the derived
 * report implements. Some methods make the test themselves and stay silent when it passes;
 * negative and negativeAt only report, so their callers must have tested the value.
 */
#include <string>

#include <fmt/format.h>

#include "platform/Describe.h"
#include "platform/Device.h"
#include "platform/Log.h"

namespace vanride {

// The common content checks, out of line: built with fmt, and kept out of
// every file that includes the platform's describe.

void ContentReport::atLeast(std::string_view field, std::size_t have, std::size_t need) {
    // Exactly `need` entries pass. With one entry where two are needed the text is "has 1 entry,
    // needs at least 2".
    if (have < need) fault(field, fmt::format("has {} {}, needs at least {}", have, have == 1 ? "entry" : "entries", need));
}

void ContentReport::negative(std::string_view field, long long value) {
    fault(field, fmt::format("may not be negative, got {}", value));
}

void ContentReport::negative(std::string_view field, double value) {
    fault(field, fmt::format("may not be negative, got {}", value));
}

// Index 2 of a field "prices" is reported as "prices[2]".
void ContentReport::negativeAt(std::string_view field, std::size_t index, long long value) {
    fault(fmt::format("{}[{}]", field, index), fmt::format("may not be negative, got {}", value));
}

void ContentReport::negativeAt(std::string_view field, std::size_t index, double value) {
    fault(fmt::format("{}[{}]", field, index), fmt::format("may not be negative, got {}", value));
}

// The walk starts at the object itself, so an object counts as being under itself. A null ancestor
// matches nothing and gets its own message, as it has no path to print.
void ContentReport::under(std::string_view field, const SceneObject& object, const SceneObject* ancestor) {
    for (const SceneObject* o = &object; o; o = o->parent())
        if (o == ancestor) return;
    if (ancestor)
        fault(field, fmt::format("\"{}\" is not under \"{}\"", object.path(), ancestor->path()));
    else
        fault(field, fmt::format("\"{}\" is not under an object (it is null)", object.path()));
}

// A null button passes here.
void ContentReport::notBoundInScene(std::string_view field, const Button* button) {
    if (button && button->clickHandlerCount() > 0)
        fault(field, fmt::format("the game wires \"{}\" itself; its onClick in the scene file would run twice",
                                 button->object().path()));
}

// An empty address passes as not set. The text is put on one line before it is quoted, so control
// characters in it cannot split the message.
void ContentReport::webAddress(std::string_view field, std::string_view url) {
    if (url.empty() || Device::isWebAddress(url)) return;
    fault(field, fmt::format("\"{}\" is not an http or https address", Log::oneLine(url)));
}

}  // namespace vanride
