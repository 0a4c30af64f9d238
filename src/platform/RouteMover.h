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
//
// A mover with a `gap` above 0 drives its route as a car in traffic: it
// keeps `gap` metres (centre to centre) behind what stands in its lane ahead
// (another car, a van, a figure or an animal), stops before the line of
// traffic lights at red (and at amber while it can still stop there), and
// goes on when the way is clear, speeding up and braking gently instead of
// jumping between standing and its `speed`. With no gap it goes its way
// whatever is there, at its speed at once.
class RouteMover : public Component {
public:
    RouteMover() { enabled_ = false; }
    std::vector<Vec3> route;  // world space
    float speed = 3;          // m/s of game time
    bool loop = false;
    float gap = 0;            // metres; 0: not a car in traffic

    // A car in traffic: how fast it speeds up and brakes, m/s per second,
    // and how far it looks ahead along its nose for what it must stop for.
    static constexpr float kSpeedUp = 3.0f;
    static constexpr float kBrake = 6.0f;
    static constexpr float kLookAhead = 40.0f;
    // Half the width of its lane, and what counts as on its level (the
    // road above, not what passes below it).
    static constexpr float kLaneHalfWidth = 2.2f;
    static constexpr float kSameLevel = 3.0f;

    // Its speed in the last step, m/s.
    float currentSpeed() const { return current_; }
    // A car in traffic held back by something ahead (a light or what
    // stands in its lane) in the last step.
    bool held() const { return held_; }

    // It reached the last point of a route that does not loop.
    bool arrived() const { return arrived_; }
    // The point it goes to next.
    std::size_t nextWaypoint() const { return next_; }

private:
    friend class MoverStep;
    bool arrived_ = false;
    std::size_t next_ = 0;
    float current_ = 0;
    bool held_ = false;
    bool started_ = false;  // a car in traffic sets off at its speed
};

}  // namespace vanride
