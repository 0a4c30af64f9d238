#include <gtest/gtest.h>

#include <cmath>

#include "platform/Button.h"
#include "platform/RigidBody.h"
#include "platform/VehicleCamera.h"
#include "platform/VehicleController.h"
#include "platform/VehicleRegistry.h"
#include "render/DeskVehicles.h"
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
    c.release();
    out = c.update(1.0 / 60, 0);
    EXPECT_EQ(out.throttle, 0);
    EXPECT_EQ(out.brake, 0);
}

TEST(DrivingControlsTest, TheWheelModeTurnsGraduallyAndCentresItself) {
    DrivingControls c;
    c.setKey(Key::Right, true);
    float s = 0;
    for (int i = 0; i < 15; ++i) s = c.update(1.0 / 60, 2).steering;  // a quarter second
    EXPECT_NEAR(s, 0.45f, 0.01f);
    for (int i = 0; i < 60; ++i) s = c.update(1.0 / 60, 2).steering;
    EXPECT_FLOAT_EQ(s, 1);  // full lock, no further
    c.setKey(Key::Right, false);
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
    EXPECT_NEAR(c.update(0.1, 1).steering, 0.625f, 1e-4);
    c.setPointer(0, 300, false);
    EXPECT_FLOAT_EQ(c.update(0.1, 1).steering, -1);
    c.setKey(Key::Right, true);  // keys still win
    EXPECT_FLOAT_EQ(c.update(0.1, 1).steering, 1);
}

TEST(ButtonKeysTest, EachKeyPressesTheFirstOfItsButtonsThatIsOnScreen) {
    test::TestWorld world;
    auto& ui = world.object("UI");
    auto& controls = world.object("Controls", &ui);
    std::vector<std::string> pressed;
    auto button = [&](const char* name, SceneObject& parent, bool active) -> SceneObject& {
        auto& o = world.object(name, &parent, active);
        std::string n = name;
        o.add<Button>().addClickHandler([&pressed, n] { pressed.push_back(n); });
        return o;
    };
    auto& on = button("LIndBtnOn", controls, true);
    auto& off = button("LIndBtnOff", controls, false);
    button("PauseBtn", controls, true);
    auto& panel = world.object("PasuedPanel", &ui, false);
    button("ResumeBtn", panel, true);

    EXPECT_TRUE(pressButtonForKey(world.scene(), 'I'));
    on.setActive(false);
    off.setActive(true);
    EXPECT_TRUE(pressButtonForKey(world.scene(), 'I'));
    EXPECT_TRUE(pressButtonForKey(world.scene(), 27));
    controls.setActive(false);
    panel.setActive(true);
    EXPECT_TRUE(pressButtonForKey(world.scene(), 27));
    EXPECT_FALSE(pressButtonForKey(world.scene(), 'O'));  // no such button here
    EXPECT_EQ(pressed, (std::vector<std::string>{"LIndBtnOn", "LIndBtnOff", "PauseBtn", "ResumeBtn"}));
}

struct VanWorld {
    test::TestWorld world;
    SceneObject& van = world.object("Van");
    VehicleController& controller = van.add<VehicleController>();
    RigidBody& body = van.add<RigidBody>();
    VehicleRegistry& registry = world.object("Registry").add<VehicleRegistry>();
    DeskVehicles desk;
    VanWorld() {
        registry.activePlayerVehicle = &controller;
        controller.maxSpeed = 90;
    }
    void drive(double seconds) {
        for (int i = 0; i < static_cast<int>(seconds * 50 + 0.5); ++i) desk.step(0.02);
    }
};

TEST(DeskVehiclesTest, TheVanGathersSpeedAheadAndStopsWhenBraked) {
    VanWorld w;
    w.van.setRotation(Quat::axisAngle({0, 1, 0}, 90));  // facing +x
    w.controller.throttle = 1;
    w.drive(2);
    EXPECT_NEAR(w.desk.speedOf(&w.controller), 10, 0.3);
    EXPECT_NEAR(w.van.position().x, 10, 0.5);
    EXPECT_NEAR(w.van.position().z, 0, 1e-3);
    w.drive(30);
    EXPECT_NEAR(w.desk.speedOf(&w.controller), 25, 0.6);  // its top speed, 90 km/h
    w.controller.throttle = 0;
    w.controller.brake = 1;
    w.drive(2);
    EXPECT_EQ(w.desk.speedOf(&w.controller), 0);
}

TEST(DeskVehiclesTest, TheGameHoldsTheVanByRaisingItsDrag) {
    VanWorld w;
    w.controller.throttle = 1;
    w.drive(3);
    const float free = w.desk.speedOf(&w.controller);
    w.body.drag = 4;  // held at a stop
    w.drive(3);
    EXPECT_LT(w.desk.speedOf(&w.controller), 1.5f);
    EXPECT_GT(free, 12);
}

TEST(DeskVehiclesTest, SteeringTurnsAMovingVanOnlyAndTheFollowCameraStaysBehindIt) {
    VanWorld w;
    w.controller.steering = 1;
    w.drive(1);
    EXPECT_EQ(w.van.rotation(), Quat{});  // standing still: no turn
    w.controller.throttle = 1;
    w.drive(3);
    const Vec3 ahead = w.van.rotation().rotate({0, 0, 1});
    EXPECT_GT(ahead.x, 0.3f);  // turned right

    auto& cameraObject = w.world.object("FollowCamera");
    auto& camera = cameraObject.add<VehicleCamera>();
    camera.target = &w.controller;
    camera.distance = 10;
    camera.height = 3;
    w.world.frame();  // the engine places it after the late update, at once when first shown
    const Vec3 back = w.van.position() - cameraObject.position();
    EXPECT_NEAR(back.y, -3, 1e-3);
    EXPECT_NEAR(std::sqrt(back.x * back.x + back.z * back.z), 10, 1e-3);
    EXPECT_GT(dot(Vec3{back.x, 0, back.z}, ahead), 9.0f);  // behind, not beside
    const Vec3 looks = cameraObject.rotation().rotate({0, 0, 1});
    EXPECT_GT(dot(looks, ahead), 0.9f);
}

}  // namespace
}  // namespace vanride
