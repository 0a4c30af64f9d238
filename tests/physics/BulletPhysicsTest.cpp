#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "physics/BulletPhysics.h"
#include "platform/MeshRenderer.h"
#include "platform/RigidBody.h"
#include "platform/RouteMover.h"
#include "platform/TriggerVolume.h"
#include "platform/VehicleController.h"
#include "support/TestWorld.h"

namespace vanride {
namespace {

using test::TestWorld;

// Counts what a volume hears of the van.
class Counter : public Behaviour {
public:
    int enters = 0, stays = 0, exits = 0;
    std::function<void()> onEnter;
    void onTriggerEnter(SceneObject&) override {
        ++enters;
        if (onEnter) onEnter();
    }
    void onTriggerStay(SceneObject&) override { ++stays; }
    void onTriggerExit(SceneObject&) override { ++exits; }
};

float flat(Vec3 v) { return std::sqrt(v.x * v.x + v.z * v.z); }

class Physics : public ::testing::Test {
protected:
    Physics() {
        // Built as a scene load builds it: the fields are set before it shows.
        SceneObject& road = w.object("Road", nullptr, false);
        auto& mesh = road.add<MeshRenderer>();
        mesh.mesh = "box";
        mesh.size = {20, 0.1f, 2000};
        road.setPosition({0, 0.05f, 900});
        road.setActive(true);
    }

    VehicleController& van(Vec3 at = {0, 0.5f, 0}) {
        SceneObject& o = w.object("Van");
        o.setPosition(at);
        o.add<RigidBody>().drag = 0.05f;
        auto& c = o.add<VehicleController>();
        c.maxSpeed = 50;
        c.engineTorque = 2000;
        return c;
    }

    Counter& volume(std::string name, Vec3 at, Vec3 size) {
        SceneObject& o = w.object(std::move(name));
        o.add<TriggerVolume>().size = size;
        o.setPosition(at);
        return o.add<Counter>();
    }

    // Scenery as a scene load makes it: its fields are set before it is shown.
    SceneObject& scenery(std::string name, std::string mesh, Vec3 size, Vec3 at, SceneObject* parent = nullptr) {
        SceneObject& o = w.object(std::move(name), parent, false);
        auto& m = o.add<MeshRenderer>();
        m.mesh = std::move(mesh);
        m.size = size;
        o.setPosition(at);
        o.setActive(true);
        return o;
    }

    // Full throttle until the van reaches the speed (at most 30 s).
    void speedUpTo(VehicleController& c, float kmh) {
        c.startEngine();
        c.throttle = 1;
        for (int i = 0; i < 30 * 60 && physics.speedKmh(c) < kmh; ++i) w.frame();
        ASSERT_GE(physics.speedKmh(c), kmh) << "the van never reached " << kmh << " km/h";
    }

    TestWorld w;
    BulletPhysics physics{w.engine()};
};

TEST_F(Physics, EveryVanIsAVehicleAndEveryVolumeAGhost) {
    van();
    volume("Stop", {0, 1, 30}, {6, 4, 6});
    EXPECT_EQ(physics.vehicleCount(), 1u);
    EXPECT_EQ(physics.volumeCount(), 1u);
    w.scene().find("Van")->setActive(false);
    EXPECT_EQ(physics.vehicleCount(), 0u);
}

TEST_F(Physics, AVanAtRestOnAFlatRoadStaysWithinACentimetreForTenSeconds) {
    VehicleController& c = van();
    w.runFor(2);  // the springs settle
    const Vec3 before = c.object().position();
    EXPECT_NEAR(before.y, 0.1f, 0.3f) << "the van should stand on the road";
    for (int i = 0; i < 10 * 60; ++i) {
        w.frame();
        ASSERT_LT((c.object().position() - before).length(), 0.01f) << "at frame " << i;
    }
}

TEST_F(Physics, TheThrottleDrivesTheVanForwardAndSteeringTurnsIt) {
    VehicleController& c = van();
    w.runFor(1);
    speedUpTo(c, 20);
    EXPECT_GT(c.object().position().z, 1.0f);
    EXPECT_NEAR(c.object().position().x, 0.0f, 0.05f);
    c.steering = 1;
    w.runFor(1);
    EXPECT_GT(c.object().position().x, 0.3f) << "positive steering turns right, towards +x";
}

TEST_F(Physics, AnEngineSwitchedOffHoldsTheVanUntilTheDriverGivesThrottle) {
    VehicleController& c = van();
    w.runFor(1);
    speedUpTo(c, 30);
    c.killEngine();  // what a stop or the water does
    c.object().get<RigidBody>()->drag = 4;
    w.runFor(4);
    const Vec3 held = c.object().position();
    w.runFor(2);
    EXPECT_LT((c.object().position() - held).length(), 0.02f);
    EXPECT_FALSE(c.engineRunning);
    c.object().get<RigidBody>()->drag = 0.05f;  // the controls are back
    c.throttle = 1;
    w.runFor(2);
    EXPECT_TRUE(c.engineRunning);
    EXPECT_GT(c.object().position().z - held.z, 2.0f);
}

TEST_F(Physics, TheTopSpeedIsKeptWithinFivePercentAlsoAfterASlowerZone) {
    VehicleController& c = van();
    w.runFor(1);
    c.maxSpeed = 40;
    speedUpTo(c, 39);
    w.runFor(10);
    EXPECT_NEAR(physics.speedKmh(c), 40, 2.0);
    c.maxSpeed = 20;  // a speed zone with a lower top speed
    w.runFor(6);
    EXPECT_NEAR(physics.speedKmh(c), 20, 1.0);
    EXPECT_NEAR(flat(c.object().get<RigidBody>()->velocity) * 3.6f, 20, 1.0);
}

TEST_F(Physics, DragFourStopsAVanFromFiftyInsideTheStopVolume) {
    VehicleController& c = van();
    w.runFor(1);
    c.maxSpeed = 50;
    speedUpTo(c, 50);
    const float z = c.object().position().z;
    Counter& stop = volume("Stop", {0, 1, z + 25}, {6, 4, 6});
    // What a stop does: the van is held with drag 4 and the engine goes off.
    stop.onEnter = [&] {
        c.object().get<RigidBody>()->drag = 4;
        c.killEngine();
    };
    w.runFor(8);
    EXPECT_EQ(stop.enters, 1);
    EXPECT_EQ(stop.exits, 0) << "the van rolled through the stop";
    EXPECT_LT(physics.speedKmh(c), 0.5f);
    EXPECT_LT(std::abs(c.object().position().z - (z + 25)), 3.0f);
}

TEST_F(Physics, CrossingAGhostVolumeGivesOneEnterAndOneExit) {
    VehicleController& c = van();
    w.runFor(1);
    Counter& zone = volume("SpeedZone", {0, 1, 40}, {10, 4, 4});
    speedUpTo(c, 30);
    w.runFor(8);
    ASSERT_GT(c.object().position().z, 50.0f);
    EXPECT_EQ(zone.enters, 1);
    EXPECT_EQ(zone.exits, 1);
    EXPECT_GT(zone.stays, 0);
}

// The body (a box 2 m wide, 4.8 m long) against volumes turned by 45
// degrees (squares 2 m a side, whose corners reach 1.41 m from their
// centres): beside the van a corner that reaches into its side touches, one
// short of it does not; off the van's front corner, a volume whose flat side
// reaches past the corner touches, one further out does not though its
// bounds overlap the body's.
TEST_F(Physics, TheBodyTouchesATurnedVolumeOnlyWhereTheBoxesMeet) {
    VehicleController& c = van({0, 0.5f, 0});
    w.runFor(1);
    ASSERT_LT(flat(c.object().position()), 0.01f);
    struct Case {
        const char* name;
        Vec3 at;
        bool touches;
    };
    const Case cases[] = {
        {"CornerIntoTheSide", {2.3f, 1, 0}, true},
        {"CornerShortOfTheSide", {2.55f, 1, 0}, false},
        {"SideOverTheFrontCorner", {1.5f, 1, 2.9f}, true},
        {"SideClearOfTheFrontCorner", {1.9f, 1, 3.3f}, false},
    };
    std::vector<Counter*> counters;
    for (const Case& k : cases) {
        // As a scene load makes it: its fields are set before it is shown.
        SceneObject& o = w.object(k.name, nullptr, false);
        o.add<TriggerVolume>().size = {2, 10, 2};
        o.setPosition(k.at);
        o.setRotation(Quat::axisAngle({0, 1, 0}, 45));
        counters.push_back(&o.add<Counter>());
        o.setActive(true);
    }
    w.runFixedSteps(2);
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(counters[i]->enters, cases[i].touches ? 1 : 0) << cases[i].name;
}

TEST_F(Physics, APlacedVanHasNoVelocityAfterThePlacement) {
    VehicleController& c = van();
    w.runFor(1);
    speedUpTo(c, 40);
    c.killEngine();
    // A stop places the van exactly at its point, turned.
    c.object().setPosition({5, 0.5f, 300});
    c.object().setRotation(Quat::axisAngle({0, 1, 0}, 90));
    w.runFixedSteps(1);
    EXPECT_LT(flat(c.object().get<RigidBody>()->velocity), 0.05f);
    EXPECT_LT(flat(c.object().position() - Vec3{5, 0, 300}), 0.05f);
    w.runFor(3);
    EXPECT_LT(flat(c.object().position() - Vec3{5, 0, 300}), 0.05f) << "a stale impulse moved the placed van";
}

TEST_F(Physics, PausedDragSixHoldsAVanThatWasRolling) {
    VehicleController& c = van();
    w.runFor(1);
    speedUpTo(c, 30);
    c.throttle = 0;
    c.object().get<RigidBody>()->drag = 6;
    w.runFor(4);
    EXPECT_LT(physics.speedKmh(c), 0.5f);
    const Vec3 held = c.object().position();
    w.runFor(5);
    EXPECT_LT((c.object().position() - held).length(), 0.02f);
}

TEST_F(Physics, AWallStopsTheVanButASignUnderAVolumeIsDrivenThrough) {
    // A checkpoint's sign stands across the road at 30 m, a house wall at 80 m.
    volume("Checkpoint", {0, 1, 30}, {10, 4, 4});
    scenery("Sign", "box", {8, 3, 0.3f}, {0, 1.6f, 30}, w.scene().find("Checkpoint"));
    scenery("House", "box", {20, 6, 1}, {0, 3.1f, 80});
    scenery("Post", "cylinder", {0.4f, 3, 0.4f}, {6, 1.6f, 20});  // beside the lane: never touched

    VehicleController& c = van();
    w.runFor(1);
    speedUpTo(c, 30);
    w.runFor(15);
    const float front = c.object().position().z + 2.4f;  // the chassis' front
    EXPECT_GT(front, 70.0f) << "the sign should not have stopped the van";
    EXPECT_LT(front, 79.6f) << "the van went through the wall";
    EXPECT_LT(physics.speedKmh(c), 5.0f);
    EXPECT_NEAR(c.object().position().x, 0.0f, 0.5f);
}

// A car on its route with a kinematic body, as the levels' traffic has: the
// body, cabin and wheels below it are solid, the route moves it.
SceneObject& car(TestWorld& w, Vec3 at, std::vector<Vec3> route, float speed, bool solid) {
    SceneObject& o = w.object("Car", nullptr, false);
    o.setPosition(at);
    if (solid) o.add<RigidBody>().kinematic = true;
    auto& r = o.add<RouteMover>();
    r.route = std::move(route);
    r.speed = speed;
    r.gap = 8;
    r.setEnabled(true);
    struct Piece {
        const char* name;
        const char* mesh;
        Vec3 size, at;
    };
    for (const Piece& p : {Piece{"Body", "box", {1.8f, 0.9f, 4.2f}, {0, 0.75f, 0}},
                           Piece{"Cabin", "box", {1.6f, 0.62f, 2.1f}, {0, 1.5f, -0.2f}},
                           Piece{"Wheel", "cylinder", {0.62f, 0.24f, 0.62f}, {0.9f, 0.31f, 1.35f}}}) {
        SceneObject& piece = w.object(p.name, &o, false);
        auto& m = piece.add<MeshRenderer>();
        m.mesh = p.mesh;
        m.size = p.size;
        piece.setLocalPosition(p.at);
        piece.setActive(true);
    }
    o.setActive(true);
    return o;
}

TEST_F(Physics, AVanThatRunsIntoACarOnItsRouteIsStoppedByItAndTheCarStaysOnItsWay) {
    // A car standing at 60 m in the van's lane (it waits for the van ahead of it).
    for (const bool solid : {true, false}) {
        SCOPED_TRACE(solid ? "solid" : "not solid");
        TestWorld fresh;
        BulletPhysics bullet{fresh.engine()};
        SceneObject& road = fresh.object("Road", nullptr, false);
        auto& mesh = road.add<MeshRenderer>();
        mesh.mesh = "box";
        mesh.size = {20, 0.1f, 2000};
        road.setPosition({0, 0.05f, 900});
        road.setActive(true);
        SceneObject& c = car(fresh, {0, 0.1f, 60}, {{0, 0.1f, -300}}, 10, solid);
        SceneObject& v = fresh.object("Van");
        v.setPosition({0, 0.5f, 0});
        v.add<RigidBody>().drag = 0.05f;
        auto& van = v.add<VehicleController>();
        van.maxSpeed = 50;
        van.engineTorque = 2000;
        fresh.runFor(1);
        EXPECT_EQ(bullet.kinematicCount(), solid ? 1u : 0u);
        van.startEngine();
        van.throttle = 1;
        fresh.runFor(10);
        const float carWas = c.position().z;
        fresh.runFor(2);
        const float carZ = c.position().z;
        const float front = v.position().z + 2.4f;
        if (solid) {
            EXPECT_LT(front, carZ - 2.1f + 0.2f) << "the van went into the car";
            EXPECT_GT(front, carZ - 6.0f) << "the van never reached the car";
            EXPECT_LT(std::abs(bullet.speedKmh(van)), 5.0f) << "the car did not stop the van";
            // The car waits for the van in its lane and is not pushed.
            EXPECT_EQ(carZ, carWas);
            EXPECT_NEAR(c.position().x, 0, 1e-4f);
        } else {
            EXPECT_GT(front, carZ) << "the van should have passed through a car that is not solid";
        }
    }
}

TEST_F(Physics, ACarMovedOnItsRouteCarriesItsBodyWithItAndOneHiddenIsNoLongerSolid) {
    // A car crossing the road ahead at 40 m from left to right, then hidden.
    SceneObject& c = car(w, {-30, 0.1f, 40}, {{30, 0.1f, 40}}, 6, true);
    VehicleController& v = van();
    w.runFor(1);
    EXPECT_EQ(physics.kinematicCount(), 1u);
    w.runFor(4);
    EXPECT_GT(c.position().x, -10);
    c.setActive(false);
    EXPECT_EQ(physics.kinematicCount(), 0u);
    speedUpTo(v, 30);
    w.runFor(4);
    EXPECT_GT(v.object().position().z, 60) << "a hidden car still stopped the van";
}

// A car far from the van is left out of Bullet's step until the van is
// near: one that comes at a van standing across its lane from 60 m away,
// not stopping for it, still shoves the van aside as it arrives.
TEST_F(Physics, ACarComingFromFarAwayShovesAVanStandingInItsWay) {
    SceneObject& c = car(w, {0, 0.1f, 60}, {{0, 0.1f, -300}}, 8, true);
    c.get<RouteMover>()->gap = 0;  // it does not wait for what stands in its lane
    VehicleController& v = van({0, 0.5f, 0});
    v.object().setRotation(Quat::axisAngle({0, 1, 0}, 90));  // across the lane
    w.runFor(1);
    const Vec3 stood = v.object().position();
    EXPECT_LT(flat(v.object().position() - stood), 0.05f);
    w.runFor(9);  // the car reaches the van after some 7 s
    EXPECT_LT(c.position().z, -5.0f) << "the car did not get past the van";
    EXPECT_GT(std::abs(v.object().position().x) + std::abs(v.object().position().z), 2.0f)
        << "the car passed through the van";
}

// The van's body, well above the ground on its springs, is not tested
// against it, but one that comes down onto it lands there: a van dropped on
// its roof beside the road comes to rest on the ground.
TEST_F(Physics, AVanDroppedOnItsRoofLandsOnTheGround) {
    VehicleController& c = van({40, 4, 0});
    c.object().setRotation(Quat::axisAngle({0, 0, 1}, 180));
    w.runFor(4);
    // Upside down the roof lies 1.6 m below the van's origin.
    EXPECT_NEAR(c.object().position().y, 1.6f, 0.15f) << "the van fell through the ground or hangs above it";
    EXPECT_LT(flat(c.object().get<RigidBody>()->velocity), 0.1f);
}

// What lies across the lane at 30 m: the wheels ride over what is thin and
// flat (a kerb, a raised crossing), whatever stands higher stops the body,
// also a wall thinner than a kerb is high.
class AcrossTheLane : public Physics, public ::testing::WithParamInterface<std::tuple<const char*, Vec3, bool>> {};

TEST_P(AcrossTheLane, TheWheelsRideOverFlatPiecesAndTheBodyStopsAtTheRest) {
    const auto& [what, size, passes] = GetParam();
    SCOPED_TRACE(what);
    scenery(what, "box", size, {0, 0.1f + size.y / 2, 30});
    VehicleController& c = van();
    w.runFor(1);
    const float rest = c.object().position().y;
    speedUpTo(c, 15);
    float highest = rest;
    for (int i = 0; i < 12 * 60; ++i) {
        w.frame();
        highest = std::max(highest, c.object().position().y);
    }
    if (passes) {
        EXPECT_GT(c.object().position().z, 40.0f) << "the van did not get over it";
        EXPECT_GT(highest, rest + size.y * 0.1f) << "the wheels did not ride on it";
    } else {
        EXPECT_LT(c.object().position().z + 2.4f, 30.0f - size.z / 2 + 0.3f) << "the van went through it";
    }
}

INSTANTIATE_TEST_SUITE_P(Pieces, AcrossTheLane,
                         ::testing::Values(std::make_tuple("kerb", Vec3{20, 0.15f, 0.6f}, true),
                                           std::make_tuple("crossing", Vec3{20, 0.12f, 6}, true),
                                           std::make_tuple("block", Vec3{20, 0.8f, 2}, false),
                                           std::make_tuple("thin wall", Vec3{20, 2, 0.2f}, false)));

TEST_F(Physics, SceneryHiddenLetsTheVanOnAndSceneryShownStopsItAgain) {
    SceneObject& gate = scenery("Gate", "box", {20, 4, 0.5f}, {0, 2.1f, 40});
    scenery("Wall", "box", {20, 4, 0.5f}, {0, 2.1f, 120});
    VehicleController& c = van();
    w.runFor(1);
    speedUpTo(c, 20);
    w.runFor(10);
    ASSERT_LT(c.object().position().z, 40.0f) << "the gate should have stopped the van";

    gate.setActive(false);
    w.runFor(12);
    const float atWall = c.object().position().z + 2.4f;
    EXPECT_GT(atWall, 110.0f) << "the hidden gate still held the van";
    EXPECT_LT(atWall, 119.8f) << "the van went through the wall";

    // Shown again behind the van: it stands where it stood, solid again.
    c.throttle = -1;
    w.runFor(12);
    gate.setActive(true);
    w.runFor(12);
    EXPECT_GT(c.object().position().z, 40.0f) << "the van reversed through the gate shown again";
}

// The wheels keep what they found of the scenery from step to step while
// the van stands: a piece shown or hidden under a standing van is felt at
// once, as is a slab that grows in place (the same object, the scenery
// rebuilt around it).
TEST_F(Physics, AStandingVansWheelsFeelSceneryShownAndHiddenUnderIt) {
    VehicleController& c = van();
    w.runFor(2);
    const float onRoad = c.object().position().y;

    // A slab a little thinner than a kerb, under all four wheels.
    SceneObject& slab = scenery("Slab", "box", {6, 0.3f, 8}, {0, 0.25f, 0});
    w.runFor(2);
    const float onSlab = c.object().position().y;
    EXPECT_NEAR(onSlab, onRoad + 0.3f, 0.05f) << "the wheels did not find the slab shown under them";

    slab.setActive(false);
    w.runFor(2);
    EXPECT_NEAR(c.object().position().y, onRoad, 0.05f) << "the wheels still stood on the hidden slab";

    slab.setActive(true);
    w.runFor(2);
    EXPECT_NEAR(c.object().position().y, onSlab, 0.05f) << "the slab shown again was not felt";

    // Another piece shown elsewhere rebuilds the scenery; the slab is still felt.
    scenery("Kerb", "box", {20, 0.15f, 0.6f}, {0, 0.175f, 60});
    w.runFor(1);
    EXPECT_NEAR(c.object().position().y, onSlab, 0.05f) << "a rebuild lost the slab under the wheels";
}

TEST_F(Physics, AnInterpolatingVanGlidesBetweenStepsAndIsStillPlacedExactly) {
    // 60 frames a second over 50 steps a second: without interpolation one
    // frame in six shows no movement at all.
    VehicleController& c = van();
    w.runFor(1);
    speedUpTo(c, 36);
    auto advances = [&] {
        std::vector<float> d;
        float last = c.object().position().z;
        for (int i = 0; i < 60; ++i) {
            w.frame();
            d.push_back(c.object().position().z - last);
            last = c.object().position().z;
        }
        return d;
    };
    const auto stepped = advances();
    EXPECT_LT(*std::min_element(stepped.begin(), stepped.end()), 0.01f) << "expected frames without a step";
    c.object().get<RigidBody>()->interpolation = Interpolation::Interpolate;
    w.frame();
    const auto smooth = advances();
    const float mean = (smooth.back() + smooth.front()) / 2;
    for (float d : smooth) EXPECT_NEAR(d, mean, 0.25f * mean);

    // A stop places the van while it is shown between two steps.
    c.killEngine();
    c.object().setPosition({5, 0.5f, 300});
    c.object().setRotation(Quat::axisAngle({0, 1, 0}, 90));
    w.runFor(3);
    EXPECT_LT(flat(c.object().position() - Vec3{5, 0, 300}), 0.05f);
    EXPECT_LT(flat(c.object().get<RigidBody>()->velocity), 0.05f);
}

}  // namespace
}  // namespace vanride
