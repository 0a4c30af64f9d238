/*
 * Looks up a unit vector for the chosen axis and turns the object about it by speed times frame
 * time.
 */
#include "world/Rotationobj.h"

#include <array>
#include <string>

#include "platform/Log.h"
#include "platform/Time.h"

namespace vanride {

namespace {
constexpr std::array<Vec3, 3> kAxes{Vec3{1, 0, 0}, Vec3{0, 1, 0}, Vec3{0, 0, 1}};
}

const Vec3* Rotationobj::direction(Axis axis) {
    const auto i = static_cast<std::int32_t>(axis);
    // The enumeration can hold other numbers, so the range is checked before indexing: 3 gives
    // null.
    return i >= 0 && i < static_cast<std::int32_t>(kAxes.size()) ? &kAxes[static_cast<std::size_t>(i)] : nullptr;
}

void Rotationobj::onUpdate() {
    const Vec3* dir = direction(axis);
    if (!dir) {
        // Logged once, since this runs on every update.
        if (warnings_.first("axis"))
            Log::warning("Rotationobj on " + object().path() + ": axis " +
                         std::to_string(static_cast<std::int32_t>(axis)) + " is not X (0), Y (1) or Z (2).");
        return;
    }
    object().rotate(*dir, speed * static_cast<float>(Time::deltaTime()));
    // Keeps rounding errors from building up over many small turns.
    object().setLocalRotation(object().localRotation().normalized());
}

}  // namespace vanride
