#pragma once

#include <vector>

#include "platform/Component.h"
#include "platform/Math.h"

namespace vanride {

// Waypoint follower of an animal: enabling it sets the animal off along its
// route.
class RouteMover : public Component {
public:
    RouteMover() { enabled_ = false; }
    std::vector<Vec3> route;
    float speed = 3;
};

}  // namespace vanride
