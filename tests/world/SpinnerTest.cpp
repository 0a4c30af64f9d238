/*
 * Checks components that set an object's rotation: a spin about the object's own axis, a spin
 * about the world's vertical, and a sprite that copies the main camera's rotation. Each test
 * builds its own world, lets game time run and compares world rotations through one helper that
 * ignores a quaternion's sign. Tilted objects and parents are used so that mixing up local and
 * world space would give a different result.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/Camera.h"
#include "platform/Math.h"
#include "support/TestWorld.h"
#include "world/BillBoard.h"
#include "world/GlobalSmoothRotation.h"
#include "world/Rotationobj.h"

namespace vanride {
namespace {

using test::TestWorld;

// Warnings and errors logged so far.
std::size_t complaints(TestWorld& w) {
    std::size_t n = 0;
    for (const auto& line : w.log().lines()) n += line.level != LogLevel::Info;
    return n;
}

// Two rotations are the same when they turn every direction alike.
void expectSameRotation(Quat actual, Quat expected) {
    // For unit quaternions the dot product is the cosine of half the angle between them. A
    // quaternion and its negative are the same rotation, hence the absolute value. The tolerance
    // of 1e-4 lets through a difference of about 1.6 degrees.
    const float d = std::fabs(actual.w * expected.w + actual.x * expected.x + actual.y * expected.y +
                              actual.z * expected.z);
    EXPECT_NEAR(d, 1.0f, 1e-4f) << "got (" << actual.w << ", " << actual.x << ", " << actual.y << ", "
                                << actual.z << ") want (" << expected.w << ", " << expected.x << ", "
                                << expected.y << ", " << expected.z << ")";
}

TEST(RotationobjTest, QuarterTurnASecondAboutItsOwnAxis) {
    struct Case {
        Rotationobj::Axis axis;
        Vec3 local;
    };
    const std::vector<Case> cases{
        {Rotationobj::Axis::X, {1, 0, 0}}, {Rotationobj::Axis::Y, {0, 1, 0}}, {Rotationobj::Axis::Z, {0, 0, 1}}};
    for (const auto& c : cases) {
        TestWorld w;
        SceneObject& o = w.object("Windmill");
        const Quat tilted = Quat::euler(30, 20, 10);  // its own axes are not the world's
        o.setLocalRotation(tilted);
        auto& spin = o.add<Rotationobj>();
        spin.axis = c.axis;
        spin.speed = 90;
        w.runFor(1);
        // The turn stands on the right of `tilted`, so it is about the object's own axis; on the
        // left it would be about the world's.
        expectSameRotation(o.rotation(), tilted * Quat::axisAngle(c.local, 90));
        // One second and three more at 90 degrees a second make 360, which may leave the
        // quaternion negated but the rotation the same.
        w.runFor(3);  // a whole turn after four seconds
        expectSameRotation(o.rotation(), tilted);
    }
}

TEST(RotationobjTest, AxisYAtNinetyTurnsItsForwardAQuarter) {
    TestWorld w;
    SceneObject& o = w.object("Sign");
    auto& spin = o.add<Rotationobj>();
    spin.axis = Rotationobj::Axis::Y;
    spin.speed = 90;
    w.runFor(1);
    // Checks the direction of the turn on a plain vector, without building an expected quaternion:
    // a positive quarter turn about Y takes +Z to +X.
    const Vec3 forward = o.rotation().rotate({0, 0, 1});
    EXPECT_NEAR(forward.x, 1, 1e-3f);
    EXPECT_NEAR(forward.y, 0, 1e-3f);
    EXPECT_NEAR(forward.z, 0, 1e-3f);
}

TEST(RotationobjTest, AnAxisOutsideTheEnumerationWarnsOnceAndKeepsStill) {
    TestWorld w;
    SceneObject& o = w.object("Prop");
    auto& spin = o.add<Rotationobj>();
    spin.axis = static_cast<Rotationobj::Axis>(7);
    spin.speed = 90;
    // Two seconds at 90 would be half a turn on a valid axis, and the warning must not repeat with
    // each frame.
    w.runFor(2);
    expectSameRotation(o.rotation(), Quat::identity());
    EXPECT_EQ(w.log().containing("axis 7").size(), 1u);
}

TEST(GlobalSmoothRotationTest, TurnsTenDegreesASecondAboutTheWorldsVertical) {
    TestWorld w;
    SceneObject& parent = w.object("Stand");
    parent.setLocalRotation(Quat::euler(0, 0, 40));  // a tilted parent: local up is not world up
    SceneObject& o = w.object("Coin", &parent);
    o.setLocalRotation(Quat::euler(90, 0, 0));
    const Quat before = o.rotation();
    o.add<GlobalSmoothRotation>();
    w.runFor(9);
    // Nine seconds at ten degrees make 90. Here the turn stands on the left, about the world's
    // axis, so neither the parent's tilt nor the object's own changes it.
    expectSameRotation(o.rotation(), Quat::axisAngle({0, 1, 0}, 90) * before);
}

TEST(BillBoardTest, FacesTheWayTheMainCameraLooks) {
    TestWorld w;
    SceneObject& other = w.object("OtherCamera");
    other.add<Camera>();
    other.setLocalRotation(Quat::euler(0, 45, 0));
    SceneObject& cam = w.object("Lens");
    // The other camera was added first, so the sprite can only match this one if the `main` flag
    // decides.
    cam.add<Camera>().main = true;
    cam.setLocalRotation(Quat::euler(15, 120, 0));
    SceneObject& parent = w.object("Tree");
    // With a turned parent, copying the camera's rotation into the local rotation would miss; the
    // world rotation has to match.
    parent.setLocalRotation(Quat::euler(0, -30, 5));
    SceneObject& sign = w.object("Sprite", &parent);
    sign.add<BillBoard>();
    w.frame();
    expectSameRotation(sign.rotation(), cam.rotation());

    // The camera turns: the sign follows on the next frame.
    cam.setLocalRotation(Quat::euler(0, -60, 0));
    w.frame();
    expectSameRotation(sign.rotation(), cam.rotation());

    // With the main camera hidden the one camera left is the main one.
    cam.setActive(false);
    w.frame();
    expectSameRotation(sign.rotation(), other.rotation());
}

TEST(BillBoardTest, WithoutACameraKeepsItsRotation) {
    TestWorld w;
    // The camera is flagged as main but its object starts inactive, so it does not count and there
    // is no main camera at all.
    SceneObject& off = w.object("Lens", nullptr, false);
    off.add<Camera>().main = true;
    SceneObject& sign = w.object("Sprite");
    const Quat start = Quat::euler(0, 33, 0);
    sign.setLocalRotation(start);
    sign.add<BillBoard>();
    w.runFor(0.5);
    EXPECT_EQ(Camera::mainCamera(), nullptr);
    expectSameRotation(sign.rotation(), start);
    EXPECT_EQ(complaints(w), 0u);
}

}  // namespace
}  // namespace vanride
