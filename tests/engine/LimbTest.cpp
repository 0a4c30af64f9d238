// Limbs that swing while their figure walks and come to rest at its stop,
// and van wheels that roll with the van and steer with its steering.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/content/ClassRegistry.h"
#include "engine/content/SceneLoader.h"
#include "engine/scene/BuiltinComponents.h"
#include "engine/scene/Scene.h"
#include "platform/LimbSwing.h"
#include "platform/PathFollower.h"
#include "platform/VehicleController.h"
#include "platform/VehicleWheel.h"
#include "support/TestWorld.h"

namespace vanride {
namespace {

using test::TestWorld;

constexpr float kDegrees = 57.2957795f;

// The limb's turn away from where it rests, about its local x, in degrees
// (signed: forward is positive).
float swingOf(const SceneObject& limb) {
    const Vec3 down = limb.localRotation().rotate({0, -1, 0});
    return std::atan2(-down.z, -down.y) * kDegrees;
}

TEST(Limbs, LegsSwingInOppositeStepsWhileTheFigureWalksAndRestAtItsStop) {
    TestWorld w;
    SceneObject& figure = w.object("Figure");
    auto& path = figure.add<PathFollower>();
    path.path = {{0, 0, 6}};
    path.speed = 1.5f;
    SceneObject& left = w.object("LegL", &figure);
    SceneObject& right = w.object("LegR", &figure);
    auto& l = left.add<LimbSwing>();
    l.swing = 30;
    l.stride = 1.5f;
    auto& r = right.add<LimbSwing>();
    r.swing = 30;
    r.stride = 1.5f;
    r.phase = 180;
    w.frame();
    EXPECT_FLOAT_EQ(swingOf(left), 0) << "standing, before the walk";
    path.start();
    float most = 0;
    int opposite = 0, frames = 0;
    while (path.walking() && w.time() < 10) {
        w.frame();
        most = std::max(most, std::fabs(swingOf(left)));
        if (std::fabs(swingOf(left)) > 5) {
            ++frames;
            if (swingOf(left) * swingOf(right) < 0) ++opposite;
        }
    }
    EXPECT_TRUE(path.arrived());
    EXPECT_GT(most, 25) << "a full stride swings near its 30 degrees";
    EXPECT_LE(most, 30.01f);
    EXPECT_GT(frames, 30);
    EXPECT_EQ(opposite, frames) << "one leg forward while the other is back";
    // Over 6 m at 1.5 m a cycle the walk went through four cycles.
    const float c = l.cycleDegrees();
    EXPECT_LT(std::min(c, 360.0f - c), 3.0f) << c;
    w.runFor(0.5);
    EXPECT_FLOAT_EQ(l.weight(), 0);
    EXPECT_NEAR(swingOf(left), 0, 1e-3f) << "idle at the stop";
    EXPECT_NEAR(swingOf(right), 0, 1e-3f);
}

TEST(Limbs, WheelsRollByTheDistanceOverTheRadiusAndOnlyTheFrontOnesSteer) {
    TestWorld w;
    SceneObject& van = w.object("Van");
    auto& controller = van.add<VehicleController>();
    SceneObject& body = w.object("Body", &van);
    SceneObject& front = w.object("WheelFL", &body);
    SceneObject& back = w.object("WheelRL", &body);
    front.setLocalRotation(Quat::euler(0, 0, 90));
    back.setLocalRotation(Quat::euler(0, 0, 90));
    auto& f = front.add<VehicleWheel>();
    f.radius = 0.4f;
    f.steers = true;
    auto& b = back.add<VehicleWheel>();
    b.radius = 0.4f;
    w.frame();
    // Forward along its nose, 0.1 m a frame for 10 frames: 1 m, 2.5 radians.
    van.setRotation(Quat::euler(0, 90, 0));
    controller.steering = 0.5f;
    for (int i = 0; i < 10; ++i) {
        van.setPosition(van.position() + van.rotation().rotate({0, 0, 0.1f}));
        w.frame();
    }
    EXPECT_NEAR(b.spinDegrees(), 1.0f / 0.4f * kDegrees, 0.5f);
    EXPECT_NEAR(f.steerDegrees(), 0.5f * 31.5f, 1e-3f);
    EXPECT_FLOAT_EQ(b.steerDegrees(), 0);
    // The axle (the cylinder's y, laid across the van to -x) stays across
    // the van; the steered one is turned by half the lock.
    const Vec3 axle = front.localRotation().rotate({0, 1, 0});
    EXPECT_NEAR(std::atan2(axle.z, -axle.x) * kDegrees, 0.5f * 31.5f, 0.5f);
    const Vec3 rear = back.localRotation().rotate({0, 1, 0});
    EXPECT_NEAR(std::fabs(rear.x), 1, 1e-3f);
    // Backing up rolls it back.
    for (int i = 0; i < 10; ++i) {
        van.setPosition(van.position() - van.rotation().rotate({0, 0, 0.1f}));
        w.frame();
    }
    EXPECT_NEAR(std::fmod(b.spinDegrees() + 360.0f, 360.0f), 0, 0.5f);
}

// Headless nothing is drawn: the figure still walks and the van still
// drives, but limbs and wheels stay as they rest until a frame is drawn.
TEST(Limbs, ARunThatDrawsNothingLeavesLimbsAndWheelsAtRestWhileTheirCarriersMove) {
    TestWorld w;
    w.engine().setDrawsNothing(true);
    SceneObject& figure = w.object("Figure");
    auto& path = figure.add<PathFollower>();
    path.path = {{0, 0, 30}};
    path.speed = 1.5f;
    SceneObject& leg = w.object("Leg", &figure);
    auto& l = leg.add<LimbSwing>();
    l.swing = 30;
    l.stride = 1.5f;
    SceneObject& van = w.object("Van");
    van.add<VehicleController>();
    SceneObject& wheel = w.object("Wheel", &van);
    const Quat rest = Quat::euler(0, 0, 90);
    wheel.setLocalRotation(rest);
    auto& turning = wheel.add<VehicleWheel>();
    turning.radius = 0.4f;
    w.frame();
    path.start();
    for (int i = 0; i < 60; ++i) {
        van.setPosition(van.position() + Vec3{0, 0, 0.1f});
        w.frame();
        ASSERT_EQ(swingOf(leg), 0) << "frame " << i;
        ASSERT_EQ(wheel.localRotation(), rest) << "frame " << i;
    }
    EXPECT_GT(figure.position().z, 1.0f) << "the figure walked";
    EXPECT_EQ(turning.spinDegrees(), 0);

    // Drawn again, they move with their carriers from there.
    w.engine().setDrawsNothing(false);
    float most = 0;
    for (int i = 0; i < 60; ++i) {
        van.setPosition(van.position() + Vec3{0, 0, 0.1f});
        w.frame();
        most = std::max(most, std::fabs(swingOf(leg)));
    }
    EXPECT_GT(most, 20);
    EXPECT_NE(turning.spinDegrees(), 0);
}

TEST(Limbs, ContentWantsAStrideAndARadiusAboveZero) {
    ClassRegistry registry;
    addBuiltinComponents(registry);
    Scene scene("T", 0);
    EXPECT_EQ(SceneLoader(registry).loadText(R"({"objects": [
        {"name": "Leg", "components": [{"type": "LimbSwing", "fields": {"stride": 0}}]},
        {"name": "Wheel", "components": [{"type": "VehicleWheel", "fields": {"radius": -0.4}}]}]})",
                                             "content/T.json", scene),
              (std::vector<std::string>{"content/T.json: Leg: LimbSwing.stride: must be above 0",
                                                     "content/T.json: Wheel: VehicleWheel.radius: must be above 0"}));
}

}  // namespace
}  // namespace vanride
