/*
 * Checks how keys, pointer and device tilt become throttle, brake and steering, how one key
 * reaches one of several buttons, and how the speed is written out. Inputs are set first and stay
 * set; update then takes the elapsed seconds and the steering mode (0 for buttons, 1 for tilt, 2
 * for the wheel) and returns the controls for that moment. The wheel's position carries over from
 * one update to the next, so the results there depend on the number and length of the updates
 * before.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "platform/Button.h"
#include "platform/RigidBody.h"
#include "platform/VehicleCamera.h"
#include "platform/VehicleController.h"
#include "platform/VehicleRegistry.h"
#include "platform/KeyBindings.h"
#include "render/DrivingControls.h"
#include "support/TestWorld.h"

namespace vanride {
namespace {

using Key = DrivingControls::Key;

TEST(DrivingControlsTest, KeysGiveThrottleBrakeAndFullLockInTheButtonsMode) {
    DrivingControls c;
    c.setKey(Key::Accelerate, true);
    c.setKey(Key::Left, true);
    auto out = c.update(1.0 / 60, 0);
    EXPECT_EQ(out.throttle, 1);
    EXPECT_EQ(out.steering, -1);  // at once
    EXPECT_EQ(out.brake, 0);
    c.setKey(Key::Left, false);
    c.setKey(Key::Brake, true);
    c.setKey(Key::Accelerate, false);
    c.setKey(Key::Reverse, true);
    out = c.update(1.0 / 60, 0);
    EXPECT_EQ(out.steering, 0);  // straight when let go
    EXPECT_EQ(out.throttle, -1);
    EXPECT_EQ(out.brake, 1);
    // Reverse and Brake are still held here; release lets go of both without a setKey for each.
    c.release();
    out = c.update(1.0 / 60, 0);
    EXPECT_EQ(out.throttle, 0);
    EXPECT_EQ(out.brake, 0);
}

TEST(DrivingControlsTest, TheWheelModeTurnsGraduallyAndCentresItself) {
    DrivingControls c;
    c.setKey(Key::Right, true);
    float s = 0;
    // Fifteen frames are 0.25 s, so 0.45 means a held key turns the wheel by 1.8 a second. The
    // remaining 0.55 takes about 0.31 s, well within the next 60 frames.
    for (int i = 0; i < 15; ++i) s = c.update(1.0 / 60, 2).steering;  // a quarter second
    EXPECT_NEAR(s, 0.45f, 0.01f);
    for (int i = 0; i < 60; ++i) s = c.update(1.0 / 60, 2).steering;
    EXPECT_FLOAT_EQ(s, 1);  // full lock, no further
    c.setKey(Key::Right, false);
    // Twelve frames are 0.2 s, and falling from 1 to 0.5 in that time is 2.5 a second: the wheel
    // centres itself faster than a key turns it.
    for (int i = 0; i < 12; ++i) s = c.update(1.0 / 60, 2).steering;
    EXPECT_NEAR(s, 0.5f, 0.01f);
    for (int i = 0; i < 60; ++i) s = c.update(1.0 / 60, 2).steering;
    EXPECT_FLOAT_EQ(s, 0);
}

TEST(DrivingControlsTest, TheOnScreenButtonsCountOnlyWhileTheMouseHoldsThem) {
    DrivingControls c;
    c.setCanvas(Canvas{1280, 720});
    const auto& p = c.pads();
    c.setPointer(p.accelerate.centreX(), p.accelerate.centreY(), true);
    EXPECT_EQ(c.update(0.1, 0).throttle, 1);
    EXPECT_EQ(c.update(0.1, 0).throttle, 1);  // held, not a click
    c.setPointer(p.accelerate.centreX(), p.accelerate.centreY(), false);
    EXPECT_EQ(c.update(0.1, 0).throttle, 0);
    c.setPointer(p.left.centreX(), p.left.centreY(), true);
    EXPECT_EQ(c.update(0.1, 0).steering, -1);
    c.setPointer(p.brake.centreX(), p.brake.centreY(), true);
    EXPECT_EQ(c.update(0.1, 0).brake, 1);
    // Dragging the wheel to its right edge is full lock to the right.
    c.setPointer(p.wheel.centreX(), p.wheel.centreY(), false);
    // The press has to begin on the wheel for the next move, with the button still down, to count
    // as a drag. A drag sets the steering directly: at the keys' 1.8 a second, one update of 0.1 s
    // would reach only 0.18.
    c.setPointer(p.wheel.centreX(), p.wheel.centreY(), true);
    c.setPointer(p.wheel.x + p.wheel.w, p.wheel.centreY(), true);
    EXPECT_FLOAT_EQ(c.update(0.1, 2).steering, 1);
}

TEST(DrivingControlsTest, TheTiltModeSteersByWhereTheMouseIsAcrossTheWindow) {
    DrivingControls c;
    c.setCanvas(Canvas{1280, 720});
    c.setPointer(640, 300, false);
    EXPECT_EQ(c.update(0.1, 1).steering, 0);
    c.setPointer(960, 300, false);
    // 960 is halfway from the centre to the right edge (320 / 640 = 0.5) but steers 0.625, so the
    // steering grows faster than the offset. The button is up throughout, as the position alone
    // counts.
    EXPECT_NEAR(c.update(0.1, 1).steering, 0.625f, 1e-4);
    c.setPointer(0, 300, false);
    EXPECT_FLOAT_EQ(c.update(0.1, 1).steering, -1);
    c.setKey(Key::Right, true);  // keys still win
    EXPECT_FLOAT_EQ(c.update(0.1, 1).steering, 1);
}

TEST(DrivingControlsTest, ADevicesTiltSteersTheTiltModeInsteadOfTheMouse) {
    DrivingControls c;
    c.setCanvas(Canvas{1280, 720});
    c.setPointer(0, 300, false);  // the mouse at full left lock
    c.setTilt(0.4f);
    // 0.4 becomes 0.5, the same factor of 1.25 as for the mouse. Were the mouse still in charge,
    // this would be -1.
    EXPECT_NEAR(c.update(0.1, 1).steering, 0.5f, 1e-4);
    c.setTilt(0.05f);  // inside the dead zone
    EXPECT_EQ(c.update(0.1, 1).steering, 0);
    c.setTilt(-3);
    EXPECT_FLOAT_EQ(c.update(0.1, 1).steering, -1);
    // A tilt that is not a number steers straight: it neither reaches the steering as NaN nor
    // hands it back to the mouse, which would give -1.
    c.setTilt(std::nanf(""));
    EXPECT_EQ(c.update(0.1, 1).steering, 0);
    c.setKey(Key::Right, true);  // keys still win
    EXPECT_FLOAT_EQ(c.update(0.1, 1).steering, 1);
    c.setKey(Key::Right, false);
    c.setTilt(1);  // the buttons mode takes no tilt
    EXPECT_EQ(c.update(0.1, 0).steering, 0);
}

TEST(DrivingControlsTest, TheSidewaysTiltFollowsTheScreensTurn) {
    struct Case {
        double beta, gamma;
        int angle;
        float tilt;
    };
    // Gamma decides at 0 and 180 degrees, beta at 90 and 270, and each half turn flips the sign;
    // -90 is the same turn as 270. 15 degrees gives 0.5, and 45 stops at 1. The last row has a
    // usable gamma of 10, yet the missing beta alone makes the result 0.
    const Case cases[] = {
        {10, 15, 0, 0.5f},     // upright: left to right
        {10, 15, 180, -0.5f},  // upside down
        {15, -40, 90, 0.5f},   // landscape: front to back runs across
        {15, -40, 270, -0.5f},
        {15, -40, -90, -0.5f},
        {0, 45, 0, 1},  // past full lock
        {0, -90, 0, -1},
        {std::nan(""), 10, 0, 0},  // a browser that tells none
    };
    for (const Case& k : cases)
        EXPECT_NEAR(DrivingControls::deviceTilt(k.beta, k.gamma, k.angle), k.tilt, 1e-5)
            << k.beta << " " << k.gamma << " at " << k.angle;
}

TEST(ButtonKeysTest, EachKeyPressesTheFirstOfItsButtonsThatIsOnScreen) {
    test::TestWorld world;
    auto& ui = world.object("UI");
    auto& controls = world.object("Controls", &ui);
    std::vector<std::string> pressed;
    auto button = [&](const char* name, SceneObject& parent, bool active) -> Button& {
        auto& o = world.object(name, &parent, active);
        std::string n = name;
        auto& b = o.add<Button>();
        b.addClickHandler([&pressed, n] { pressed.push_back(n); });
        return b;
    };
    Button& on = button("LIndBtnOn", controls, true);
    Button& off = button("LIndBtnOff", controls, false);
    Button& pause = button("PauseBtn", controls, true);
    auto& panel = world.object("PasuedPanel", &ui, false);
    Button& resume = button("ResumeBtn", panel, true);
    // The content's table, as the level's UI carries it.
    auto& keys = ui.add<KeyBindings>();
    // The buttons of a pair take turns on screen, so one key serves both and presses whichever is
    // up.
    keys.bindings = {{"I", {&on, &off}}, {"Esc", {&pause, &resume}}};
    const std::vector<const KeyBindings*> up{&keys};

    EXPECT_TRUE(pressButtonForKey(up, "I"));
    on.object().setActive(false);
    off.object().setActive(true);
    EXPECT_TRUE(pressButtonForKey(up, "I"));
    EXPECT_TRUE(pressButtonForKey(up, "Esc"));
    // Hiding the parent is enough: PauseBtn itself is never switched off, yet Esc must skip it and
    // reach ResumeBtn.
    controls.setActive(false);
    panel.setActive(true);
    EXPECT_TRUE(pressButtonForKey(up, "Esc"));
    EXPECT_FALSE(pressButtonForKey(up, "O"));  // no such binding here
    resume.interactable = false;
    EXPECT_FALSE(pressButtonForKey(up, "Esc"));  // nor a usable button
    EXPECT_FALSE(pressButtonForKey({}, "I"));    // no screen with keys up
    // The four accepted presses left one entry each, in order; the three refused ones left none.
    EXPECT_EQ(pressed, (std::vector<std::string>{"LIndBtnOn", "LIndBtnOff", "PauseBtn", "ResumeBtn"}));
}

// Backing up reads as reverse, never as a forward speed.
TEST(DrivingControlsTest, TheSpeedReadoutShowsReverse) {
    struct Case {
        float kmh, throttle;
        const char* text;
    };
    // The sign of the speed decides before the throttle does: 12 km/h with reverse throttle is
    // still a forward speed. At a standstill reverse throttle alone brings up the R, while a drift
    // of -0.2 without throttle reads as a plain 0.
    for (const Case& c : {Case{42.4f, 1, "42 km/h"}, Case{0, 0, "0 km/h"}, Case{-18.6f, -1, "R  19 km/h"},
                          Case{-7, 0, "R  7 km/h"}, Case{0, -1, "R  0 km/h"}, Case{12, -1, "12 km/h"},
                          Case{-0.2f, 0, "0 km/h"}})
        EXPECT_EQ(DrivingControls::speedText(c.kmh, c.throttle), c.text) << c.kmh << " at throttle " << c.throttle;
}

}  // namespace
}  // namespace vanride
