#pragma once

#include <vector>

#include "platform/Component.h"
#include "platform/Math.h"

namespace vanride {

// The path-following package's mover on a passenger figure.
class PathFollower : public Component {
public:
    std::vector<Vec3> path;  // waypoints in world space
    float speed = 1.4f;      // m/s

    void start() { walking_ = true; ++starts_; }
    void stop() { walking_ = false; }
    bool walking() const { return walking_; }
    int startCount() const { return starts_; }

private:
    bool walking_ = false;
    int starts_ = 0;
};

}  // namespace vanride
