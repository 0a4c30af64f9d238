// The campaign's autopilot on a small course of its own, through Bullet: a
// flat road, a route with a bend, a stop that holds the van and places it
// past the stop, and a last stop with a completion panel.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "app/Autoplay.h"
#include "app/CommandLine.h"
#include "engine/scene/Scene.h"
#include "engine/scene/TriggerStep.h"
#include "menu/MainMenu.h"
#include "physics/BulletPhysics.h"
#include "platform/AutopilotRoute.h"
#include "platform/Behaviour.h"
#include "platform/Button.h"
#include "platform/MeshRenderer.h"
#include "platform/RigidBody.h"
#include "platform/TriggerVolume.h"
#include "platform/VehicleController.h"
#include "platform/VehicleRegistry.h"
#include "support/TestWorld.h"
#include "support/ShippedContent.h"

namespace vanride {
namespace {

constexpr int kCourseIndex = 3;
constexpr double kPi = 3.14159265358979;

// A stop of the course, as a level script plays one: the van is held by
// drag 4 with the controls hidden; after a while it is placed at the
// placement point (if any), the controls come back and it may roll again.
class CourseStop : public Behaviour {
public:
    SceneObject* controls = nullptr;
    SceneObject* placement = nullptr;  // none: the level's end
    SceneObject* completePanel = nullptr;
    double holdSeconds = 4;

    int entries = 0;
    float entrySpeedKmh = -1;
    bool heldInside = false;  // the van still in the volume when the hold ends
    float rolledOn = -1;      // metres from the entry to the end of the hold

    void onTriggerEnter(SceneObject& other) override {
        auto* van = other.get<VehicleController>();
        if (!van) return;
        ++entries;
        van_ = van;
        entrySpeedKmh = van->body()->velocity.length() * 3.6f;
        enteredAt_ = other.position();
        controls->setActive(false);
        van->body()->drag = 4;
        startSequence(hold());
    }

private:
    TimedSequence hold() {
        co_await seconds(holdSeconds);
        heldInside = object().scene().triggers().inside(*object().get<TriggerVolume>(), van_->object());
        rolledOn = (van_->object().position() - enteredAt_).length();
        if (!placement) {
            completePanel->setActive(true);
            co_return;
        }
        van_->killEngine();
        van_->object().setPosition(placement->position());
        van_->object().setRotation(placement->rotation());
        controls->setActive(true);
        van_->body()->drag = 0.05f;
    }
    VehicleController* van_ = nullptr;
    Vec3 enteredAt_{};
};

// What a course holds and where: the route, and the stops by their distance
// along it. `stopAside` moves both stops off the road, out of reach.
struct Course {
    float stopAside = 0;
};

// Points of a road: 80 m north, a right-hand bend of radius 40 m through 90
// degrees, then 100 m east. Every 5 m.
std::vector<Vec3> roadPoints() {
    std::vector<Vec3> pts;
    for (int i = 0; i <= 16; ++i) pts.push_back({0, 0, 5.0f * i});
    for (int i = 1; i <= 12; ++i) {
        const double a = kPi / 2 * i / 12;
        pts.push_back({static_cast<float>(40 - 40 * std::cos(a)), 0, static_cast<float>(80 + 40 * std::sin(a))});
    }
    for (int i = 1; i <= 20; ++i) pts.push_back({40.0f + 5.0f * i, 0, 120});
    return pts;
}

class AutoplayCourse : public ::testing::Test {
protected:
    test::TestWorld w;
    BulletPhysics physics{w.engine()};
    CourseStop* stop = nullptr;
    CourseStop* last = nullptr;
    VehicleController* van = nullptr;
    int nextPresses = 0;

    void TearDown() override { test::resetGameGlobals(); }

    SceneObject& volume(Scene& s, SceneObject* parent, std::string name, Vec3 at, Vec3 size, float yaw = 0) {
        SceneObject& o = s.create(std::move(name), parent);
        o.add<TriggerVolume>().size = size;
        o.setPosition(at);
        o.setRotation(Quat::axisAngle({0, 1, 0}, yaw));
        return o;
    }

    void load(Course course) {
        w.addScene(kCourseIndex, "GamePlay", [this, course](Scene& s) {
            SceneObject& road = s.create("Road");
            auto& mesh = road.add<MeshRenderer>();
            mesh.mesh = "box";
            mesh.size = {400, 0.1f, 400};
            road.setPosition({0, -0.05f, 100});

            SceneObject& ui = s.create("UI");
            SceneObject& controls = s.create("Controls", &ui);
            SceneObject& panel = s.create("CompletePanel", &ui, false);
            s.create("NextBtn", &panel).add<Button>().addClickHandler([this] { ++nextPresses; });
            s.create("FollowCamera");

            SceneObject& vans = s.create("Vans");
            SceneObject& v = s.create("Player", &vans);
            v.setPosition({0, 0.5f, 0});
            v.add<RigidBody>().drag = 0.05f;
            van = &v.add<VehicleController>();
            van->maxSpeed = 80;
            s.create("Registry").add<VehicleRegistry>().activePlayerVehicle = van;

            SceneObject& levels = s.create("Levels");
            SceneObject& level = s.create("Level7", &levels);
            auto& route = s.create("AutopilotRoute", &level).add<AutopilotRoute>();
            route.points = roadPoints();
            // 40 km/h, 15 km/h on the way into each stop.
            route.speeds.assign(route.points.size(), 40);
            for (int i = 9; i <= 12; ++i) route.speeds[i] = 15;
            for (std::size_t i = route.points.size() - 5; i < route.points.size(); ++i) route.speeds[i] = 15;

            SceneObject& stops = s.create("Stops", &level);
            // A checkpoint across the road, then the stop at 60 m, the van
            // placed at 70 m, and the last stop at the end of the road.
            volume(s, &stops, "Gate", {0, 1, 30}, {10, 4, 2});
            SceneObject& first = volume(s, &stops, "StopA", {course.stopAside, 1, 60}, {6, 4, 8});
            SceneObject& placement = s.create("PlacementA", &level);
            placement.setPosition({0, 0.5f, 70});
            stop = &first.add<CourseStop>();
            stop->controls = &controls;
            stop->placement = &placement;
            SceneObject& end = volume(s, &stops, "StopB", {130, 1, 120 + course.stopAside}, {8, 4, 6}, 90);
            last = &end.add<CourseStop>();
            last->controls = &controls;
            last->completePanel = &panel;
            last->holdSeconds = 3;
            return true;
        });
        ASSERT_TRUE(w.engine().scenes().loadNow(kCourseIndex));
    }

    Autoplay::State play(Autoplay& autoplay, double limit) {
        while (w.time() < limit) {
            const auto state = autoplay.beforeFrame();
            if (state != Autoplay::State::Running) return state;
            if (nextPresses > 0) return state;
            w.frame();
        }
        return autoplay.state();
    }
};

TEST_F(AutoplayCourse, DrivesTheRouteStopsInEachStopAndPressesNext) {
    MainMenu::levelNo = 1;
    load({});
    Autoplay autoplay(w.engine());
    play(autoplay, 200);
    ASSERT_EQ(autoplay.state(), Autoplay::State::Running) << autoplay.error();
    // Both stops met once, slowly, and the drag held the van inside each.
    EXPECT_EQ(stop->entries, 1);
    EXPECT_LE(stop->entrySpeedKmh, 20);
    EXPECT_TRUE(stop->heldInside);
    EXPECT_LT(stop->rolledOn, 2);
    EXPECT_EQ(last->entries, 1);
    EXPECT_LE(last->entrySpeedKmh, 20);
    EXPECT_TRUE(last->heldInside);
    EXPECT_LT(last->rolledOn, 2);
    EXPECT_EQ(nextPresses, 1);
    EXPECT_EQ(autoplay.completed(), std::vector<int>{1});
    // The way round the bend kept to the road: it went on from the placement
    // point and never back.
    EXPECT_GT(autoplay.routeProgress(), 200);
    // The hands came off the controls at the last stop.
    EXPECT_EQ(van->throttle, 0);
}

TEST_F(AutoplayCourse, KeepsToTheRoadRoundTheBend) {
    load({});
    Autoplay autoplay(w.engine());
    // Sampled every frame from the start to the last stop: never more than
    // a lane's width from the road's centre line.
    const auto pts = roadPoints();
    double worst = 0;
    while (w.time() < 200 && last->entries == 0) {
        ASSERT_EQ(autoplay.beforeFrame(), Autoplay::State::Running) << autoplay.error();
        w.frame();
        const Vec3 p = van->object().position();
        double nearest = 1e9;
        for (std::size_t i = 0; i + 1 < pts.size(); ++i) {
            const Vec3 a = pts[i], b = pts[i + 1];
            const double dx = b.x - a.x, dz = b.z - a.z;
            const double t = std::clamp(((p.x - a.x) * dx + (p.z - a.z) * dz) / (dx * dx + dz * dz), 0.0, 1.0);
            nearest = std::min(nearest, std::hypot(p.x - (a.x + t * dx), p.z - (a.z + t * dz)));
        }
        worst = std::max(worst, nearest);
    }
    EXPECT_EQ(last->entries, 1);
    EXPECT_LT(worst, 1.5);
}

TEST_F(AutoplayCourse, AStopOutOfReachEndsTheRunWithOneLineNamingTheLastVolume) {
    MainMenu::levelNo = 3;
    load({.stopAside = 15});
    Autoplay autoplay(w.engine());
    EXPECT_EQ(play(autoplay, 600), Autoplay::State::Stuck);
    EXPECT_EQ(stop->entries, 0);
    EXPECT_EQ(autoplay.error(), "vanride: autoplay stuck in level L7 (list place 3) after \"Stops/Gate\"");
    // It gave up after the stuck limit, at the end of the road where it stopped.
    EXPECT_GT(w.time(), 180);
    EXPECT_LT(w.time(), 240);
    EXPECT_LT(van->body()->velocity.length(), 0.1f);
}

TEST_F(AutoplayCourse, ALevelWithoutARouteIsNamedAtOnce) {
    MainMenu::levelNo = 2;
    load({});
    w.scene().find("Levels/Level7/AutopilotRoute")->setActive(false);
    Autoplay autoplay(w.engine());
    EXPECT_EQ(play(autoplay, 10), Autoplay::State::Stuck);
    EXPECT_EQ(autoplay.error(), "vanride: autoplay: level at list place 2 has no AutopilotRoute to drive");
    EXPECT_LT(w.time(), 1);
}

// The pure-pursuit steer: straight on for a point ahead, the same amount
// either way for mirrored points, full lock for a point behind.
TEST(AutoplaySteer, TurnsTowardThePointAhead) {
    struct Case {
        Vec3 target;
        float min, max;
    };
    const Case cases[] = {
        {{0, 0, 10}, -1e-6f, 1e-6f},
        {{3, 0, 10}, 0.2f, 1.0f},
        {{-3, 0, 10}, -1.0f, -0.2f},
        {{0.5f, 0, 50}, 0.0f, 0.05f},
        {{2, 0, -10}, 0.999f, 1.0f},
    };
    for (const Case& c : cases) {
        const float s = Autoplay::steerToward({0, 0, 0}, Quat::identity(), c.target, 3.2f);
        EXPECT_GE(s, c.min) << c.target.x << "," << c.target.z;
        EXPECT_LE(s, c.max) << c.target.x << "," << c.target.z;
    }
    // Turned with the van: the same point seen from a van heading east.
    const Quat east = Quat::axisAngle({0, 1, 0}, 90);
    EXPECT_NEAR(Autoplay::steerToward({0, 0, 0}, east, east.rotate({3, 0, 10}), 3.2f),
                Autoplay::steerToward({0, 0, 0}, Quat::identity(), {3, 0, 10}, 3.2f), 1e-4f);
}

TEST(AutoplayCommandLine, IsAnOptionOfItsOwn) {
    auto ok = CommandLine::parse({"--headless", "--autoplay"});
    ASSERT_TRUE(ok.line) << ok.error;
    EXPECT_TRUE(ok.line->autoplay);
    EXPECT_FALSE(CommandLine::parse({}).line->autoplay);
    struct Bad {
        std::vector<std::string_view> args;
        const char* error;
    };
    const Bad bad[] = {
        {{"--autoplay=yes"}, "option --autoplay takes no value"},
        {{"--autoplay", "--script", "x.txt"}, "options --autoplay and --script cannot be used together"},
        {{"--autoplay", "--physics", "none"}, "option --autoplay drives the vans with Bullet: drop --physics none"},
        {{"--autoplay", "--demo-drive"}, "options --autoplay and --demo-drive cannot be used together"},
    };
    for (const Bad& b : bad) {
        auto r = CommandLine::parse(b.args);
        EXPECT_FALSE(r.line);
        EXPECT_EQ(r.error, b.error);
    }
    EXPECT_NE(CommandLine::usage().find("--autoplay"), std::string::npos);
}

}  // namespace
}  // namespace vanride
