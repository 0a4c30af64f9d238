// The engine's movers: passenger figures walking their paths and animals
// running their routes, on the headless clock's fixed steps.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/content/ClassRegistry.h"
#include "engine/content/SceneLoader.h"
#include "engine/scene/BuiltinComponents.h"
#include "engine/scene/Scene.h"
#include "platform/Animator.h"
#include "platform/Material.h"
#include "platform/MeshRenderer.h"
#include "platform/Behaviour.h"
#include "platform/PathFollower.h"
#include "platform/RigidBody.h"
#include "platform/RouteMover.h"
#include "platform/TrafficLight.h"
#include "platform/VehicleController.h"
#include "platform/TriggerVolume.h"
#include "support/TestWorld.h"

namespace vanride {
namespace {

using test::TestWorld;

constexpr double kStep = 1.0 / 50;   // the engine's fixed step
constexpr double kFrame = 1.0 / 60;  // a headless frame

void expectAt(Vec3 got, Vec3 want, float tolerance = 1e-3f) {
    EXPECT_NEAR(got.x, want.x, tolerance);
    EXPECT_NEAR(got.y, want.y, tolerance);
    EXPECT_NEAR(got.z, want.z, tolerance);
}

// Where the object's nose (+z) points, flat.
Vec3 heading(const SceneObject& o) { return o.rotation().rotate({0, 0, 1}); }

// Runs frames until `done` holds and returns the game time it first held at
// (or -1 after `limit` seconds).
double timeWhen(TestWorld& w, const std::function<bool()>& done, double limit) {
    const double end = w.time() + limit;
    while (w.time() < end) {
        if (done()) return w.time();
        w.frame();
    }
    return done() ? w.time() : -1;
}

// The movers' lists take each component by its kind, a kind's own kinds
// too, in the order added, however many of one type come and whatever
// else comes between.
struct Guide : PathFollower {};
struct Onlooker : Behaviour {};

TEST(MoverLists, EachComponentJoinsTheListOfItsKindInTheOrderAdded) {
    TestWorld w;
    std::vector<PathFollower*> followers;
    std::vector<RouteMover*> routes;
    std::vector<TrafficLight*> lights;
    for (int i = 0; i < 3; ++i) {
        SceneObject& o = w.object("O" + std::to_string(i));
        o.add<Onlooker>();
        followers.push_back(&o.add<PathFollower>());
        o.add<MeshRenderer>();
        followers.push_back(&o.add<Guide>());
        routes.push_back(&o.add<RouteMover>());
        lights.push_back(&o.add<TrafficLight>());
    }
    EXPECT_EQ(w.scene().movers().followers(), followers);
    EXPECT_EQ(w.scene().movers().routes(), routes);
    EXPECT_EQ(w.scene().movers().lights(), lights);
}

class Walkers : public ::testing::Test {
protected:
    // A figure standing at `at` with a path; not started.
    PathFollower& figure(Vec3 at, std::vector<Vec3> path, float speed, SceneObject* parent = nullptr) {
        SceneObject& o = w.object("Figure" + std::to_string(++figures_), parent);
        o.setPosition(at);
        auto& f = o.add<PathFollower>();
        f.path = std::move(path);
        f.speed = speed;
        return f;
    }
    TestWorld w;
    int figures_ = 0;
};

TEST_F(Walkers, AFigureReachesTheEndOfItsPathAtTheTimeItsLengthAndSpeedGive) {
    // Under a group that stands elsewhere: the path is in world space.
    SceneObject& group = w.object("Group");
    group.setPosition({100, 0, 0});
    // 5 m, then 6 m: 11 m at 2 m/s is 5.5 s.
    PathFollower& f = figure({0, 0, 0}, {{3, 0, 4}, {3, 0, 10}}, 2, &group);
    SceneObject& o = f.object();
    w.frame();
    expectAt(o.position(), {0, 0, 0});  // not started: it stands

    const double from = w.time();
    const std::uint64_t startStep = w.scene().triggers().stepCount();
    f.start();
    EXPECT_TRUE(f.walking());
    EXPECT_FALSE(f.arrived());
    EXPECT_EQ(f.startCount(), 1);

    // Half way along the first leg it faces the way it walks.
    w.runUntil(from + 1.25);
    const Vec3 mid = o.position();
    EXPECT_NEAR(mid.x / mid.z, 0.75f, 1e-3f);
    EXPECT_NEAR((mid - Vec3{0, 0, 0}).length(), 2.5f, 2 * 0.04f + 1e-3f);
    expectAt(heading(o), {0.6f, 0, 0.8f});

    // Past the corner it turns to the second leg's direction.
    w.runUntil(from + 4);
    EXPECT_NEAR(o.position().x, 3, 1e-3f);
    expectAt(heading(o), {0, 0, 1});

    // 5.5 s is 275 fixed steps: not arrived after 274 of them, arrived
    // after the 275th (or the next, for the floats' rounding).
    const auto steps = [&] { return w.scene().triggers().stepCount() - startStep; };
    w.runFixedSteps(static_cast<int>(274 - steps()));
    ASSERT_EQ(steps(), 274u);
    EXPECT_FALSE(f.arrived());
    EXPECT_TRUE(f.walking());
    EXPECT_LT(o.position().z, 10 - 0.02f);
    const double arrived = timeWhen(w, [&] { return f.arrived(); }, 10) - from;
    EXPECT_GE(steps(), 275u);
    EXPECT_LE(steps(), 276u);
    // Started between two steps, it walks from the next one.
    EXPECT_GE(arrived, 5.5 - kStep - 1e-6);
    EXPECT_LE(arrived, 5.5 + kStep + kFrame + 1e-6);
    EXPECT_FALSE(f.walking());
    expectAt(o.position(), {3, 0, 10});
    EXPECT_EQ(f.nextWaypoint(), 2u);

    // At the end it stays.
    w.runFor(1);
    expectAt(o.position(), {3, 0, 10});
}

TEST_F(Walkers, AFigureThatIsHiddenOrWhoseFollowerIsDisabledStandsStill) {
    struct Case {
        const char* name;
        std::function<void(PathFollower&)> hold;
        std::function<void(PathFollower&)> release;
    };
    const std::vector<Case> cases{
        {"hidden figure", [](PathFollower& f) { f.object().setActive(false); },
         [](PathFollower& f) { f.object().setActive(true); }},
        {"hidden parent", [](PathFollower& f) { f.object().parent()->setActive(false); },
         [](PathFollower& f) { f.object().parent()->setActive(true); }},
        {"disabled follower", [](PathFollower& f) { f.setEnabled(false); }, [](PathFollower& f) { f.setEnabled(true); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SceneObject& group = w.object(std::string("Group ") + c.name);
        PathFollower& f = figure({0, 0, 0}, {{0, 0, 10}}, 5, &group);
        f.start();
        c.hold(f);
        w.runFor(3);
        expectAt(f.object().position(), {0, 0, 0});
        EXPECT_TRUE(f.walking());  // held, not ended
        EXPECT_FALSE(f.arrived());

        c.release(f);
        EXPECT_GT(timeWhen(w, [&] { return f.arrived(); }, 3), 0);
        expectAt(f.object().position(), {0, 0, 10});
    }
}

TEST_F(Walkers, StopHaltsAFigureWhereItIsAndStartGoesOnFromThere) {
    PathFollower& f = figure({0, 0, 0}, {{0, 0, 4}, {4, 0, 4}}, 2, nullptr);  // 8 m: 4 s
    const double from = w.time();
    f.start();
    w.runUntil(from + 1);
    f.stop();
    EXPECT_FALSE(f.walking());
    EXPECT_FALSE(f.arrived());
    const Vec3 held = f.object().position();
    EXPECT_GT(held.z, 1.5f);
    EXPECT_LT(held.z, 2.5f);
    w.runFor(2);
    expectAt(f.object().position(), held);

    f.start();
    EXPECT_EQ(f.startCount(), 2);
    const double arrived = timeWhen(w, [&] { return f.arrived(); }, 10) - from;
    // 4 s of walking around a 2 s halt (and the part of a step the halt cut).
    EXPECT_GE(arrived, 6 - kStep - 1e-6);
    EXPECT_LE(arrived, 6 + 2 * kStep + kFrame + 1e-6);
    expectAt(f.object().position(), {4, 0, 4});
}

TEST_F(Walkers, AnEmptyPathOrOneAlreadyWalkedEndsAtOnce) {
    PathFollower& empty = figure({1, 0, 1}, {}, 2, nullptr);
    empty.start();
    EXPECT_FALSE(empty.walking());
    EXPECT_TRUE(empty.arrived());
    EXPECT_EQ(empty.startCount(), 1);
    w.runFor(1);
    expectAt(empty.object().position(), {1, 0, 1});

    PathFollower& walked = figure({0, 0, 0}, {{0, 0, 1}}, 4, nullptr);
    walked.start();
    w.runFor(1);
    ASSERT_TRUE(walked.arrived());
    walked.start();
    EXPECT_FALSE(walked.walking());
    EXPECT_TRUE(walked.arrived());
}

// A boarding volume: hides the figure that walks into it, as the van's
// boarding trigger does, and notes where it stood.
class Boarding : public Behaviour {
public:
    std::vector<Vec3> seen;
    std::vector<std::uint64_t> steps;  // the trigger step that told it
    void onTriggerEnter(SceneObject& other) override {
        seen.push_back(other.position());
        steps.push_back(object().scene().triggers().stepCount());
        other.setActive(false);
    }
};

TEST_F(Walkers, AVolumeAtTheEndOfThePathSeesTheFigureInTheStepItWalksIn) {
    SceneObject& door = w.object("Door");
    door.setPosition({0, 0, 10});
    door.add<TriggerVolume>().size = {1, 2, 1};  // from z = 9.5
    auto& boarding = door.add<Boarding>();
    // 10 m/s: 0.2 m a step, so it is first inside at z = 9.6, after 48
    // steps. Had the walk come after the trigger step, the volume would hear
    // of it one step later.
    PathFollower& f = figure({0, 0, 0}, {{0, 0, 10}, {0, 0, 20}}, 10, nullptr);
    const std::uint64_t startStep = w.scene().triggers().stepCount();
    f.start();
    w.runFor(2);
    ASSERT_EQ(boarding.seen.size(), 1u);
    EXPECT_EQ(boarding.steps[0] - startStep, 48u);
    EXPECT_GT(boarding.seen[0].z, 9.5f);
    EXPECT_LT(boarding.seen[0].z, 9.7f);
    // Hidden by the volume, it walks no further.
    EXPECT_FALSE(f.object().activeSelf());
    EXPECT_NEAR(f.object().position().z, boarding.seen[0].z, 1e-4f);
    EXPECT_FALSE(f.arrived());
}

class Routes : public ::testing::Test {
protected:
    RouteMover& animal(Vec3 at, std::vector<Vec3> route, float speed, bool loop = false) {
        SceneObject& o = w.object("Animal" + std::to_string(++animals_));
        o.setPosition(at);
        auto& r = o.add<RouteMover>();
        r.route = std::move(route);
        r.speed = speed;
        r.loop = loop;
        return r;
    }
    TestWorld w;
    int animals_ = 0;
};

TEST_F(Routes, AnAnimalStandsUntilItsMoverIsEnabledThenRunsItsRouteAndStopsAtTheEnd) {
    // 20 m then 10 m at 6 m/s: 5 s.
    RouteMover& r = animal({0, 0, 0}, {{20, 0, 0}, {20, 0, -10}}, 6);
    EXPECT_FALSE(r.enabled());
    w.runFor(2);
    expectAt(r.object().position(), {0, 0, 0});

    const double from = w.time();
    r.setEnabled(true);
    w.runUntil(from + 1);
    EXPECT_NEAR(r.object().position().x, 6, 0.2f);
    expectAt(heading(r.object()), {1, 0, 0});

    const double arrived = timeWhen(w, [&] { return r.arrived(); }, 10) - from;
    EXPECT_GE(arrived, 5 - kStep - 1e-6);
    EXPECT_LE(arrived, 5 + kStep + kFrame + 1e-6);
    expectAt(r.object().position(), {20, 0, -10});
    expectAt(heading(r.object()), {0, 0, -1});
    EXPECT_TRUE(r.enabled());  // the designer's flag is left as it is
    w.runFor(1);
    expectAt(r.object().position(), {20, 0, -10});
}

TEST_F(Routes, DisablingHaltsTheAnimalAndAHiddenOneStandsStill) {
    RouteMover& r = animal({0, 0, 0}, {{0, 0, 30}}, 3);
    r.setEnabled(true);
    w.runFor(1);
    r.setEnabled(false);
    const Vec3 held = r.object().position();
    EXPECT_NEAR(held.z, 3, 0.1f);
    w.runFor(2);
    expectAt(r.object().position(), held);

    r.setEnabled(true);
    r.object().setActive(false);
    w.runFor(2);
    expectAt(r.object().position(), held);
    r.object().setActive(true);
    w.runFor(1);
    EXPECT_NEAR(r.object().position().z, held.z + 3, 0.1f);
}

TEST_F(Routes, ALoopingRouteStartsOverAfterItsLastPoint) {
    // A 10 m square from its first corner, 5 m/s: 8 s a round.
    RouteMover& r = animal({0, 0, 0}, {{10, 0, 0}, {10, 0, 10}, {0, 0, 10}, {0, 0, 0}}, 5, true);
    r.setEnabled(true);
    const double from = w.time();
    w.runUntil(from + 9);  // a round and 5 m
    EXPECT_FALSE(r.arrived());
    EXPECT_EQ(r.nextWaypoint(), 0u);  // on its way to the first point again
    EXPECT_NEAR(r.object().position().x, 5, 0.3f);
    EXPECT_NEAR(r.object().position().z, 0, 1e-3f);

    // A loop with no length goes nowhere, and the step still ends.
    RouteMover& still = animal({2, 0, 2}, {{2, 0, 2}, {2, 0, 2}}, 5, true);
    still.setEnabled(true);
    w.runFor(0.5);
    expectAt(still.object().position(), {2, 0, 2});
    EXPECT_FALSE(still.arrived());
}

TEST_F(Routes, ASpeedBeyondAnyRoadEndsEachStepAfterARound) {
    // A step that asked for more than a round of a loop would never end.
    RouteMover& r = animal({0, 0, 0}, {{10, 0, 0}, {0, 0, 0}}, 1e30f, true);
    r.setEnabled(true);
    w.runFor(0.1);
    EXPECT_FALSE(r.arrived());
    const Vec3 at = r.object().position();
    EXPECT_TRUE(at == Vec3{} || at == (Vec3{10, 0, 0}));
}

// Cars in traffic on a straight road along +z: lights, the car ahead, a van.
class Traffic : public ::testing::Test {
protected:
    // A car at z, going along +z at `speed` towards z = 500, keeping 8 m.
    RouteMover& car(float z, float speed = 10, float x = 0) {
        SceneObject& o = w.object("Car" + std::to_string(++cars_));
        o.setPosition({x, 0, z});
        auto& r = o.add<RouteMover>();
        r.route = {{x, 0, 500}};
        r.speed = speed;
        r.gap = 8;
        r.setEnabled(true);
        return r;
    }
    // Lights governing the cars along +z with their line at z, and the
    // lamps' materials.
    TrafficLight& lights(float line, float offset = 0, float x = 0) {
        SceneObject& o = w.object("Lights" + std::to_string(++lights_));
        o.setPosition({x + 3, 0, line + 2});
        auto& t = o.add<TrafficLight>();
        MeshRenderer* lamps[3];
        const Material* lit[3] = {&red, &amber, &green};
        const char* names[3] = {"Red", "Amber", "Green"};
        for (int i = 0; i < 3; ++i) {
            SceneObject& lamp = w.object(names[i], &o);
            lamps[i] = &lamp.add<MeshRenderer>();
            lamps[i]->mesh = "sphere";
            lamps[i]->materials = {lit[i]};
        }
        t.red = lamps[0];
        t.amber = lamps[1];
        t.green = lamps[2];
        t.unlit = &off;
        t.greenSeconds = 12;
        t.amberSeconds = 3;
        t.redSeconds = 10;
        t.offsetSeconds = offset;
        t.stopLine = {x, 0, line};
        return t;
    }
    // Game time until the light first shows `phase` (or -1 within `limit`).
    double whenPhase(const TrafficLight& t, TrafficLight::Phase phase, double limit) {
        return timeWhen(w, [&] { return t.phase() == phase; }, limit);
    }
    TestWorld w;
    static Material lamp(const char* name, Color c, float emission) {
        Material m;
        m.name = name;
        m.color = c;
        if (emission > 0) m.floats["emission"] = emission;
        return m;
    }
    Material red = lamp("Red", {0.95f, 0.1f, 0.08f, 1}, 0.9f);
    Material amber = lamp("Amber", {1, 0.62f, 0.05f, 1}, 0.9f);
    Material green = lamp("Green", {0.1f, 0.9f, 0.35f, 1}, 0.9f);
    Material off = lamp("Off", {0.1f, 0.1f, 0.1f, 1}, 0);
    int cars_ = 0;
    int lights_ = 0;
};

TEST_F(Traffic, TheLightsCycleGreenAmberRedOnGameTimeAndOnlyTheLitLampGlows) {
    TrafficLight& t = lights(100);
    w.frame();
    EXPECT_EQ(t.phase(), TrafficLight::Phase::Green);
    const double start = w.time();
    // 12 s green, 3 s amber, 10 s red, to within a step.
    const double amberAt = whenPhase(t, TrafficLight::Phase::Amber, 30);
    const double redAt = whenPhase(t, TrafficLight::Phase::Red, 30);
    const double greenAt = whenPhase(t, TrafficLight::Phase::Green, 30);
    EXPECT_NEAR(amberAt - start, 12, kStep + kFrame);
    EXPECT_NEAR(redAt - start, 15, kStep + kFrame);
    EXPECT_NEAR(greenAt - start, 25, kStep + kFrame);

    // The lit lamp wears its own material, the others the unlit one in a
    // dark shade of their colour.
    struct Case {
        TrafficLight::Phase phase;
        int lit;
    };
    MeshRenderer* lamps[3] = {t.red, t.amber, t.green};
    const Material* own[3] = {&red, &amber, &green};
    for (const Case c : {Case{TrafficLight::Phase::Red, 0}, Case{TrafficLight::Phase::Green, 2},
                         Case{TrafficLight::Phase::Amber, 1}}) {
        ASSERT_GE(whenPhase(t, c.phase, 30), 0);
        w.frame();
        for (int i = 0; i < 3; ++i) {
            SCOPED_TRACE(i);
            if (i == c.lit) {
                EXPECT_EQ(lamps[i]->materials[0], own[i]);
                EXPECT_FALSE(lamps[i]->propertyBlocks.contains(0));
            } else {
                EXPECT_EQ(lamps[i]->materials[0], &off);
                const Color shade = lamps[i]->propertyBlocks.at(0).colors.at("color");
                EXPECT_NEAR(shade.r, own[i]->color.r * TrafficLight::kUnlitShade, 1e-5f);
                EXPECT_NEAR(shade.g, own[i]->color.g * TrafficLight::kUnlitShade, 1e-5f);
            }
        }
    }

    // Hidden, the lights stand still in their cycle.
    const double was = t.elapsed();
    t.object().setActive(false);
    w.runFor(5);
    EXPECT_EQ(t.elapsed(), was);
}

TEST_F(Traffic, TheOffsetStartsTheCycleThatFarIn) {
    struct Case {
        float offset;
        TrafficLight::Phase at0, at5;
    };
    for (const Case c : {Case{0, TrafficLight::Phase::Green, TrafficLight::Phase::Green},
                         Case{10, TrafficLight::Phase::Green, TrafficLight::Phase::Red},
                         Case{13, TrafficLight::Phase::Amber, TrafficLight::Phase::Red},
                         Case{24, TrafficLight::Phase::Red, TrafficLight::Phase::Green}}) {
        SCOPED_TRACE(c.offset);
        TrafficLight t;
        t.offsetSeconds = c.offset;
        EXPECT_EQ(t.phaseAt(0), c.at0);
        EXPECT_EQ(t.phaseAt(5), c.at5);
        EXPECT_EQ(t.phaseAt(25 * 7 + 5), c.at5);  // seven rounds on
    }
}

TEST_F(Traffic, ACarStopsBeforeTheLineAtRedAndGoesOnAtGreen) {
    // Red from 0 s (offset 15) for 10 s; the line at 60 m, the car 10 m/s from 0.
    TrafficLight& t = lights(60, 15);
    RouteMover& r = car(0);
    w.runFor(8);
    ASSERT_EQ(t.phase(), TrafficLight::Phase::Red);
    const float nose = r.object().position().z + 2.1f;
    EXPECT_LT(nose, 60.0f) << "the car is over the line at red";
    EXPECT_GT(nose, 56.0f) << "the car stopped far short of the line";
    EXPECT_EQ(r.currentSpeed(), 0.0f);
    EXPECT_TRUE(r.held());
    const float stood = r.object().position().z;
    w.runFor(1.5);
    EXPECT_EQ(r.object().position().z, stood);

    const double greenAt = whenPhase(t, TrafficLight::Phase::Green, 5);
    ASSERT_GE(greenAt, 0);
    w.runFor(2);
    EXPECT_GT(r.object().position().z, stood + 3) << "the car did not go on at green";
    EXPECT_FALSE(r.held());
    // It speeds up to its own speed, not at once.
    EXPECT_LT(r.currentSpeed(), 10.0f);
    w.runFor(4);
    EXPECT_NEAR(r.currentSpeed(), 10.0f, 1e-3f);
}

TEST_F(Traffic, AtAmberACarStopsIfItCanAndGoesOnIfTooClose) {
    // Amber from 0 s (offset 12) for 3 s.
    struct Case {
        float start;  // from the line
        bool stops;
    };
    const Case cases[] = {{-25, true}, {-4, false}};
    std::vector<RouteMover*> cars;
    std::vector<TrafficLight*> set;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const float x = 20.0f * static_cast<float>(i);  // each in a lane of its own
        set.push_back(&lights(100, 12, x));
        cars.push_back(&car(100 + cases[i].start, 10, x));
    }
    w.runFor(2.9);  // 29 m at its speed
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].start);
        ASSERT_EQ(set[i]->phase(), TrafficLight::Phase::Amber);
        EXPECT_EQ(cars[i]->object().position().z + 2.1f < 100.0f, cases[i].stops) << cars[i]->object().position().z;
    }
}

TEST_F(Traffic, LightsGovernOnlyTheCarsGoingTheirWayInTheirLane) {
    TrafficLight& t = lights(60, 15);  // red
    // One car in the other lane (5 m across), one coming the other way.
    RouteMover& across = car(0, 10, 5);
    SceneObject& o = w.object("Oncoming");
    o.setPosition({0, 0, 120});
    auto& back = o.add<RouteMover>();
    back.route = {{0, 0, -200}};
    back.speed = 10;
    back.gap = 8;
    back.setEnabled(true);
    w.runFor(8);
    ASSERT_EQ(t.phase(), TrafficLight::Phase::Red);
    EXPECT_GT(across.object().position().z, 75);
    EXPECT_LT(back.object().position().z, 45);
}

TEST_F(Traffic, ACarKeepsItsGapBehindTheCarAheadAndFollowsItOn) {
    TrafficLight& t = lights(60, 15);
    RouteMover& first = car(20);
    RouteMover& second = car(0, 12);
    w.runFor(8);
    ASSERT_EQ(t.phase(), TrafficLight::Phase::Red);
    const float gap = first.object().position().z - second.object().position().z;
    EXPECT_GE(gap, 8.0f - 1e-3f);
    EXPECT_LT(gap, 8.5f);
    EXPECT_EQ(second.currentSpeed(), 0.0f);
    ASSERT_GE(whenPhase(t, TrafficLight::Phase::Green, 5), 0);
    for (int i = 0; i < 6 * 60; ++i) {
        w.frame();
        ASSERT_GE(first.object().position().z - second.object().position().z, 8.0f - 1e-3f) << "at " << w.time();
    }
    EXPECT_GT(second.object().position().z, 70);
}

TEST_F(Traffic, ACarWaitsForAVanOrAFigureInItsLaneAndGoesOnWhenItLeaves) {
    const char* what[] = {"van", "figure"};
    std::vector<SceneObject*> standing;
    std::vector<RouteMover*> cars;
    for (int i = 0; i < 2; ++i) {
        const float x = 20.0f * static_cast<float>(i);  // each in a lane of its own
        SceneObject& in = w.object(what[i]);
        in.setPosition({x + 0.8f, 0, 50});  // a little off the lane's middle
        if (i == 0)
            in.add<VehicleController>();
        else
            in.add<PathFollower>();
        standing.push_back(&in);
        cars.push_back(&car(0, 10, x));
    }
    w.runFor(10);
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(what[i]);
        const float gap = standing[i]->position().z - cars[i]->object().position().z;
        EXPECT_EQ(cars[i]->currentSpeed(), 0.0f);
        EXPECT_GE(gap, 8.0f - 1e-3f);
        EXPECT_LT(gap, 8.5f);
        standing[i]->setPosition({standing[i]->position().x + 5, 0, 50});  // onto the pavement
    }
    w.runFor(3);
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(what[i]);
        EXPECT_GT(cars[i]->object().position().z, 50);
    }
}

// Counts the movers a volume hears of.
class Entered : public Behaviour {
public:
    std::vector<std::string> by;
    void onTriggerEnter(SceneObject& other) override { by.push_back(other.name()); }
};

TEST_F(Traffic, ASolidCarOnItsRouteEntersNoVolumeWhateverItsComponentsOrder) {
    SceneObject& zone = w.object("Zone");
    zone.setPosition({0, 0, 30});
    zone.add<TriggerVolume>().size = {20, 4, 4};
    auto& heard = zone.add<Entered>();
    // Its body first, or its route first; and a body on no route beside them.
    RouteMover& first = car(0, 10, -4);
    first.object().add<RigidBody>().kinematic = true;
    SceneObject& o = w.object("BodyFirst");
    o.setPosition({0, 0, 0});
    o.add<RigidBody>().kinematic = true;
    auto& r = o.add<RouteMover>();
    r.route = {{0, 0, 500}};
    r.speed = 10;
    r.gap = 8;
    r.setEnabled(true);
    SceneObject& pushed = w.object("Pushed");
    pushed.setPosition({4, 0, 0});
    pushed.add<RigidBody>().kinematic = true;
    w.runFor(1);
    pushed.setPosition({4, 0, 30});
    w.runFor(5);
    EXPECT_GT(first.object().position().z, 40);
    EXPECT_GT(o.position().z, 40);
    EXPECT_EQ(heard.by, std::vector<std::string>{"Pushed"});
}

TEST_F(Traffic, ACarWithNoGapIsAnAnimalThatGoesThroughEverything) {
    lights(60, 15);
    SceneObject& van = w.object("Van");
    van.setPosition({0, 0, 30});
    van.add<VehicleController>();
    RouteMover& r = car(0);
    r.gap = 0;
    w.runFor(8);
    EXPECT_NEAR(r.object().position().z, 80, 0.5f);
}

TEST(MoverContent, ASpeedMayNotBeNegative) {
    ClassRegistry registry;
    addBuiltinComponents(registry);
    Scene scene("T", 0);
    EXPECT_EQ(SceneLoader(registry).loadText(R"({"objects": [
                  {"name": "Figure", "components": [{"type": "PathFollower", "fields": {"speed": -1.5}}]},
                  {"name": "Cow", "components": [{"type": "RouteMover", "fields": {"speed": -2}}]},
                  {"name": "Still", "components": [{"type": "RouteMover", "fields": {"speed": 0}}]}]})",
                                             "content/T.json", scene),
              (std::vector<std::string>{"content/T.json: Figure: PathFollower.speed: may not be negative, got -1.5",
                                        "content/T.json: Cow: RouteMover.speed: may not be negative, got -2"}));
}

TEST(RouteMoverContent, AScenesRouteMoverTakesItsLoop) {
    ClassRegistry registry;
    addBuiltinComponents(registry);
    Scene scene("T", 0);
    ASSERT_EQ(SceneLoader(registry).loadText(R"({"objects": [
                  {"name": "Cow", "components": [{"type": "RouteMover", "fields": {"route": [[0, 0, 0]], "loop": true}}]},
                  {"name": "Dog", "components": [{"type": "RouteMover"}]}]})",
                                             "content/T.json", scene),
              std::vector<std::string>{});
    EXPECT_TRUE(scene.find("Cow")->get<RouteMover>()->loop);
    EXPECT_FALSE(scene.find("Dog")->get<RouteMover>()->loop);
}

// A van's door: its animator's "Open" slides it back along the van.
class Poses : public ::testing::Test {
protected:
    Poses() {
        door.setLocalPosition({1, 0, 0});
        animator.poses = {AnimatorPose{"Open", {1, 0, -1}, {0, 90, 0}}};
        animator.poseSeconds = 0.5;
    }
    TestWorld w;
    SceneObject& van = w.object("Van");
    SceneObject& door = w.object("Door", &van);
    Animator& animator = door.add<Animator>();
};

TEST_F(Poses, ABoolEasesTheObjectIntoItsPoseOverThePoseTimeAndBackWhenItEnds) {
    w.runFor(0.2);
    expectAt(door.localPosition(), {1, 0, 0});
    animator.setBool("Open", true);
    const double from = w.time();
    const double there = timeWhen(w, [&] { return door.localPosition().z <= -1 + 1e-4f; }, 2);
    EXPECT_NEAR(there - from, 0.5, kFrame + 1e-6);
    expectAt(door.localPosition(), {1, 0, -1});
    expectAt(door.localRotation().rotate({0, 0, 1}), {1, 0, 0});
    w.runFor(1);
    expectAt(door.localPosition(), {1, 0, -1});

    // Half way back it is half way there: the ease is even about the middle.
    animator.setBool("Open", false);
    w.runFor(0.25);
    EXPECT_NEAR(door.localPosition().z, -0.5f, 0.08f);
    w.runFor(0.3);
    expectAt(door.localPosition(), {1, 0, 0});
    expectAt(door.localRotation().rotate({0, 0, 1}), {0, 0, 1});
}

TEST_F(Poses, AtRestTheObjectIsTheScriptsAndAHiddenOneWaits) {
    w.frame();
    door.setLocalPosition({5, 0, 0});  // placed by a script
    w.runFor(1);
    expectAt(door.localPosition(), {5, 0, 0});

    van.setActive(false);
    animator.setBool("Open", true);
    w.runFor(1);
    expectAt(door.localPosition(), {5, 0, 0});
    van.setActive(true);
    w.runFor(1);
    expectAt(door.localPosition(), {1, 0, -1});
}

// A wiper: "W1" sets it swinging across the windscreen, "W2" parks it.
TEST(Swings, ATriggerStartsTheSwingAndTheOtherParksItAfterItsLastSweep) {
    TestWorld w;
    SceneObject& wiper = w.object("Wiper");
    wiper.setLocalRotation(Quat::euler(0, 0, 80));
    auto& animator = wiper.add<Animator>();
    animator.swings = {AnimatorSwing{"W1", "W2", {0, 0, -20}, 1.0}};
    const Vec3 parked = Quat::euler(0, 0, 80).rotate({0, 1, 0});
    const Vec3 across = Quat::euler(0, 0, -20).rotate({0, 1, 0});
    auto blade = [&] { return wiper.localRotation().rotate({0, 1, 0}); };

    w.runFor(0.5);
    expectAt(blade(), parked);
    animator.setTrigger("W1");
    w.runFor(0.5);
    expectAt(blade(), across, 0.01f);
    w.runFor(0.5);
    expectAt(blade(), parked, 0.01f);
    w.runFor(0.75);  // a quarter past the top of the next sweep
    EXPECT_GT((blade() - parked).length(), 0.3f);
    animator.setTrigger("W2");
    w.frame();
    EXPECT_TRUE(animator.swinging(0)) << "it finishes its sweep";
    w.runFor(0.3);
    EXPECT_FALSE(animator.swinging(0));
    expectAt(blade(), parked, 0.02f);
    w.runFor(2);
    expectAt(blade(), parked, 0.02f);
}

TEST(PoseContent, APoseNeedsItsBoolAndTheTimeMustBePositive) {
    ClassRegistry registry;
    addBuiltinComponents(registry);
    Scene scene("T", 0);
    EXPECT_EQ(SceneLoader(registry).loadText(R"({"objects": [
                  {"name": "Door", "components": [{"type": "Animator", "fields": {
                     "poses": [{"when": "Open", "position": [0, 0, -1]}, {"position": [1, 0, 0]}], "poseSeconds": 0}}]},
                  {"name": "Wiper", "components": [{"type": "Animator", "fields": {
                     "swings": [{"from": "W1", "rotation": [0, 0, 90], "period": -1}]}}]}]})",
                                             "content/T.json", scene),
              (std::vector<std::string>{"content/T.json: Door: Animator.poseSeconds: 0 is not a time; use more than 0",
                                        "content/T.json: Door: Animator.poses[1].when: a pose needs the bool it follows",
                                        "content/T.json: Wiper: Animator.swings[0]: a swing needs the triggers it runs from and until",
                                        "content/T.json: Wiper: Animator.swings[0].period: -1 is not a time; use more than 0"}));
}

}  // namespace
}  // namespace vanride
