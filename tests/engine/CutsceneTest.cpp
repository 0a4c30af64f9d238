// Cutscene playback on the headless clock: while its object is shown, the
// game time since it was shown places each track's target between its keys;
// shown again it starts over. And the content checks of its tracks.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/content/ClassRegistry.h"
#include "engine/content/SceneLoader.h"
#include "engine/scene/BuiltinComponents.h"
#include "engine/scene/Scene.h"
#include "platform/Cutscene.h"
#include "support/TestWorld.h"

namespace vanride {
namespace {

using test::TestWorld;

void expectAt(Vec3 got, Vec3 want, float tolerance = 2e-3f) {
    EXPECT_NEAR(got.x, want.x, tolerance);
    EXPECT_NEAR(got.y, want.y, tolerance);
    EXPECT_NEAR(got.z, want.z, tolerance);
}

// Where a rotation points the nose (+z) and the roof (+y); the same for q
// and -q.
void expectTurn(Quat got, Quat want) {
    expectAt(got.rotate({0, 0, 1}), want.rotate({0, 0, 1}));
    expectAt(got.rotate({0, 1, 0}), want.rotate({0, 1, 0}));
}

CutsceneKey key(double time, Vec3 position, Vec3 rotation = {}) {
    CutsceneKey k;
    k.time = time;
    k.position = position;
    k.rotation = rotation;
    return k;
}

class Cutscenes : public ::testing::Test {
protected:
    Cutscenes() {
        // A flight: along -8 z for 2 s while turning to face +x, then up and
        // round, tipping the nose down by 20 degrees.
        CutsceneTrack flight;
        flight.target = &camera;
        flight.keys = {key(0, {0, 2, -8}), key(2, {10, 2, -8}, {0, 90, 0}), key(4, {10, 5, 0}, {20, 90, 0})};
        // A figure that waits a second, then walks 4 m in 2 s.
        CutsceneTrack walk;
        walk.target = &figure;
        walk.keys = {key(1, {3, 0, 0}), key(3, {3, 0, 4})};
        cutscene.tracks = {flight, walk};
        cutscene.duration = 5;
        figure.setPosition({50, 0, 50});
    }
    // Shows the timeline and runs the frame it is shown in; returns that
    // frame's game time, the cutscene's 0.
    double show() {
        timeline.setActive(true);
        w.frame();
        return w.time();
    }

    TestWorld w;
    SceneObject& timeline = w.object("TimelineL4P2", nullptr, false);
    SceneObject& camera = w.object("Camera", &timeline);
    SceneObject& figure = w.object("Figure");
    Cutscene& cutscene = timeline.add<Cutscene>();
};

TEST_F(Cutscenes, AHiddenCutsceneMovesNothing) {
    w.runFor(1);
    expectAt(figure.position(), {50, 0, 50});
    EXPECT_EQ(cutscene.playedSeconds(), 0);
}

TEST_F(Cutscenes, TheCameraTrackReachesEachKeyAtItsTimeAndMovesEvenlyBetween) {
    const double zero = show();
    EXPECT_EQ(cutscene.playedSeconds(), 0);
    expectAt(camera.position(), {0, 2, -8});
    expectTurn(camera.rotation(), Quat{});
    // Before its first key the figure holds that key's pose.
    expectAt(figure.position(), {3, 0, 0});

    w.runUntil(zero + 1);
    EXPECT_NEAR(cutscene.playedSeconds(), 1, 1e-9);
    expectAt(camera.position(), {5, 2, -8});
    expectTurn(camera.rotation(), Quat::euler(0, 45, 0));  // half the turn at half the time
    expectAt(figure.position(), {3, 0, 0});

    w.runUntil(zero + 2);
    expectAt(camera.position(), {10, 2, -8});
    expectTurn(camera.rotation(), Quat::euler(0, 90, 0));
    expectAt(figure.position(), {3, 0, 2});

    w.runUntil(zero + 3);
    expectAt(camera.position(), {10, 3.5f, -4});
    expectTurn(camera.rotation(), Quat::euler(10, 90, 0));
    expectAt(figure.position(), {3, 0, 4});

    w.runUntil(zero + 4);
    expectAt(camera.position(), {10, 5, 0});
    expectTurn(camera.rotation(), Quat::euler(20, 90, 0));

    // After its last key a target holds it.
    w.runUntil(zero + 6);
    expectAt(camera.position(), {10, 5, 0});
    expectTurn(camera.rotation(), Quat::euler(20, 90, 0));
    expectAt(figure.position(), {3, 0, 4});
}

TEST_F(Cutscenes, ShownAgainItStartsOverAtZero) {
    const double zero = show();
    w.runUntil(zero + 3);
    expectAt(camera.position(), {10, 3.5f, -4});

    timeline.setActive(false);
    w.runFor(2);
    EXPECT_EQ(cutscene.playedSeconds(), 0);
    expectAt(camera.position(), {10, 3.5f, -4});  // left where it was

    const double again = show();
    EXPECT_EQ(cutscene.playedSeconds(), 0);
    expectAt(camera.position(), {0, 2, -8});
    w.runUntil(again + 1);
    expectAt(camera.position(), {5, 2, -8});

    // Hidden and shown within one frame, it starts over too.
    timeline.setActive(false);
    timeline.setActive(true);
    w.frame();
    EXPECT_EQ(cutscene.playedSeconds(), 0);
    expectAt(camera.position(), {0, 2, -8});
}

TEST_F(Cutscenes, KeysAreWorldPosesWhateverTheTargetsParent) {
    timeline.setPosition({100, 0, 0});
    timeline.setRotation(Quat::euler(0, 180, 0));
    show();
    expectAt(camera.position(), {0, 2, -8});
    expectTurn(camera.rotation(), Quat{});
}

TEST_F(Cutscenes, ARotationTurnsTheShortWayRound) {
    CutsceneTrack pan;
    pan.target = &camera;
    pan.keys = {key(0, {}, {0, 170, 0}), key(2, {}, {0, -170, 0})};  // 20 degrees through 180, not 340
    cutscene.tracks = {pan};
    const double zero = show();
    w.runUntil(zero + 1);
    expectTurn(camera.rotation(), Quat::euler(0, 180, 0));
    w.runUntil(zero + 1.5);
    expectTurn(camera.rotation(), Quat::euler(0, -175, 0));
}

std::vector<std::string> load(const std::string& fields) {
    ClassRegistry registry;
    addBuiltinComponents(registry);
    Scene scene("T", 0);
    return SceneLoader(registry).loadText(R"({"objects": [{"name": "Cam"},
        {"name": "Intro", "components": [{"type": "Cutscene", "fields": )" + fields + R"(}]}]})",
                                          "content/T.json", scene);
}

TEST(CutsceneContent, TracksNeedATargetAndKeysInTimeOrderWithinTheDuration) {
    struct Case {
        const char* what;
        std::string fields;
        std::vector<std::string> faults;
    };
    const std::string C = "content/T.json: Intro: Cutscene.";
    const std::vector<Case> cases{
        {"a good cutscene",
         R"({"duration": 4, "tracks": [{"target": "Cam", "keys": [{"time": 0}, {"time": 2}, {"time": 2}, {"time": 4}]}]})",
         {}},
        {"no duration: any times", R"({"tracks": [{"target": "Cam", "keys": [{"time": 0}, {"time": 90}]}]})", {}},
        {"no tracks", R"({"duration": 10})", {}},
        {"a track without a target", R"({"tracks": [{"target": null, "keys": [{"time": 0}]}]})",
         {C + "tracks[0].target: a track needs a target"}},
        {"a track without keys", R"({"tracks": [{"target": "Cam", "keys": []}]})",
         {C + "tracks[0].keys: a track needs at least one key"}},
        {"keys out of order",
         R"({"tracks": [{"target": "Cam", "keys": [{"time": 0}]},
                        {"target": "Cam", "keys": [{"time": 1}, {"time": 4}, {"time": 3.5}]}]})",
         {C + "tracks[1].keys[2].time: 3.5 comes before the previous key's 4; keys go in time order"}},
        {"keys past the duration",
         R"({"duration": 10, "tracks": [{"target": "Cam", "keys": [{"time": 0}, {"time": 10}, {"time": 12.5}]}]})",
         {C + "tracks[0].keys[2].time: 12.5 is past the cutscene's duration, 10"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(load(c.fields), c.faults);
    }
}

}  // namespace
}  // namespace vanride
