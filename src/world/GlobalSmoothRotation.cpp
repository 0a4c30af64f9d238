/*
 * Adds a small turn, scaled by frame time, on each update.
 */
#include "world/GlobalSmoothRotation.h"

#include "platform/Math.h"
#include "platform/Time.h"

namespace vanride {

void GlobalSmoothRotation::onUpdate() {
    const float degrees = kDegreesPerSecond * static_cast<float>(Time::deltaTime());
    const Quat turn = Quat::axisAngle({0, 1, 0}, degrees);
    // The turn stands on the left to act in world space; normalizing stops rounding drift.
    object().setRotation((turn * object().rotation()).normalized());
}

}  // namespace vanride
