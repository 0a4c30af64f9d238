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
#include "platform/Behaviour.h"
#include "platform/PathFollower.h"
#include "platform/RouteMover.h"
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
