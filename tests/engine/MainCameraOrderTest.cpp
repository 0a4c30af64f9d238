// The scene's main camera is found among its cameras in the order of a
// depth-first walk of the scene, whatever order they were added in.
#include <gtest/gtest.h>

#include "platform/Camera.h"
#include "support/TestWorld.h"

namespace vanride {
namespace {

TEST(MainCameraOrder, TheFirstInTheSceneWinsNotTheFirstAdded) {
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
    // Moved under B after B's own camera: now it comes second.
    inA.setParent(&b);
    w.frame();
    EXPECT_EQ(Camera::mainCamera(), &later);
}

TEST(MainCameraOrder, AMarkedCameraWinsWhereverItIs) {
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
    // A parent's camera comes before its children's.
    Camera& parents = last.add<Camera>();
    parents.main = true;
    w.frame();
    EXPECT_EQ(Camera::mainCamera(), &parents);
    parents.main = false;
    marked.setEnabled(false);
    w.frame();
    EXPECT_EQ(Camera::mainCamera(), &plain);
}

}  // namespace
}  // namespace vanride
