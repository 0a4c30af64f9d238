#pragma once

#include <cstdint>
#include <unordered_map>

namespace vanride {

class Scene;
class VehicleController;

// Moves the player's van in the window until the physics backend drives it:
// a simple kinematic model on flat ground that reads the controller's
// throttle, steering and brake and the rigid body's drag (which the game
// raises to hold a van at a stop), and writes the van's transform and
// velocity. (The engine places the follow camera behind the van.)
class DeskVehicles {
public:
    static constexpr float kAcceleration = 5.0f;   // m/s^2 at full throttle
    static constexpr float kBraking = 14.0f;       // m/s^2 at full brake
    static constexpr float kRolling = 0.6f;        // m/s^2 with no throttle
    static constexpr float kReverseTop = 5.0f;     // m/s
    static constexpr float kTurnDegrees = 42.0f;   // per second at full lock and speed

    // One fixed step of the registry's active player vehicle.
    void step(double dt);

    float speedOf(const VehicleController* van) const;
    void forget() { speeds_.clear(); }

private:
    std::unordered_map<const VehicleController*, float> speeds_;
};

}  // namespace vanride
