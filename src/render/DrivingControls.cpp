#include "render/DrivingControls.h"

#include <algorithm>
#include <cmath>

#include "engine/scene/Scene.h"
#include "platform/Button.h"

namespace vanride {

namespace {

constexpr float kWheelTurnPerSecond = 1.8f;
constexpr float kWheelReturnPerSecond = 2.5f;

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

void DrivingControls::setCanvas(const Canvas& canvas) {
    canvas_ = canvas;
    pads_ = padsFor(canvas);
}

void DrivingControls::setPointer(float x, float y, bool held) {
    if (held && !held_) draggingWheel_ = pads_.wheel.contains(x, y);
    if (!held) draggingWheel_ = false;
    x_ = x;
    y_ = y;
    held_ = held;
}

void DrivingControls::release() {
    keys_.fill(false);
    held_ = false;
    draggingWheel_ = false;
    wheel_ = 0;
}

DrivingControls::Output DrivingControls::update(double dt, int steeringMode) {
    Output out;
    const bool accelerate = key(Accelerate) || padHeld(pads_.accelerate);
    const bool reverse = key(Reverse);
    out.throttle = accelerate == reverse ? 0.0f : (accelerate ? 1.0f : -1.0f);
    out.brake = key(Brake) || padHeld(pads_.brake) ? 1.0f : 0.0f;

    const float step = static_cast<float>(dt);
    switch (steeringMode) {
        case 2: {  // the wheel
            if (draggingWheel_ && held_) {
                const float radius = std::max(1.0f, pads_.wheel.w / 2);
                wheel_ = std::clamp((x_ - pads_.wheel.centreX()) / radius, -1.0f, 1.0f);
            } else if (key(Left) != key(Right)) {
                wheel_ = approach(wheel_, key(Left) ? -1.0f : 1.0f, kWheelTurnPerSecond * step);
            } else {
                wheel_ = approach(wheel_, 0, kWheelReturnPerSecond * step);
            }
            out.steering = wheel_;
            break;
        }
        case 1: {  // tilt: the mouse across the window
            if (key(Left) != key(Right)) {
                out.steering = key(Left) ? -1.0f : 1.0f;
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
    return out;
}

const std::vector<ButtonKey>& buttonKeys() {
    static const std::vector<ButtonKey> table = {
        {'I', {"UI/Controls/LIndBtnOn", "UI/Controls/LIndBtnOff"}},
        {'O', {"UI/Controls/RIndBtnOn", "UI/Controls/RIndBtnOff"}},
        {'H', {"UI/Controls/DoubleIndOnBtn", "UI/Controls/DoubleIndOffBtn"}},
        {27, {"UI/Controls/PauseBtn", "UI/PasuedPanel/ResumeBtn"}},
    };
    return table;
}

bool pressButtonForKey(Scene& scene, char key) {
    for (const auto& entry : buttonKeys()) {
        if (entry.key != key) continue;
        for (std::string_view path : entry.buttons) {
            SceneObject* o = scene.find(path);
            if (!o || !o->activeInHierarchy()) continue;
            Button* b = o->get<Button>();
            if (!b || !b->enabled() || !b->interactable) continue;
            b->click();
            return true;
        }
    }
    return false;
}

}  // namespace vanride
