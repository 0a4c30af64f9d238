#pragma once

#include "platform/Component.h"
#include "platform/RigidBody.h"
#include "platform/SceneObject.h"

namespace vanride {

// The vehicle package's controller on a van. The physics front end turns
// throttle and steering into motion; headless it keeps the tuning.
class VehicleController : public Component {
public:
    float engineTorque = 2000;
    float maxSpeed = 120;  // km/h
    bool engineRunning = false;
    float throttle = 0;  // -1 .. 1, from the driving controls
    float steering = 0;  // -1 .. 1
    float brake = 0;     // 0 .. 1

    void startEngine() { engineRunning = true; }
    void killEngine() { engineRunning = false; throttle = 0; }

    // The van's rigid body, on the same object.
    RigidBody* body() const { return object().get<RigidBody>(); }
};

}  // namespace vanride
