#pragma once

#include <unordered_map>

#include "engine/EngineBackend.h"

namespace vanride {

class Engine;
class VehicleController;

// The vans without a physics engine (`--physics none` in the window): a
// simple kinematic model on flat ground that reads the player's van's
// throttle, steering and brake and its rigid body's drag (which the game
// raises to hold a van at a stop), and writes the van's transform and its
// body's velocity at each fixed step. (The engine places the follow camera
// behind the van.)
class KinematicVans final : public EngineBackend {
public:
    static constexpr float kAcceleration = 5.0f;   // m/s^2 at full throttle
    static constexpr float kBraking = 14.0f;       // m/s^2 at full brake
    static constexpr float kRolling = 0.6f;        // m/s^2 with no throttle
    static constexpr float kReverseTop = 5.0f;     // m/s
    static constexpr float kTurnDegrees = 42.0f;   // per second at full lock and speed

    // Not attached: the owner calls step() itself.
    KinematicVans() = default;
    // Joins `engine` as a backend until destroyed and steps at its fixed steps.
    explicit KinematicVans(Engine& engine);
    ~KinematicVans() override;

    // One fixed step of the registry's active player vehicle.
    void step(double dt);

    // The van's speed along its heading in m/s (negative when reversing).
    float speedOf(const VehicleController* van) const;
    void forget() { speeds_.clear(); }

    void fixedStep(Scene& scene, double stepSeconds) override;
    void onSceneUnloaded(Scene& scene) override;

private:
    Engine* engine_ = nullptr;
    std::unordered_map<const VehicleController*, float> speeds_;
};

}  // namespace vanride
