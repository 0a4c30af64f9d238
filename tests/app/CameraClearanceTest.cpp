// Every camera the shipped campaign shows besides the follow camera (the
// levels' intro flyovers and cutscenes, the stop and weather cameras) stays
// outside every solid thing at every frame: houses, walls, trees, vans,
// figures and animals. The whole campaign is played by the autopilot from an
// empty store, headless through Bullet, and the drawn camera is looked at
// after each frame, so the vans stand where the game really put them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/Autoplay.h"
#include "core/PrefsKeys.h"
#include "engine/scene/MoverStep.h"
#include "engine/scene/Scene.h"
#include "engine/services/SimulatedAdService.h"
#include "physics/BulletPhysics.h"
#include "platform/Camera.h"
#include "platform/Cutscene.h"
#include "platform/MeshRenderer.h"
#include "platform/RigidBody.h"
#include "platform/VehicleCamera.h"
#include "platform/VehicleController.h"
#include "support/ShippedContent.h"

namespace vanride {
namespace {

// Closer than this to a surface the near plane cuts into it.
constexpr float kClearance = 0.08f;

enum class Shape { Box, Ellipsoid };

struct Solid {
    const SceneObject* object;
    Shape shape;
    Vec3 half;  // half size, local axes
};

// What a camera must never be inside: drawn solids of a size to be seen
// into. Flat sheets (the ground, roads, tiles) and level meshes that are
// not one unit across are left out; unit meshes (house walls, roofs, van
// bodies) are stretched by their size like a box.
bool solidShape(const MeshRenderer& r, Shape& shape) {
    const std::string& m = r.mesh;
    if (m == "box" || m == "cylinder" || m == "cone") return shape = Shape::Box, true;
    if (m == "sphere") return shape = Shape::Ellipsoid, true;
    for (const char* unit : {"meshes/house", "meshes/van", "meshes/roof_gable"})
        if (m.starts_with(unit)) return shape = Shape::Box, true;
    return false;
}

void collect(const SceneObject& o, std::vector<Solid>& out) {
    if (!o.activeInHierarchy()) return;
    for (const MeshRenderer* r : o.getAll<MeshRenderer>()) {
        Shape shape;
        if (!r->enabled() || !solidShape(*r, shape)) continue;
        const Vec3 half{std::fabs(r->size.x) / 2, std::fabs(r->size.y) / 2, std::fabs(r->size.z) / 2};
        // A sign or a lamp thinner than the clearance is nothing to be inside.
        if (half.x < kClearance || half.y < kClearance || half.z < kClearance) continue;
        out.push_back({&o, shape, half});
    }
    for (std::size_t i = 0; i < o.childCount(); ++i) collect(*o.child(i), out);
}

bool inside(const Solid& s, Vec3 p) {
    const Vec3 d = s.object->rotation().conjugate().rotate(p - s.object->position());
    if (s.shape == Shape::Box)
        return std::fabs(d.x) < s.half.x + kClearance && std::fabs(d.y) < s.half.y + kClearance &&
               std::fabs(d.z) < s.half.z + kClearance;
    const float ex = d.x / (s.half.x + kClearance), ey = d.y / (s.half.y + kClearance),
                ez = d.z / (s.half.z + kClearance);
    return ex * ex + ey * ey + ez * ez < 1;
}

bool followsTheVan(const SceneObject& o) {
    for (const SceneObject* p = &o; p; p = p->parent())
        if (p->get<VehicleCamera>()) return true;
    return false;
}

// Played once with each of the four vans a player can own: they differ in size.
class CameraClearance : public test::ShippedContentFixture<::testing::TestWithParam<int>> {};

TEST_P(CameraClearance, NoShownCameraOfTheCampaignIsInsideASolidAtAnyFrame) {
    w.prefs().setInt(keys::character(GetParam()), 1);
    w.prefs().setInt(keys::SelectedCharacter, GetParam());
    BulletPhysics physics(w.engine());
    SimulatedAdService ads;
    AdService::setInstance(&ads);
    ASSERT_TRUE(w.engine().scenes().loadNow(0));
    Autoplay::Options options;
    options.ads = &ads;
    Autoplay autoplay(w.engine(), options);

    std::vector<Solid> solids;
    std::set<std::string> seenCameras;
    std::map<std::string, std::string> faults;  // first fault of each camera and solid
    int cameraFrames = 0;
    // The campaign takes about twenty minutes of game time.
    const double limit = 3600;
    while (w.time() < limit && autoplay.beforeFrame() == Autoplay::State::Running) {
        ads.update();
        w.frame();
        Scene& scene = w.scene();
        if (scene.name() != "GamePlay") continue;
        Camera* camera = scene.viewCamera(w.engine().frameCount(), true);
        if (!camera || followsTheVan(camera->object())) continue;
        ++cameraFrames;
        seenCameras.insert(camera->object().path());
        solids.clear();
        for (const SceneObject* root : scene.roots()) collect(*root, solids);
        const Vec3 p = camera->object().position();
        for (const Solid& s : solids) {
            if (!inside(s, p)) continue;
            const std::string key = camera->object().path() + " in " + s.object->path();
            if (faults.count(key)) continue;
            std::ostringstream at;
            at.precision(1);
            at << std::fixed << "at " << w.time() << " s, camera at (" << p.x << ", " << p.y << ", " << p.z << ")";
            faults[key] = at.str();
        }
    }
    AdService::setInstance(nullptr);
    EXPECT_EQ(autoplay.state(), Autoplay::State::Done) << autoplay.error();
    for (const auto& [key, at] : faults) ADD_FAILURE() << key << " " << at;
    // The flyovers of all five levels were seen, and their cutscenes.
    for (const char* level : {"Level1", "Level2", "Level3", "Level4", "Level5"}) {
        bool seen = false;
        for (const auto& path : seenCameras) seen |= path.find(std::string("/") + level + "/") != std::string::npos;
        EXPECT_TRUE(seen) << "no camera of " << level << " was shown";
    }
    EXPECT_GT(cameraFrames, 60 * 60) << "the intros alone run for minutes";
}

INSTANTIATE_TEST_SUITE_P(EachVan, CameraClearance, ::testing::Values(0, 1, 2, 3));

// Every solid of a subtree, shown or not (a level's scenery stands still).
void collectAll(const SceneObject& o, std::vector<Solid>& out) {
    for (const MeshRenderer* r : o.getAll<MeshRenderer>()) {
        Shape shape;
        if (!solidShape(*r, shape)) continue;
        const Vec3 half{std::fabs(r->size.x) / 2, std::fabs(r->size.y) / 2, std::fabs(r->size.z) / 2};
        if (half.x < kClearance || half.y < kClearance || half.z < kClearance) continue;
        out.push_back({&o, shape, half});
    }
    for (std::size_t i = 0; i < o.childCount(); ++i) collectAll(*o.child(i), out);
}

void everyCutscene(SceneObject& o, std::vector<Cutscene*>& out) {
    for (Cutscene* c : o.getAll<Cutscene>()) out.push_back(c);
    for (std::size_t i = 0; i < o.childCount(); ++i) everyCutscene(*o.child(i), out);
}

void everyCamera(SceneObject& o, std::vector<Camera*>& out) {
    for (Camera* c : o.getAll<Camera>()) out.push_back(c);
    for (std::size_t i = 0; i < o.childCount(); ++i) everyCamera(*o.child(i), out);
}

bool onAVan(const SceneObject& o) {
    for (const SceneObject* p = &o; p; p = p->parent())
        if (p->get<VehicleCamera>() || p->get<VehicleController>() || p->get<RigidBody>()) return true;
    return false;
}

// Every cutscene of the content flown frame by frame, whether the autoplay
// shows it or not, and every camera that stands still (stops, weather
// offers), against the buildings, trees, walls and street of every level:
// the still solids, which are the same in every run.
class CameraClearanceEveryFrame : public test::ShippedContentFixture<> {};

TEST_F(CameraClearanceEveryFrame, EveryCutsceneAndStillCameraStaysOutOfTheLevelsScenery) {
    auto index = w.engine().scenes().indexOf("GamePlay");
    ASSERT_TRUE(index && w.engine().scenes().loadNow(*index));
    Scene& scene = w.scene();
    std::vector<Solid> solids;
    for (int n = 1; n <= 5; ++n) {
        SceneObject* scenery = scene.find("Levels/Level" + std::to_string(n) + "/Scenery");
        ASSERT_NE(scenery, nullptr) << n;
        collectAll(*scenery, solids);
    }
    ASSERT_GT(solids.size(), 500u);
    std::vector<Cutscene*> cutscenes;
    std::vector<Camera*> cameras;
    for (SceneObject* root : scene.roots()) {
        everyCutscene(*root, cutscenes);
        everyCamera(*root, cameras);
    }
    std::map<std::string, std::string> faults;
    auto look = [&](const SceneObject& camera, double t) {
        const Vec3 p = camera.position();
        for (const Solid& s : solids) {
            if (!inside(s, p)) continue;
            const std::string key = camera.path() + " in " + s.object->path();
            if (faults.count(key)) continue;
            std::ostringstream at;
            at.precision(2);
            at << std::fixed << "at " << t << " s, (" << p.x << ", " << p.y << ", " << p.z << ")";
            faults[key] = at.str();
        }
    };
    std::set<const SceneObject*> flown;
    int frames = 0;
    for (Cutscene* c : cutscenes)
        for (const CutsceneTrack& track : c->tracks) {
            if (!track.target || !track.target->get<Camera>() || track.keys.empty()) continue;
            flown.insert(track.target);
            const double end = std::max(c->duration, track.keys.back().time);
            for (double t = 0; t <= end + 1e-9; t += 1.0 / 60) {
                MoverStep::pose(track, t);
                look(*track.target, t);
                ++frames;
            }
        }
    int still = 0;
    for (Camera* c : cameras) {
        if (flown.count(&c->object()) || onAVan(c->object())) continue;
        look(c->object(), 0);
        ++still;
    }
    for (const auto& [key, at] : faults) ADD_FAILURE() << key << " " << at;
    // Every level's intro and cutscenes were flown, for minutes in all.
    EXPECT_GE(flown.size(), 10u);
    EXPECT_GT(frames, 60 * 120);
    EXPECT_GT(still, 0);
    std::printf("%zu cutscene cameras flown over %d frames, %d still cameras, %zu solids\n", flown.size(), frames, still,
                solids.size());
}

// The test's geometry: a point just outside a box, an ellipsoid's corner.
TEST(CameraClearanceGeometry, InsideKnowsBoxesAndEllipsoids) {
    test::TestWorld w;
    SceneObject& o = w.object("Thing");
    o.setPosition({10, 0, 0});
    o.setRotation(Quat::euler(0, 90, 0));  // local x runs along world -z
    const Solid box{&o, Shape::Box, {2, 1, 0.5f}};
    EXPECT_TRUE(inside(box, {10, 0, 1.9f}));
    EXPECT_FALSE(inside(box, {10, 0, 2.2f}));
    EXPECT_FALSE(inside(box, {11.9f, 0, 0}));
    const Solid ball{&o, Shape::Ellipsoid, {1, 1, 1}};
    EXPECT_TRUE(inside(ball, {10.5f, 0.5f, 0}));
    EXPECT_FALSE(inside(ball, {10.8f, 0.8f, 0}));
}

}  // namespace
}  // namespace vanride
