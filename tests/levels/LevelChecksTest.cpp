// What the content check demands of the level scripts' scene data: the
// placement points, checkpoints with both children, and every stop volume
// under the marker its entry hides (else a final drop-off could pay twice).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/GameClasses.h"
#include "engine/content/ClassRegistry.h"
#include "engine/content/SceneLoader.h"
#include "engine/scene/Scene.h"
#include "support/TestWorld.h"

namespace vanride {
namespace {

// Builds a registry, world and scene of its own on each call, so no case sees another's objects.
// The returned list holds the loader's messages; an empty one means the level was accepted.
std::vector<std::string> load(const std::string& text) {
    ClassRegistry classes;
    addGameClasses(classes);
    // Declared before the scene, so it is destroyed after it.
    test::TestWorld w;  // the services the behaviours reach while they are made
    Scene s("T", 0);
    return SceneLoader(classes).loadText(text, "content/T.json", s);
}

// A JSON array of n quoted paths: points(2) gives ["Levels/Points/P0", "Levels/Points/P1"], and 0
// gives []. Above 14 it would name objects that scene() doesn't create.
std::string points(int n) {
    std::string list;
    for (int i = 0; i < n; ++i) list += std::string(i ? ", " : "") + "\"Levels/Points/P" + std::to_string(i) + "\"";
    return "[" + list + "]";
}

// A level with one stop and one checkpoint; `extra` goes into the level root.
std::string scene(const std::string& checkpointChildren, const std::string& extra, int pointCount) {
    // Fourteen point objects exist whatever pointCount is. With 13, P13 is still in the scene but
    // not listed, so the length of the field is the only thing that changes.
    std::string pts;
    for (int i = 0; i < 14; ++i) pts += std::string(i ? ", " : "") + "{\"name\": \"P" + std::to_string(i) + "\"}";
    // `extra` lands right after the last child of the level root, so a non-empty one must begin
    // with a comma. The pick-up marker carries the stop's tag itself, while the drop-off has it on
    // a child; both forms must pass.
    return R"({"objects": [
        {"name": "Levels", "children": [
            {"name": "Points", "children": [)" + pts + R"(]},
            {"name": "ParkingpointL1", "tag": "PickPersonL1", "components": [{"type": "TriggerVolume"}]},
            {"name": "ParkingpointL1P2", "children": [
                {"name": "Volume", "tag": "DropPersonL1", "components": [{"type": "TriggerVolume"}]}]},
            {"name": "CheckPointsL1", "children": [
                {"name": "Checkpoint1", "tag": "Checkpoint", "children": [)" + checkpointChildren + R"(]}]})" +
           extra + R"(
        ]},
        {"name": "Van", "components": [{"type": "CarPlayer", "fields": {
            "ParkingpointL1P1": "Levels/ParkingpointL1", "ParkingpointL1P2": "Levels/ParkingpointL1P2",
            "CheckPointsL1": "Levels/CheckPointsL1", "Lev1PlayerPos": )" +
           points(pointCount) + R"(}}]}]})";
}

// The second child is saved inactive, so the good level also shows that hidden children count
// towards the two.
const std::string kTwoChildren = R"({"name": "Sign"}, {"name": "Passed", "active": false})";

TEST(LevelChecks, AGoodLevelPasses) { EXPECT_EQ(load(scene(kTwoChildren, "", 14)), std::vector<std::string>{}); }

// Each case changes one thing in the scene that passes above. Whole lists are compared, so a
// second message caused by the same fault fails the case too.
TEST(LevelChecks, EachFaultIsRejectedNamingFileObjectAndField) {
    const std::string S = "content/T.json: Van: CarPlayer.";
    struct Case {
        const char* what;
        std::string text;
        std::vector<std::string> faults;
    };
    // In the drop-off case the proper volume stays under its marker, so one correct volume doesn't
    // excuse a stray. The last case's object has the tag but no TriggerVolume and sits a level
    // deeper: the tag alone is enough to reject it.
    const std::vector<Case> cases = {
        {"too few placement points", scene(kTwoChildren, "", 13), {S + "Lev1PlayerPos: has 13 entries, needs at least 14"}},
        {"a checkpoint with one child", scene(R"({"name": "Sign"})", "", 14),
         {S + "CheckPointsL1: checkpoint \"Levels/CheckPointsL1/Checkpoint1\" has 1 child, needs 2"}},
        {"a checkpoint without children", scene("", "", 14),
         {S + "CheckPointsL1: checkpoint \"Levels/CheckPointsL1/Checkpoint1\" has 0 children, needs 2"}},
        {"a final drop-off volume beside its marker",
         scene(kTwoChildren, R"(, {"name": "Loose", "tag": "DropPersonL1", "components": [{"type": "TriggerVolume"}]})", 14),
         {S + "ParkingpointL1P2: \"Levels/Loose\" is not under \"Levels/ParkingpointL1P2\""}},
        {"a pick-up volume deeper elsewhere",
         scene(kTwoChildren, R"(, {"name": "Road", "children": [{"name": "Stop", "tag": "PickPersonL1"}]})", 14),
         {S + "ParkingpointL1P1: \"Levels/Road/Stop\" is not under \"Levels/ParkingpointL1\""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(load(c.text), c.faults);
    }
}

TEST(LevelChecks, GameManagerNeedsAPickUpCameraForEveryRig) {
    // The same camera fills all three entries, so each path resolves and only the count is at
    // fault.
    const std::string text = R"({"objects": [{"name": "Cam"},
        {"name": "GameManager", "components": [{"type": "GameManager", "fields": {"PickCamera": ["Cam", "Cam", "Cam"]}}]}]})";
    EXPECT_EQ(load(text), std::vector<std::string>{
                              "content/T.json: GameManager: GameManager.PickCamera: has 3 entries, needs at least 4"});
}

}  // namespace
}  // namespace vanride
