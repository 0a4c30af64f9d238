// The road of each shipped level: its autopilot route, driven point by point,
// goes through the level's volumes in the order the player meets them, slows
// down before every stop, and keeps out of the water; the van's start and
// placement points stand clear of every volume; waiting passengers walk to
// the door of the van at their stop.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ShippedLevels.h"
#include "engine/scene/TriggerStep.h"
#include "menu/MainMenu.h"
#include "platform/AutopilotRoute.h"
#include "platform/PathFollower.h"
#include "platform/RouteMover.h"
#include "platform/TriggerVolume.h"
#include "support/ShippedContent.h"

namespace vanride {
namespace {

using namespace shipped;
constexpr float kStep = 0.25f;  // metres between the tested points of the route

void collect(SceneObject& o, std::vector<TriggerVolume*>& out) {
    for (TriggerVolume* v : o.getAll<TriggerVolume>()) out.push_back(v);
    for (std::size_t i = 0; i < o.childCount(); ++i) collect(*o.child(i), out);
}

class LevelRouteTest : public test::ShippedContentFixture<::testing::TestWithParam<Level>> {
protected:
    SceneObject* root = nullptr;
    std::vector<TriggerVolume*> volumes;  // every volume of the level, hidden ones too
    const AutopilotRoute* route = nullptr;

    void SetUp() override {
        ShippedContentFixture::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(w.engine().scenes().loadNow(kGameplayIndex));
        root = w.scene().find(GetParam().root);
        ASSERT_NE(root, nullptr);
        collect(*root, volumes);
        SceneObject* r = root->findChild("AutopilotRoute");
        ASSERT_NE(r, nullptr);
        route = r->get<AutopilotRoute>();
        ASSERT_NE(route, nullptr);
        ASSERT_GE(route->points.size(), 2u);
    }

    std::string below(const TriggerVolume& v) const {
        return v.object().path().substr(std::string(GetParam().root).size() + 1);
    }
    SceneObject& at(const std::string& rel) {
        SceneObject* o = root->find(rel);
        if (!o) ADD_FAILURE() << "no object " << rel;
        return o ? *o : *root;
    }
    // The volumes the route enters, in the order it enters them.
    std::vector<std::string> entered() const {
        std::vector<std::string> seq;
        std::vector<bool> inside(volumes.size(), false);
        const auto& pts = route->points;
        for (std::size_t k = 0; k + 1 < pts.size(); ++k) {
            const Vec3 a = pts[k], d = pts[k + 1] - a;
            const int n = std::max(1, static_cast<int>(d.length() / kStep));
            for (int i = 0; i <= n; ++i) {
                const Vec3 p = a + d * (static_cast<float>(i) / n);
                for (std::size_t v = 0; v < volumes.size(); ++v) {
                    const bool in = TriggerStep::contains(*volumes[v], p);
                    if (in && !inside[v]) seq.push_back(below(*volumes[v]));
                    inside[v] = in;
                }
            }
        }
        return seq;
    }
};

TEST_P(LevelRouteTest, TheRouteMeetsTheLevelsVolumesInTheirOrderAndEndsInTheFinalStop) {
    const Level& level = GetParam();
    const std::vector<std::string> seq = entered();
    ASSERT_FALSE(seq.empty());
    EXPECT_EQ(seq.back(), level.finalStop);
    // Each volume of the level's order once, in that order, between others.
    std::vector<std::string> wanted;
    for (const Step& s : level.steps) wanted.push_back(s.volume);
    wanted.push_back(level.finalStop);
    std::size_t next = 0;
    for (const std::string& v : seq) {
        EXPECT_EQ(std::count(seq.begin(), seq.end(), v), 1) << v << " is entered more than once";
        if (next < wanted.size() && v == wanted[next]) ++next;
    }
    EXPECT_EQ(next, wanted.size()) << "the route misses " << (next < wanted.size() ? wanted[next] : "")
                                   << " or meets it out of order";
    // The water ends a level: the route never goes in.
    for (const std::string& v : seq) EXPECT_NE(at(v).tag(), "WaterTag") << v;
}

TEST_P(LevelRouteTest, TheRouteStartsAtTheStartPointAndSlowsDownBeforeEveryStop) {
    const Level& level = GetParam();
    EXPECT_LT((route->points.front() - at("StartPoint").position()).length(), 0.5f);
    std::vector<std::string> stops;
    for (const Step& s : level.steps)
        if (s.kind == Kind::Stop) stops.push_back(s.volume);
    stops.push_back(level.finalStop);
    const auto& pts = route->points;
    for (const std::string& stop : stops) {
        SCOPED_TRACE(stop);
        const TriggerVolume* volume = at(stop).get<TriggerVolume>();
        ASSERT_NE(volume, nullptr);
        // The first point inside the stop, and every point of the 25 m before it.
        std::size_t first = pts.size();
        for (std::size_t k = 0; k < pts.size() && first == pts.size(); ++k)
            if (TriggerStep::contains(*volume, pts[k])) first = k;
        ASSERT_LT(first, pts.size()) << "no route point inside the stop";
        // A point's speed is held on the way to it: every point of the last
        // 25 m, and the first one inside, is reached at walking pace.
        float before = 0;
        for (std::size_t k = first + 1; k-- > 0 && before <= 25;) {
            const float kmh = k < route->speeds.size() ? route->speeds[k] : route->speeds.back();
            EXPECT_LE(kmh, 20.0f) << "point " << k << ", " << before << " m before the stop";
            if (k > 0) before += (pts[k] - pts[k - 1]).length();
        }
        EXPECT_GT(before, 25.0f) << "the stop comes too soon after the start";
    }
}

TEST_P(LevelRouteTest, StartAndPlacementPointsStandClearOfEveryVolume) {
    const Level& level = GetParam();
    std::vector<std::string> points = {"StartPoint"};
    for (const Step& s : level.steps)
        if (s.placedAt) points.push_back(s.placedAt);
    for (const std::string& p : points) {
        const Vec3 at_ = at(p).position();
        for (const TriggerVolume* v : volumes)
            EXPECT_FALSE(TriggerStep::contains(*v, at_)) << p << " lies in " << below(*v);
    }
}

TEST_P(LevelRouteTest, PassengersWalkToTheDoorOfTheVanAtTheirStopOrAwayFromIt) {
    const Level& level = GetParam();
    SceneObject* van = w.scene().find(level.van);
    ASSERT_NE(van, nullptr);
    SceneObject* boarding = van->findChild("Boarding");
    ASSERT_NE(boarding, nullptr);
    const TriggerVolume* door = boarding->get<TriggerVolume>();
    ASSERT_NE(door, nullptr);
    for (const Step& s : level.steps) {
        if (!s.placedAt) continue;
        SCOPED_TRACE(s.placedAt);
        const bool dropOff = at(s.volume).tag().find("Drop") != std::string::npos;
        // The van stands at the point, as the stop places it.
        van->setPosition(at(s.placedAt).position());
        van->setRotation(at(s.placedAt).rotation());
        int boarders = 0, leavers = 0;
        SceneObject& passengers = at("Passengers");
        for (std::size_t g = 0; g < passengers.childCount(); ++g) {
            SceneObject& group = *passengers.child(g);
            for (std::size_t i = 0; i < group.childCount(); ++i) {
                const PathFollower* f = group.child(i)->get<PathFollower>();
                if (!f || f->path.size() < 2) continue;
                const std::string who = group.child(i)->path();
                if (TriggerStep::contains(*door, f->path.back())) {
                    ++boarders;
                    EXPECT_FALSE(TriggerStep::contains(*door, f->path.front())) << who << " waits in the door";
                    EXPECT_LT((group.child(i)->position() - f->path.front()).length(), 1e-3f) << who;
                    continue;
                }
                if ((f->path.front() - boarding->position()).length() > 5) continue;
                // Someone getting off: from beside the door out, never through it.
                ++leavers;
                for (std::size_t k = 0; k + 1 < f->path.size(); ++k)
                    for (int t = 0; t <= 40; ++t) {
                        const Vec3 p = f->path[k] + (f->path[k + 1] - f->path[k]) * (t / 40.0f);
                        EXPECT_FALSE(TriggerStep::contains(*door, p)) << who << " walks back through the door";
                    }
            }
        }
        if (dropOff) {
            EXPECT_EQ(boarders, 0);
            EXPECT_GT(leavers, 0) << "nobody gets off at " << s.placedAt;
        } else {
            EXPECT_GT(boarders, 0) << "nobody walks to the door at " << s.placedAt;
        }
    }
}

// Movers go from where they stand: a figure or an animal saved away from the
// first point of its way would first walk (or run) over to it.
void movers(SceneObject& o, std::vector<SceneObject*>& out) {
    if (o.get<PathFollower>() || o.get<RouteMover>()) out.push_back(&o);
    for (std::size_t i = 0; i < o.childCount(); ++i) movers(*o.child(i), out);
}

TEST_P(LevelRouteTest, EveryFigureAndAnimalStandsAtTheStartOfItsWay) {
    std::vector<SceneObject*> found;
    movers(*root, found);
    ASSERT_FALSE(found.empty());
    int figures = 0;
    for (SceneObject* o : found) {
        const auto* f = o->get<PathFollower>();
        const auto* r = o->get<RouteMover>();
        const std::vector<Vec3>& way = f ? f->path : r->route;
        ASSERT_GE(way.size(), 2u) << o->path();
        EXPECT_LT((o->position() - way.front()).length(), 0.01f) << o->path();
        for (std::size_t k = 1; k < way.size(); ++k) EXPECT_GT((way[k] - way[k - 1]).length(), 0.5f) << o->path();
        if (f) ++figures;
    }
    EXPECT_GT(figures, 0);
}

INSTANTIATE_TEST_SUITE_P(Shipped, LevelRouteTest, ::testing::ValuesIn(kLevels),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vanride
