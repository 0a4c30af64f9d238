// The vans without physics: the kinematic model the window drives with
// `--physics none`.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/Engine.h"
#include "physics/KinematicVans.h"
#include "platform/RigidBody.h"
#include "platform/VehicleCamera.h"
#include "platform/VehicleController.h"
#include "platform/VehicleRegistry.h"
#include "support/TestWorld.h"

namespace vanride {
namespace {

struct VanWorld {
    test::TestWorld world;
    SceneObject& van = world.object("Van");
    VehicleController& controller = van.add<VehicleController>();
    RigidBody& body = van.add<RigidBody>();
    VehicleRegistry& registry = world.object("Registry").add<VehicleRegistry>();
    KinematicVans vans;
    VanWorld() {
        registry.activePlayerVehicle = &controller;
        controller.maxSpeed = 90;
    }
    void drive(double seconds) {
        for (int i = 0; i < static_cast<int>(seconds * 50 + 0.5); ++i) vans.step(0.02);
    }
};

TEST(KinematicVansTest, TheVanGathersSpeedAheadAndStopsWhenBraked) {
    VanWorld w;
    w.van.setRotation(Quat::axisAngle({0, 1, 0}, 90));  // facing +x
    w.controller.throttle = 1;
    w.drive(2);
    EXPECT_NEAR(w.vans.speedOf(&w.controller), 10, 0.3);
    EXPECT_NEAR(w.van.position().x, 10, 0.5);
    EXPECT_NEAR(w.van.position().z, 0, 1e-3);
    w.drive(30);
    EXPECT_NEAR(w.vans.speedOf(&w.controller), 25, 0.6);  // its top speed, 90 km/h
    w.controller.throttle = 0;
    w.controller.brake = 1;
    w.drive(2);
    EXPECT_EQ(w.vans.speedOf(&w.controller), 0);
}

TEST(KinematicVansTest, TheGameHoldsTheVanByRaisingItsDrag) {
    VanWorld w;
    w.controller.throttle = 1;
    w.drive(3);
    const float free = w.vans.speedOf(&w.controller);
    w.body.drag = 4;  // held at a stop
    w.drive(3);
    EXPECT_LT(w.vans.speedOf(&w.controller), 1.5f);
    EXPECT_GT(free, 12);
}

TEST(KinematicVansTest, SteeringTurnsAMovingVanOnlyAndTheFollowCameraStaysBehindIt) {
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

// Attached to the engine, it moves the van at the engine's fixed steps and
// nothing else moves it.
TEST(KinematicVansTest, AnAttachedModelStepsAtTheEnginesFixedSteps) {
    VanWorld w;
    KinematicVans attached(w.world.engine());
    w.controller.throttle = 1;
    for (int i = 0; i < 120; ++i) w.world.frame();  // 2 s of 1/60 s frames, 100 fixed steps
    EXPECT_NEAR(attached.speedOf(&w.controller), 10, 0.3);
    EXPECT_NEAR(w.van.position().z, 10, 0.5);
    EXPECT_NEAR(w.body.velocity.z, 10, 0.3);
    EXPECT_EQ(w.vans.speedOf(&w.controller), 0);  // the detached one never stepped
}

TEST(KinematicVansTest, AVanThatIsHiddenOrDisabledStaysPut) {
    VanWorld w;
    w.controller.throttle = 1;
    w.controller.setEnabled(false);
    w.drive(1);
    EXPECT_EQ(w.van.position(), (Vec3{}));
    w.controller.setEnabled(true);
    w.van.setActive(false);
    w.drive(1);
    EXPECT_EQ(w.van.position(), (Vec3{}));
    EXPECT_EQ(w.vans.speedOf(&w.controller), 0);
}

}  // namespace
}  // namespace vanride
