// The camera the scene is seen through: the one switched on last; among
// cameras switched on together, a marked one, then the first in a walk of the
// scene, whatever order they were added in.
#include <gtest/gtest.h>

#include <cmath>

#include "world/BillBoard.h"
#include "platform/Camera.h"
#include "support/TestWorld.h"

namespace vanride {
namespace {

TEST(MainCameraOrder, AmongCamerasSwitchedOnTogetherTheFirstInTheSceneWinsNotTheFirstAdded) {
    test::TestWorld w;
    SceneObject& a = w.object("A");
    SceneObject& b = w.object("B");
    SceneObject& inB = w.object("Cam", &b);
    SceneObject& inA = w.object("Cam", &w.object("Deep", &a));
    Camera& later = inB.add<Camera>();
    Camera& earlier = inA.add<Camera>();
    w.frame();
    EXPECT_EQ(Camera::mainCamera(), &earlier);
    // Hidden, it no longer counts; the next frame looks again.
    a.setActive(false);
    w.frame();
    EXPECT_EQ(Camera::mainCamera(), &later);
    a.setActive(true);
    w.frame();
    EXPECT_EQ(Camera::mainCamera(), &earlier);
    // Moved under B after B's own camera, and both switched on again
    // together: now it comes second.
    inA.setParent(&b);
    b.setActive(false);
    w.frame();
    EXPECT_EQ(Camera::mainCamera(), nullptr);
    b.setActive(true);
    w.frame();
    EXPECT_EQ(Camera::mainCamera(), &later);
    // A parent's own camera comes before its children's.
    Camera& own = b.add<Camera>();
    b.setActive(false);
    w.frame();
    b.setActive(true);
    w.frame();
    EXPECT_EQ(Camera::mainCamera(), &own);
}

TEST(MainCameraOrder, AMarkedCameraWinsAmongThoseSwitchedOnTogether) {
    test::TestWorld w;
    SceneObject& first = w.object("First");
    Camera& plain = first.add<Camera>();
    SceneObject& last = w.object("Last");
    SceneObject& child = w.object("Child", &last);
    Camera& disabled = child.add<Camera>();
    disabled.main = true;
    disabled.setEnabled(false);
    Camera& marked = child.add<Camera>();
    marked.main = true;
    w.frame();
    EXPECT_EQ(Camera::mainCamera(), &marked);
    // Switched off and on with an unmarked camera before it in the walk.
    last.setActive(false);
    first.setActive(false);
    w.frame();
    last.setActive(true);
    first.setActive(true);
    w.frame();
    EXPECT_EQ(Camera::mainCamera(), &marked);
    marked.setEnabled(false);
    w.frame();
    EXPECT_EQ(Camera::mainCamera(), &plain);
}

TEST(MainCameraOrder, ACameraSwitchedOnLaterWinsOverAnAlwaysOnOneAndBillboardsFaceIt) {
    // A level's spare camera that is never hidden, its follow camera, and a
    // stop's camera that a stop shows while the follow camera is hidden.
    test::TestWorld w;
    SceneObject& spare = w.object("Spare");
    spare.add<Camera>();
    spare.setRotation(Quat::euler(0, 90, 0));
    SceneObject& follow = w.object("Follow");
    Camera& followCam = follow.add<Camera>();
    followCam.main = true;
    SceneObject& stop = w.object("Stop");
    Camera& stopCam = stop.add<Camera>();
    stop.setRotation(Quat::euler(10, -135, 0));
    stop.setActive(false);
    SceneObject& sign = w.object("Sign");
    sign.add<BillBoard>();
    w.frame();
    EXPECT_EQ(Camera::mainCamera(), &followCam);

    follow.setActive(false);
    stop.setActive(true);
    w.frame();
    EXPECT_EQ(Camera::mainCamera(), &stopCam) << "the stop's camera, not the spare one that was on all along";
    w.frame();
    EXPECT_EQ(Camera::mainCamera(), &stopCam);
    const Quat face = sign.rotation(), cam = stop.rotation();
    EXPECT_NEAR(std::abs(face.w * cam.w + face.x * cam.x + face.y * cam.y + face.z * cam.z), 1.0f, 1e-4f)
        << "the billboard faces the camera the scene is seen through";

    stop.setActive(false);
    follow.setActive(true);
    w.frame();
    EXPECT_EQ(Camera::mainCamera(), &followCam) << "the follow camera again after the stop";
}

}  // namespace
}  // namespace vanride
