#pragma once

#include "platform/Component.h"
#include "platform/Math.h"

namespace vanride {

class SceneObject;

// A limb of a figure or an animal (a leg, an arm) that swings about its
// local x axis while what carries it moves: the nearest object above it
// with a PathFollower or a RouteMover, or else its parent. The engine
// measures how far that mover went along the ground each frame, turns the
// swing on by `stride` metres a full cycle, `swing` degrees to each side,
// `phase` degrees into the cycle (a right leg half a cycle after the left),
// and eases the limb back to where the scene put it when the mover stands:
// a walk while walking, an idle stance at a stop.
class LimbSwing : public Component {
public:
    float phase = 0;     // degrees into the cycle
    float swing = 30;    // degrees each side
    float stride = 1.4f; // metres of ground a full cycle

    // How far into its swing it is (0 at rest, 1 in full stride) and the
    // cycle's angle, in degrees.
    float weight() const { return weight_; }
    float cycleDegrees() const { return cycle_; }

private:
    friend class MoverStep;
    const SceneObject* carrier_ = nullptr;
    bool seen_ = false;
    Vec3 last_;
    Quat rest_;
    float cycle_ = 0;
    float weight_ = 0;
};

}  // namespace vanride
