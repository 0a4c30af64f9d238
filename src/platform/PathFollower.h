#pragma once

#include <cstddef>
#include <vector>

#include "platform/Component.h"
#include "platform/Math.h"

namespace vanride {

// The path-following package's mover on a passenger figure. Once started,
// the engine walks the figure from where it stands through each waypoint of
// `path` in turn at `speed`, facing the way it walks, and stops it at the
// last one. A hidden figure or a disabled follower stands still.
class PathFollower : public Component {
public:
    std::vector<Vec3> path;  // waypoints in world space
    float speed = 1.4f;      // m/s of game time

    // Walks on from where the figure stands; a path already walked (or an
    // empty one) ends at once.
    void start() {
        ++starts_;
        walking_ = next_ < path.size();
        arrived_ = !walking_;
    }
    // Halts the figure where it is; start() goes on from there.
    void stop() { walking_ = false; }
    bool walking() const { return walking_; }
    // It stood on the last waypoint when it stopped walking.
    bool arrived() const { return arrived_; }
    int startCount() const { return starts_; }
    // The waypoint it walks to (path.size() once arrived).
    std::size_t nextWaypoint() const { return next_; }

private:
    friend class MoverStep;
    bool walking_ = false;
    bool arrived_ = false;
    int starts_ = 0;
    std::size_t next_ = 0;
};

}  // namespace vanride
