/*
 * Plain physics state with no logic of its own; VehicleController::body() finds it on the van's
 * object by type.
 */
#pragma once

#include "platform/Component.h"
#include "platform/Math.h"

namespace vanride {

enum class Interpolation { None, Interpolate, Extrapolate };

class RigidBody : public Component {
public:
    float mass = 1;
    float drag = 0;
    float angularDrag = 0.05f;
    Interpolation interpolation = Interpolation::None;
    bool kinematic = false;
    Vec3 velocity{};
};

}  // namespace vanride
