#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "render/UiLayout.h"

namespace vanride {

class KeyBindings;

// The van's controls at a desk: keys (arrows and WASD, space to brake) and
// the on-screen driving buttons held with the mouse, turned into throttle,
// steering and brake for the van. The steering mode of the settings decides
// how steering feels:
//   0  buttons: left / right steer at full lock while held, straight when let go
//   1  tilt: the device's sideways tilt where it tells one (a phone's
//      browser), else the mouse's place across the window stands for it
//   2  wheel: keys turn the on-screen wheel gradually and it self-centres;
//      the wheel can be dragged round with the mouse
class DrivingControls {
public:
    enum Key { Accelerate, Reverse, Left, Right, Brake, KeyCount };

    struct Output {
        float throttle = 0;  // -1 .. 1
        float steering = 0;  // -1 .. 1
        float brake = 0;     // 0 .. 1
    };

    // The on-screen buttons and the speed readout, in window pixels, for a
    // window of this size: steering at the bottom left, pedals at the bottom
    // right; the readout sits between them on a landscape screen and above
    // the pedals on a portrait one, where the middle is too narrow.
    struct Pads {
        Rect left, right, accelerate, brake, wheel, speed;
    };
    static Pads padsFor(const Canvas& canvas);

    void setKey(Key key, bool down) { keys_[static_cast<std::size_t>(key)] = down; }
    bool key(Key key) const { return keys_[static_cast<std::size_t>(key)]; }
    // The mouse: where it is and whether its button is held.
    void setPointer(float x, float y, bool held);
    // A finger on the screen, by its id: several can hold pads at once
    // (GO held while another finger steers); `down` false lifts it.
    void setTouch(long long id, float x, float y, bool down);
    // A game controller: the stick steers (-1 .. 1), the triggers give
    // throttle and brake (0 .. 1).
    void setPadAxes(float steer, float throttle, float brake);
    // The device's sideways tilt, -1 .. 1 (full lock); once it has told
    // one, the tilt mode steers by it instead of by the mouse.
    void setTilt(float tilt);
    // The sideways tilt as the player sees the screen, from a device's
    // orientation (degrees: `beta` front to back, `gamma` left to right)
    // and the screen's angle to the device (0 upright, 90 or 270 turned to
    // landscape, 180 upside down): 30 degrees is full lock.
    static float deviceTilt(double beta, double gamma, int screenAngle);
    void setCanvas(const Canvas& canvas);
    const Pads& pads() const { return pads_; }

    // Advances by `dt` seconds of real time and gives this frame's values.
    Output update(double dt, int steeringMode);
    // Lets go of everything (a pause, a scene change).
    void release();

    // The speed readout for a van moving at `kmh` along its heading (negative
    // backwards) with this throttle: "R" before it while the van backs or is
    // held in reverse at a standstill, so reversing never reads as forward.
    static std::string speedText(float kmh, float throttle);

    float wheel() const { return wheel_; }  // current steering of the wheel mode, -1 .. 1
    bool padHeld(const Rect& pad) const;
    std::size_t touches() const { return touches_.size(); }

private:
    std::array<bool, KeyCount> keys_{};
    Canvas canvas_;
    Pads pads_ = padsFor(Canvas{});
    float x_ = -1, y_ = -1;
    bool held_ = false;
    bool draggingWheel_ = false;
    float wheel_ = 0;
    struct Touch {
        long long id;
        float x, y;
        bool onWheel;
    };
    std::vector<Touch> touches_;
    float padSteer_ = 0, padThrottle_ = 0, padBrake_ = 0;
    bool hasTilt_ = false;
    float tilt_ = 0;
};

// Presses the button a key stands for in the given key bindings (those of
// the screens up now): the first of the key's buttons that is on screen
// and usable. `key` is a letter "A" to "Z" or "Esc"; false when none of its
// buttons can be used.
bool pressButtonForKey(const std::vector<const KeyBindings*>& bindings, std::string_view key);

}  // namespace vanride
