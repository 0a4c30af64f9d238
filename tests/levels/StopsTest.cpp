// The stops: the van held and placed, the pick-up camera, the doors, the
// passengers, and the controls back after the design's times.
#include <string>
#include <vector>

#include "levels/LevelFixture.h"

namespace vanride::test {
namespace {

// Plays the stops of the five levels against the clock and checks what the player has at each
// moment: controls, cameras, cover, doors, sounds and the van's place. StopTest runs one shared
// scenario for each row of kStops, looking up the marker, placement point, passenger group and
// camera that the row names. The LevelTest cases after it cover what single stops do differently
// and what happens when a GameManager or a list entry is missing. A test starts a level first and
// then enters a volume; the times that follow are counted from that entry and checked in rising
// order.
struct Stop {
    const char* tag;
    int levelNo;
    const char* marker;       // hidden on entry
    std::size_t point;        // where the van is put
    double controlsBack;      // seconds from the entry
    const char* group;        // the passengers walked
    double groupStarts;       // seconds from the entry
    int pickCamera;           // the rig's pick-up camera shown meanwhile, or -1
};
// These stops hand the controls back. A stop that ends the level shows the completion panel
// instead, so it would fail the shared scenario and does not belong here. The rows of L2 and L5
// use the same camera 1, as both levels drive Vans/Player2.
const std::vector<Stop> kStops = {
    {"PickPersonL1", 2, "ParkingpointL1P1", 0, 31, "Level1Passengers", 9, 0},
    {"PickP2L1", 2, "PickP2L1", 1, 12.5, "Level1P2Passengers", 2.5, -1},
    {"PickPersonL2", 0, "ParkingpointL2", 3, 26, "Level2Passengers", 9, 1},
    {"PickP2L2", 0, "PickP2L2", 4, 19.5, "Level2P2Passengers", 8.5, 1},
    {"DropPersonL2", 0, "DropP1L2", 5, 18.5, "Level2P3PassengersD1", 8.5, 1},
    {"PickPersonL3", 1, "ParkingpointL3", 7, 44.8, "Level3Passengers", 31.8, 2},
    {"PickPersonL4", 3, "ParkingpointL4", 9, 29, "Level4Passengers", 9, 3},
    {"PickPersonL5", 4, "ParkingpointL5", 11, 25, "Level5Passengers", 9, 1},
    {"PickP2L5", 4, "ParkingpointL5P2", 12, 19.5, "Level5P2Passengers", 8.5, 1},
};

// gtest finds this by argument-dependent lookup and prints the tag in failure messages, so it has
// to stay in the same namespace as Stop.
void PrintTo(const Stop& s, std::ostream* os) { *os << s.tag; }

// LevelTest already is a gtest fixture, so only the parameter interface is added; TestWithParam
// would bring in a second Test base.
class StopTest : public LevelTest, public ::testing::WithParamInterface<Stop> {};

TEST_P(StopTest, HoldsPlacesWalksAndGivesTheControlsBack) {
    const Stop& s = GetParam();
    startLevel(s.levelNo);
    SceneObject& marker = obj(s.marker);
    // Shown explicitly, so that finding it hidden after the entry proves the stop did it.
    marker.setActive(true);
    SceneObject& stop = volume(s.tag, &marker);
    enter(stop);

    EXPECT_FALSE(marker.activeSelf());
    EXPECT_FALSE(gm->Controls->activeSelf());
    // The raised drag is there right after the entry, before any wait; the release is expected to
    // bring it back to 0.05.
    EXPECT_FLOAT_EQ(body->drag, 4);
    EXPECT_EQ(script->runningSequenceCount(), 1u);

    // Placed under the black cover, wherever in the volume it stopped.
    const double placed = secondsUntil([&] { return (van->position() - points[s.point]->position()).length() < 1e-3f; },
                                       10);
    // The van must not jump at the moment of entry. It is moved about two seconds later, while the
    // cover is still up, and the cover has at most half a second and three frames more.
    EXPECT_GT(placed, 1.9);
    EXPECT_TRUE(gm->BlackPanel->activeSelf());
    expectNear(van->rotation(), points[s.point]->rotation());
    EXPECT_LE(secondsUntil([&] { return !gm->BlackPanel->activeSelf(); }, 10), placed + 0.5 + 3 * kFrame);
    EXPECT_FALSE(gm->FollowCamera->activeSelf());

    PassengerManager* group = groups[s.group];
    // The first two passengers are looked at, so each group named in kStops needs at least two
    // entries, both with a PathFollower.
    auto* first = group->passengers[0]->get<PathFollower>();
    expectSeconds(secondsUntil([&] { return first->startCount() > 0; }, 60), s.groupStarts);
    // Checked when the group sets off, since by the time the controls are back every pick-up
    // camera has to be off.
    if (s.pickCamera >= 0) {
        EXPECT_TRUE(pickCameras[s.pickCamera]->activeSelf());
    }

    // The limit of 60 s leaves room for the longest row, PickPersonL3 with 44.8 s.
    const double back = secondsUntil([&] { return gm->Controls->activeSelf(); }, 60);
    expectSeconds(back, s.controlsBack);
    EXPECT_TRUE(gm->FollowCamera->activeSelf());
    EXPECT_FALSE(gm->BlackPanel->activeSelf());
    EXPECT_FLOAT_EQ(body->drag, 0.05f);
    for (auto* camera : pickCameras) EXPECT_FALSE(camera->activeSelf());
    EXPECT_EQ(group->passengers[1]->get<PathFollower>()->startCount(), 1);
    EXPECT_FALSE(gm->CompletePanel->activeSelf());
    // Only the end of a level may store anything; a stop on the way leaves the preferences empty.
    EXPECT_TRUE(w.prefs().entries().empty());
}

// gtest needs unique names of letters, digits or underscores here, and a new row's tag has to keep
// to that.
INSTANTIATE_TEST_SUITE_P(Levels, StopTest, ::testing::ValuesIn(kStops),
                         [](const auto& info) { return std::string(info.param.tag); });

TEST_F(LevelTest, AStandardPickUpOpensTheDoorAndShowsTheCheckpoints) {
    startLevel(2);
    enter("PickPersonL1");
    // The checks at 7.95 and 8.05 s bracket the opening at 8 s, one second before the passengers
    // start at 9 s.
    atAfterEnter(7.95);
    EXPECT_FALSE(doors[0]->getBool("Open"));
    EXPECT_EQ(plays("PeopleTalking"), 1);
    atAfterEnter(8.05);
    EXPECT_TRUE(doors[0]->getBool("Open"));
    EXPECT_EQ(plays("LoBhai"), 1);
    EXPECT_EQ(plays("PressureSound"), 1);
    atAfterEnter(24.1);
    EXPECT_TRUE(doors[0]->getBool("Close"));
    // The sound plays once for the opening and once for the closing, hence two.
    EXPECT_EQ(plays("PressureSound"), 2);
    atAfterEnter(25.1);
    EXPECT_TRUE(pickCameras[0]->get<Animator>()->getBool("Back"));
    atAfterEnter(31.1);
    EXPECT_TRUE(on("CheckPointsL1"));
    EXPECT_FALSE(cue("PeopleTalking").isPlaying());
    EXPECT_EQ(rigBodies[0]->interpolation, Interpolation::Interpolate);
    // The van is handed back with a new track and its paint buttons.
    EXPECT_TRUE(gm->bgMusicSource->isPlaying());
    EXPECT_EQ(pattern(paintButtons[0]), "11");
}

TEST_F(LevelTest, TheLastPickUpOfL5QuietensTheVanAndShowsTheAnimals) {
    startLevel(4);
    // Both sources are started beforehand; if they were idle, the silence checks would pass
    // without the stop doing anything.
    cue("GPMSound").play();
    indicator->play();
    enter("PickPersonL5");
    atAfterEnter(1.05);
    EXPECT_FALSE(cue("GPMSound").isPlaying());
    EXPECT_FALSE(indicator->isPlaying());
    atAfterEnter(25.1);
    EXPECT_TRUE(on("CheckPointsL5"));
    EXPECT_TRUE(on("AnimalsL5"));
    EXPECT_EQ(plays("LoBhai"), 0);
}

TEST_F(LevelTest, TheL4PickUpShowsThePublicAfterTheVanIsReleased) {
    startLevel(3);
    obj("PublickDataL4").setActive(false);
    enter("PickPersonL4");
    // The checks at 28.9 and 29.1 s bracket the release at 29 s.
    atAfterEnter(28.9);
    EXPECT_FALSE(on("PublickDataL4"));
    atAfterEnter(29.1);
    EXPECT_TRUE(on("PublickDataL4"));
    EXPECT_TRUE(on("CheckPointsL4"));
    // Rig 4 opens both its doors.
    EXPECT_TRUE(doors[3]->getBool("Close"));
    EXPECT_TRUE(doors[4]->getBool("Close"));
}

// The cutscene pushes everything back: the group sets off at 31.8 s instead of the 9 s of the
// other first pick-ups, and camera 2 is shown only once the timeline is off.
TEST_F(LevelTest, TheBikePickUpPlaysItsCutsceneFirst) {
    startLevel(1);
    obj("PStandPasenger").setActive(true);
    obj("BikeUpD").setActive(true);
    enter("PickPersonL3");
    atAfterEnter(2.6);
    EXPECT_TRUE(on("TimelineL3P2"));
    EXPECT_FALSE(on("PStandPasenger"));
    EXPECT_FALSE(pickCameras[2]->activeSelf());
    atAfterEnter(25.9);
    EXPECT_FALSE(on("TimelineL3P2"));
    EXPECT_TRUE(on("PStandPasenger"));
    EXPECT_TRUE(on("BusBike"));
    EXPECT_FALSE(on("BikeUpD"));
    EXPECT_TRUE(pickCameras[2]->activeSelf());
    atAfterEnter(44.9);
    EXPECT_TRUE(on("SittingPesengerL3"));
    // The next parking marker is still hidden at 44.9 s, just after the release at 44.8 s, and
    // appears with the goat sound within the following second.
    EXPECT_FALSE(on("ParkingpointL3P2"));
    EXPECT_EQ(plays("GoatSound"), 0);
    atAfterEnter(45.9);
    EXPECT_TRUE(on("ParkingpointL3P2"));
    EXPECT_EQ(plays("GoatSound"), 1);
    EXPECT_EQ(plays("PeopleTalking"), 0);
}

// This is the stop with camera -1 in kStops. Rig 1's door stays shut, so the pressure sound that
// goes with its movement is not played either.
TEST_F(LevelTest, TheBackDoorPickUpUsesItsCutsceneInsteadOfTheCamera) {
    startLevel(2);
    enter("PickP2L1");
    atAfterEnter(2.6);
    EXPECT_TRUE(on("BackdorTimeL"));
    atAfterEnter(12.6);
    EXPECT_FALSE(on("BackdorTimeL"));
    EXPECT_FALSE(doors[0]->getBool("Open"));
    EXPECT_FALSE(pickCameras[0]->activeSelf());
    EXPECT_EQ(plays("PressureSound"), 0);
}

TEST_F(LevelTest, TheSecondL5PickUpRetunesTheEngine) {
    startLevel(4);
    enter("AL5SpeedUp");
    enter("PickP2L5");
    atAfterEnter(19.6);
    EXPECT_EQ(vehicle->engineTorque, 180);
    EXPECT_EQ(vehicle->maxSpeed, 80);
    EXPECT_EQ(plays("JaldiAio"), 1);
    EXPECT_EQ(plays("GoatSound"), 1);
}

TEST_F(LevelTest, TheIntermediateDropOffLeavesTheStandingPassenger) {
    startLevel(0);
    obj("Sitp1").setActive(true);
    enter("DropPersonL2");
    atAfterEnter(2.6);
    EXPECT_TRUE(on("DropPesengerL2P1"));
    EXPECT_FALSE(on("Sitp1"));
    atAfterEnter(15.6);
    EXPECT_FALSE(on("DropPesengerL2P1"));
    EXPECT_TRUE(on("PStand"));
    EXPECT_TRUE(pickCameras[1]->activeSelf());
}

// Without a GameManager the steps that need it are skipped, the waits are kept.
TEST_F(LevelTest, APickUpWithoutAGameManagerKeepsItsTimesAndWarnsOnce) {
    startLevel(2);
    gm->object().remove();
    w.frame();
    ASSERT_EQ(GameManager::Instance, nullptr);
    enter("PickPersonL1");
    expectSeconds(secondsUntil([&] { return gm->Controls->activeSelf(); }, 60), 31);
    auto warnings = w.log().containing("GameManager.Instance");
    // Several steps of the stop need the GameManager, yet the log gets a single warning.
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0].level, LogLevel::Warning);
    EXPECT_TRUE(on("CheckPointsL1"));
}

// A placement list shorter than the stops need: the van is not moved, the stop goes on.
TEST_F(LevelTest, APlacementPointPastTheListWarnsOnceAndLeavesTheVan) {
    // Thirteen entries make 0 to 12 valid, so the final stop's point 13 is the first one outside.
    startLevel(4, 13);
    enter("AL5SpeedUp");
    SceneObject& drop = enter("DropPersonL5");
    const Vec3 where = van->position();
    expectSeconds(secondsUntil([&] { return gm->CompletePanel->activeSelf(); }, 60), 24.5);
    expectNear(van->position(), where);
    EXPECT_EQ(w.log().containing("placement point 13 is outside Lev1PlayerPos (13 entries)").size(), 1u);
    (void)drop;
}

TEST_F(LevelTest, APickUpCameraPastTheListWarnsOnceAndTheStopGoesOn) {
    startLevel(3);
    // Three cameras leave 0 to 2 valid, while L4 asks for camera 3. The stop still takes its usual
    // 29 s.
    gm->PickCamera.resize(3);
    enter("PickPersonL4");
    expectSeconds(secondsUntil([&] { return gm->Controls->activeSelf(); }, 60), 29);
    EXPECT_EQ(w.log().containing("pick-up camera 3 is outside GameManager.PickCamera (3 entries)").size(), 1u);
}

}  // namespace
}  // namespace vanride::test
