#pragma once

#include <vector>

#include "platform/Component.h"
#include "platform/Math.h"

namespace vanride {

// The way a level is driven from its start to its last stop, for the
// campaign's autopilot (`--autoplay`): points on the road in world space, in
// driving order, and the speed to hold on the way to each (km/h; the last
// entry serves the points past the list). The game itself never reads it.
class AutopilotRoute : public Component {
public:
    std::vector<Vec3> points;
    std::vector<float> speeds;
};

}  // namespace vanride
