/*
 * Collects held input from keys, mouse, fingers, a game controller and device tilt, and turns it
 * into throttle, steering and brake. The setters store the latest state and update reads it
 * without clearing it, so an input lasts until its setter changes it or release drops it. Pointer
 * and touch tests use the pads that setCanvas last placed. A separate function lets a key press a
 * menu button through the key bindings.
 */
#include "render/DrivingControls.h"

#include <algorithm>
#include <cmath>

#include "engine/InputLog.h"
#include "engine/scene/Scene.h"
#include "platform/Button.h"
#include "platform/KeyBindings.h"

namespace vanride {

namespace {

constexpr float kWheelTurnPerSecond = 1.8f;
constexpr float kWheelReturnPerSecond = 2.5f;

// Moves by at most one step and stops at the target, so a long frame cannot overshoot and make the
// wheel swing back and forth.
float approach(float value, float target, float step) {
    if (value < target) return std::min(value + step, target);
    return std::max(value - step, target);
}

}  // namespace

DrivingControls::Pads DrivingControls::padsFor(const Canvas& canvas) {
    const float s = canvas.scale();
    const float w = canvas.width(), h = canvas.height();
    auto px = [s](float x, float y, float pw, float ph) { return Rect{x * s, y * s, pw * s, ph * s}; };
    Pads p;
    p.left = px(30, h - 170, 130, 130);
    p.right = px(180, h - 170, 130, 130);
    p.wheel = px(40, h - 290, 250, 250);
    p.accelerate = px(w - 170, h - 230, 130, 190);
    p.brake = px(w - 320, h - 170, 130, 130);
    p.speed = canvas.portrait() ? px(w - 280, h - 300, 240, 56) : px(w / 2 - 120, h - 70, 240, 56);
    return p;
}

// At a crawl the throttle decides: -0.4 km/h reads "0 km/h" with no throttle but "R  0 km/h" with
// the throttle at -1.
std::string DrivingControls::speedText(float kmh, float throttle) {
    const bool reverse = kmh < -0.5f || (throttle < 0 && kmh < 0.5f);
    const long shown = std::lround(std::abs(kmh));
    return (reverse ? "R  " : "") + std::to_string(shown) + " km/h";
}

void DrivingControls::setCanvas(const Canvas& canvas) {
    canvas_ = canvas;
    pads_ = padsFor(canvas);
}

void DrivingControls::setPointer(float x, float y, bool held) {
    // Whether the wheel is grabbed is settled at the moment of pressing, which is why held_ must
    // still have its old value here. A drag begun on the wheel goes on steering outside it, and
    // one begun elsewhere does not grab it by sliding over.
    if (held && !held_) draggingWheel_ = pads_.wheel.contains(x, y);
    if (!held) draggingWheel_ = false;
    x_ = x;
    y_ = y;
    held_ = held;
}

void DrivingControls::setTouch(long long id, float x, float y, bool down) {
    auto it = std::find_if(touches_.begin(), touches_.end(), [id](const Touch& t) { return t.id == id; });
    if (!down) {
        if (it != touches_.end()) touches_.erase(it);
        return;
    }
    // A finger's onWheel flag is fixed where it lands; later moves change just its position, so it
    // keeps steering after sliding off the wheel.
    if (it == touches_.end()) touches_.push_back({id, x, y, pads_.wheel.contains(x, y)});
    else it->x = x, it->y = y;
}

void DrivingControls::setPadAxes(float steer, float throttle, float brake) {
    padSteer_ = std::clamp(steer, -1.0f, 1.0f);
    padThrottle_ = std::clamp(throttle, 0.0f, 1.0f);
    padBrake_ = std::clamp(brake, 0.0f, 1.0f);
}

void DrivingControls::setTilt(float tilt) {
    hasTilt_ = true;
    // Clamping would let a NaN through into the steering, so a reading that is not finite counts
    // as level.
    tilt_ = std::isfinite(tilt) ? std::clamp(tilt, -1.0f, 1.0f) : 0.0f;
}

float DrivingControls::deviceTilt(double beta, double gamma, int screenAngle) {
    if (!std::isfinite(beta) || !std::isfinite(gamma)) return 0;
    // Turned to landscape the device's front-to-back axis runs across the
    // screen.
    double sideways = gamma;
    // The double remainder brings negative angles into 0 to 359, so -90 is handled as 270.
    switch (((screenAngle % 360) + 360) % 360) {
        case 90: sideways = beta; break;
        case 180: sideways = -gamma; break;
        case 270: sideways = -beta; break;
        default: break;
    }
    return static_cast<float>(std::clamp(sideways / 30.0, -1.0, 1.0));
}

bool DrivingControls::padHeld(const Rect& pad) const {
    if (held_ && pad.contains(x_, y_)) return true;
    for (const Touch& t : touches_)
        if (pad.contains(t.x, t.y)) return true;
    return false;
}

// The last tilt and mouse position stay, so tilt steering carries on from them after a release.
void DrivingControls::release() {
    keys_.fill(false);
    touches_.clear();
    padSteer_ = padThrottle_ = padBrake_ = 0;
    held_ = false;
    draggingWheel_ = false;
    wheel_ = 0;
}

DrivingControls::Output DrivingControls::update(double dt, int steeringMode) {
    Output out;
    const bool accelerate = key(Accelerate) || padHeld(pads_.accelerate);
    const bool reverse = key(Reverse);
    // Accelerating and reversing together cancel out, just as when neither is held.
    out.throttle = accelerate == reverse ? 0.0f : (accelerate ? 1.0f : -1.0f);
    out.brake = key(Brake) || padHeld(pads_.brake) ? 1.0f : 0.0f;

    const float step = static_cast<float>(dt);
    switch (steeringMode) {
        case 2: {  // the wheel
            const auto finger = std::find_if(touches_.begin(), touches_.end(), [](const Touch& t) { return t.onWheel; });
            // The floor of 1 keeps the divisions below from dividing by zero on a wheel without
            // width.
            const float radius = std::max(1.0f, pads_.wheel.w / 2);
            if (draggingWheel_ && held_) {
                wheel_ = std::clamp((x_ - pads_.wheel.centreX()) / radius, -1.0f, 1.0f);
            } else if (finger != touches_.end()) {
                wheel_ = std::clamp((finger->x - pads_.wheel.centreX()) / radius, -1.0f, 1.0f);
            } else if (key(Left) != key(Right)) {
                // Keys take 1 / 1.8, about 0.56 s, from centre to full lock; letting go brings the
                // wheel back in 1 / 2.5 = 0.4 s.
                wheel_ = approach(wheel_, key(Left) ? -1.0f : 1.0f, kWheelTurnPerSecond * step);
            } else {
                wheel_ = approach(wheel_, 0, kWheelReturnPerSecond * step);
            }
            out.steering = wheel_;
            break;
        }
        case 1: {  // tilt: the device's, else the mouse across the window
            if (key(Left) != key(Right)) {
                out.steering = key(Left) ? -1.0f : 1.0f;
            } else if (hasTilt_) {
                // Small tilts count as straight so a hand's tremor does not steer. The gain
                // reaches full lock early: 24 degrees arrives as 0.8, and 0.8 * 1.25 = 1.
                out.steering = std::abs(tilt_) < 0.08f ? 0.0f : std::clamp(tilt_ * 1.25f, -1.0f, 1.0f);
            } else if (x_ >= 0 && canvas_.windowWidth > 0) {
                const float half = canvas_.windowWidth / 2;
                const float tilt = (x_ - half) / half;
                out.steering = std::abs(tilt) < 0.08f ? 0.0f : std::clamp(tilt * 1.25f, -1.0f, 1.0f);
            }
            break;
        }
        default: {  // buttons
            const bool left = key(Left) || padHeld(pads_.left);
            const bool right = key(Right) || padHeld(pads_.right);
            out.steering = left == right ? 0.0f : (left ? -1.0f : 1.0f);
            break;
        }
    }
    // A controller's stick and triggers, past their dead zones, win.
    if (std::abs(padSteer_) > 0.15f) out.steering = padSteer_;
    // The trigger fills in just where the throttle is zero, so a held reverse key keeps its -1.
    // The stick above replaces the steering outright but leaves wheel_ alone.
    if (padThrottle_ > 0.05f && out.throttle == 0) out.throttle = padThrottle_;
    out.brake = std::max(out.brake, padBrake_ > 0.05f ? padBrake_ : 0.0f);
    return out;
}

bool pressButtonForKey(const std::vector<const KeyBindings*>& bindings, std::string_view key) {
    for (const KeyBindings* k : bindings)
        for (const KeyBinding& entry : k->bindings) {
            if (entry.key != key) continue;
            for (Button* b : entry.buttons) {
                // An unusable button does not end the search: later buttons, and later bindings of
                // the same key, still get their turn until one is clicked.
                if (!b || !b->object().activeInHierarchy() || !b->enabled() || !b->interactable) continue;
                InputLog::pressed(b->object().path());
                b->click();
                return true;
            }
        }
    return false;
}

}  // namespace vanride
