/*
 * Moves the active player vehicle by turning its controls into a signed speed, and that speed into
 * a turn and a level move. The speed lives in speeds_ between steps and is not read back from the
 * body, whose velocity is overwritten.
 */
#include "physics/KinematicVans.h"

#include <algorithm>
#include <cmath>

#include "engine/Engine.h"
#include "platform/RigidBody.h"
#include "platform/SceneObject.h"
#include "platform/VehicleController.h"
#include "platform/VehicleRegistry.h"

namespace vanride {

KinematicVans::KinematicVans(Engine& engine) : engine_(&engine) { engine.addBackend(*this); }

KinematicVans::~KinematicVans() {
    if (engine_) engine_->removeBackend(*this);
}

void KinematicVans::fixedStep(Scene&, double stepSeconds) { step(stepSeconds); }

// A van of the next scene may take a gone van's address.
void KinematicVans::onSceneUnloaded(Scene&) { forget(); }

float KinematicVans::speedOf(const VehicleController* van) const {
    auto it = speeds_.find(van);
    return it == speeds_.end() ? 0.0f : it->second;
}

void KinematicVans::step(double dtSeconds) {
    VehicleRegistry* registry = VehicleRegistry::instance();
    VehicleController* van = registry ? registry->activePlayerVehicle : nullptr;
    // A skipped step leaves the stored speed alone, so the van resumes at it.
    if (!van || !van->enabled() || !van->object().activeInHierarchy()) return;
    const float dt = static_cast<float>(dtSeconds);
    float& v = speeds_[van];
    const float top = std::max(0.0f, van->maxSpeed / 3.6f);
    const float throttle = std::clamp(van->throttle, -1.0f, 1.0f);
    const float brake = std::clamp(van->brake, 0.0f, 1.0f);

    v += throttle * kAcceleration * dt;
    v = std::clamp(v, -kReverseTop, top);
    // Stops at zero, so braking cannot push the van the other way.
    auto slow = [&](float by) { v = v > 0 ? std::max(0.0f, v - by) : std::min(0.0f, v + by); };
    if (brake > 0) slow(brake * kBraking * dt);
    if (throttle == 0) slow(kRolling * dt);
    // Dividing keeps the sign of v however large the drag: drag 4 with dt 0.02 gives v / 1.08.
    if (RigidBody* body = van->body()) v /= 1 + std::max(0.0f, body->drag) * dt;

    SceneObject& o = van->object();
    // A standing van cannot turn; at 2 m/s grip is 0.5, so full lock turns 21 degrees per second.
    const float grip = std::clamp(std::abs(v) / 4.0f, 0.0f, 1.0f);
    const float turn = std::clamp(van->steering, -1.0f, 1.0f) * kTurnDegrees * grip * dt * (v < 0 ? -1.0f : 1.0f);
    if (turn != 0) o.setRotation(Quat::axisAngle({0, 1, 0}, turn) * o.rotation());
    const Vec3 forward = o.rotation().rotate({0, 0, 1});
    // Without y and rescaled, the heading keeps a pitched van at full ground speed.
    const Vec3 flat = Vec3{forward.x, 0, forward.z};
    const float len = flat.length();
    const Vec3 heading = len > 0 ? flat * (1 / len) : Vec3{0, 0, 1};
    o.setPosition(o.position() + heading * (v * dt));
    if (RigidBody* body = van->body()) body->velocity = heading * v;
}

}  // namespace vanride
