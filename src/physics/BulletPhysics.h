#pragma once

#include <memory>

#include "engine/EngineBackend.h"
#include "platform/Math.h"

namespace vanride {

class Engine;
class VehicleController;

// The vans' physics on Bullet: a world stepped at the engine's fixed step, the
// ground and the flat road pieces as static colliders, a raycast vehicle for
// every van (an object with a VehicleController and a RigidBody), and the
// trigger volumes as ghost objects that fill the engine's trigger events.
//
// What the game's state means here, decided once:
//   VehicleController  throttle and steering from the driving controls, brake,
//                      engineTorque as the drive force (N per unit of throttle,
//                      times kForcePerTorque), maxSpeed in km/h as a limit on
//                      the drive, an engine that is off gives no drive and
//                      holds the van with the parking brake, and starts
//                      again as soon as the driver gives throttle;
//   RigidBody.drag     a drag coefficient k that slows the chassis as
//                      v' = -k v (Bullet's damping d = 1 - e^-k per second):
//                      4 holds a van at a stop, 6 while paused, 0.05 rolls;
//   RigidBody.mass     the chassis mass in kg (below 100, a van's 1500 kg);
//   a transform that the game sets (a van placed at a stop or a start point)
//                      moves the body there with no velocity, no force and
//                      its springs at rest, so nothing launches it.
// The body's transform and velocity are written back to the object and its
// RigidBody after every step; a body whose interpolation is on is shown
// between its last two steps during the frames in between. A kinematic
// RigidBody on an object without a controller (a car on its route) is
// solid with the boxes and cylinders below it, moved where the game puts
// it each step: the vans run into it, it pushes them, nothing pushes it. Movers without a body (walking passengers) are
// tested against the volumes as points, as the headless step does.
class BulletPhysics final : public EngineBackend {
public:
    static constexpr float kForcePerTorque = 2.0f;
    static constexpr float kDefaultMass = 1500.0f;
    static constexpr float kMaxBrakeForce = 6000.0f;
    static constexpr float kParkingBrakeForce = 300.0f;

    // Joins `engine` as a backend until destroyed.
    explicit BulletPhysics(Engine& engine);
    // Not joined: the owner passes it the engine's every call (the
    // program's physics, made when the first scene that needs it is built).
    struct Unjoined {};
    BulletPhysics(Engine& engine, Unjoined);
    ~BulletPhysics() override;

    void onComponentActivated(Component& component) override;
    void onComponentDeactivated(Component& component) override;
    void onComponentDestroyed(Component& component) override;
    void onSceneUnloaded(Scene& scene) override;
    void fixedStep(Scene& scene, double stepSeconds) override;
    void afterFixedSteps(Scene& scene, double fraction) override;

    // The van's speed along its heading in km/h (negative when reversing),
    // 0 for an object the physics does not drive.
    float speedKmh(const VehicleController& van) const;
    std::size_t vehicleCount() const;
    std::size_t volumeCount() const;
    // Kinematic bodies in the world (solid cars moved by the game).
    std::size_t kinematicCount() const;

private:
    struct World;
    Engine& engine_;
    bool joined_ = true;
    std::unique_ptr<World> world_;
};

}  // namespace vanride
