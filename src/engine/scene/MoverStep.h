#pragma once

#include <vector>

namespace vanride {

class Component;
class PathFollower;
class RouteMover;

// The engine's own movers of one scene: passenger figures walking their
// paths and animals running their routes, advanced at each fixed step
// before physics and the trigger step, so a boarding volume sees a figure
// arrive in the step it gets there.
//
// A mover walks from where its object stands to its next waypoint, then on
// to the next, spending `speed` times the step's seconds of distance per
// step (what is left at a waypoint carries on to the next, so the time to
// the end is the path's length over the speed to within one step), and
// turns its object about the up axis to face the way it goes. It moves only
// while its object is active in the scene and the component enabled.
class MoverStep {
public:
    // Every component added to the scene (the scene tells it), so the
    // movers are known without scanning the scene each step.
    void componentAdded(Component& component);

    void fixedStep(double stepSeconds);

    const std::vector<PathFollower*>& followers() const { return followers_; }
    const std::vector<RouteMover*>& routes() const { return routes_; }

private:
    std::vector<PathFollower*> followers_;
    std::vector<RouteMover*> routes_;
};

}  // namespace vanride
