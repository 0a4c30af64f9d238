// The follow camera: placed by the engine after the late update, behind and
// above its van, eased on the game clock, landing at once when shown and when
// the van is placed elsewhere.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/Behaviour.h"
#include "platform/VehicleCamera.h"
#include "platform/VehicleController.h"
#include "support/TestWorld.h"

namespace vanride {
namespace {

using test::TestWorld;

void expectAt(Vec3 got, Vec3 want, float tolerance = 1e-3f) {
    EXPECT_NEAR(got.x, want.x, tolerance);
    EXPECT_NEAR(got.y, want.y, tolerance);
    EXPECT_NEAR(got.z, want.z, tolerance);
}

// Moves its object in onLateUpdate, as a script that places the van late
// in the frame would.
class LatePlacer : public Behaviour {
public:
    bool armed = false;
    Vec3 to{};
    void onLateUpdate() override {
        if (!armed) return;
        armed = false;
        object().setPosition(to);
    }
};

class FollowCamera : public ::testing::Test {
protected:
    FollowCamera() {
        van.setPosition({10, 0, 20});
        van.setRotation(Quat::axisAngle({0, 1, 0}, 90));  // facing +x
        camera.target = &controller;
        camera.distance = 8;
        camera.height = 3;
    }
    // Where the camera belongs for the van where it stands now.
    Vec3 behind() const { return van.position() + Vec3{-8, 3, 0}; }
    // The camera looks at the van (at the middle of its body).
    void expectLooksAtVan() const {
        const Vec3 looks = eye.rotation().rotate({0, 0, 1});
        Vec3 to = van.position() + Vec3{0, 1.2f, 0} - eye.position();
        to = to * (1 / to.length());
        EXPECT_GT(dot(looks, to), 0.9999f);
    }
    // The frames of `seconds` of game time, each `frame` long.
    void run(double seconds, double frame) {
        const int n = static_cast<int>(seconds / frame + 0.5);
        for (int i = 0; i < n; ++i) w.engine().frame(frame, frame);
    }

    TestWorld w;
    SceneObject& van = w.object("Van");
    VehicleController& controller = van.add<VehicleController>();
    SceneObject& eye = w.object("FollowCamera");
    VehicleCamera& camera = eye.add<VehicleCamera>();
};

TEST_F(FollowCamera, ItLandsBehindAndAboveItsVanInTheFirstFrameLookingAtIt) {
    w.frame();
    expectAt(eye.position(), behind());
    expectLooksAtVan();
}

TEST_F(FollowCamera, ItEasesAfterAMovingVanAtTheSamePaceWhateverTheFrameRate) {
    EXPECT_FLOAT_EQ(camera.smoothing, 0.2f);
    // The gap after 0.2 s of the van moving 2 m ahead: e^-1 of it is left,
    // in frames of 1/30 s, 1/60 s or 1/120 s alike.
    for (double frame : {1.0 / 30, 1.0 / 60, 1.0 / 120}) {
        SCOPED_TRACE(frame);
        van.setPosition({10, 0, 20});
        eye.setActive(false);
        eye.setActive(true);  // lands at once when shown again
        w.engine().frame(frame, frame);
        expectAt(eye.position(), behind());

        van.setPosition({12, 0, 20});
        w.engine().frame(frame, frame);
        const float gap1 = (behind() - eye.position()).length();
        EXPECT_NEAR(gap1, 2 * std::exp(-frame / 0.2), 1e-3);
        run(0.2 - frame, frame);
        EXPECT_NEAR((behind() - eye.position()).length(), 2 * std::exp(-1.0), 2e-3);
        expectLooksAtVan();
        run(2, frame);
        expectAt(eye.position(), behind(), 1e-3f);
    }
}

TEST_F(FollowCamera, ItLandsAtOnceWhenTheVanIsPlacedElsewhereOrTheTargetChanges) {
    w.frame();
    // A stop places the van 60 m on: no sweep across the level.
    auto& placer = van.add<LatePlacer>();
    w.frame();  // starts the placer
    placer.to = {70, 0, 20};
    placer.armed = true;
    w.frame();
    expectAt(eye.position(), behind());
    expectLooksAtVan();

    // Another van to follow.
    SceneObject& other = w.object("OtherVan");
    other.setPosition({-5, 0, -5});
    auto& otherController = other.add<VehicleController>();
    camera.target = &otherController;
    w.frame();
    expectAt(eye.position(), other.position() + Vec3{0, 3, -8});  // faces +z
}

TEST_F(FollowCamera, ShownAgainItLandsAtOnceAndWhileHiddenOrDisabledItStays) {
    w.frame();
    const Vec3 first = eye.position();
    eye.setActive(false);
    van.setPosition({13, 0, 20});  // 3 m: driven, not placed
    w.runFor(0.5);
    expectAt(eye.position(), first);  // hidden: left where it was

    eye.setActive(true);
    w.frame();
    expectAt(eye.position(), behind());

    camera.setEnabled(false);
    van.setPosition({15, 0, 20});
    w.runFor(0.5);
    expectAt(eye.position(), behind() - Vec3{2, 0, 0});
    camera.setEnabled(true);
    w.frame();
    expectAt(eye.position(), behind());
}

TEST_F(FollowCamera, WithoutSmoothingItFollowsRigidlyAndWithoutATargetItStays) {
    camera.smoothing = 0;
    w.frame();
    van.setPosition({12, 0, 20});
    w.frame();
    expectAt(eye.position(), behind());

    camera.target = nullptr;
    eye.setPosition({1, 2, 3});
    w.runFor(0.2);
    expectAt(eye.position(), {1, 2, 3});
}

}  // namespace
}  // namespace vanride
