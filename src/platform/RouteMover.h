#pragma once

#include <cstddef>
#include <vector>

#include "platform/Component.h"
#include "platform/Math.h"

namespace vanride {

// Waypoint follower of an animal: enabling it sets the animal off along its
// route. While it is enabled and its object active, the engine moves the
// object from where it stands through each point of `route` in turn at
// `speed`, facing the way it goes; it stops at the last point, or starts the
// route over when `loop` is set. Disabling it halts the animal; enabling it
// again goes on from there.
class RouteMover : public Component {
public:
    RouteMover() { enabled_ = false; }
    std::vector<Vec3> route;  // world space
    float speed = 3;          // m/s of game time
    bool loop = false;

    // It reached the last point of a route that does not loop.
    bool arrived() const { return arrived_; }
    // The point it goes to next.
    std::size_t nextWaypoint() const { return next_; }

private:
    friend class MoverStep;
    bool arrived_ = false;
    std::size_t next_ = 0;
};

}  // namespace vanride
