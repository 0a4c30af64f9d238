// How levels end (final drop-offs, the level-3 end, water), and the driving
// cutscenes, voice sequences and checkpoints on the way.
#include <climits>
#include <string>
#include <vector>

#include "core/PrefsKeys.h"
#include "levels/LevelFixture.h"

namespace vanride::test {
namespace {

// One row for each drop-off that ends a level.
struct FinalStop {
    const char* tag;
    // The index given to startLevel, which the digits in the tag do not follow: DropPersonL1 ends
    // level 2 and DropPersonL3 ends level 1.
    int levelNo;
    // Index into points of the marker where the van must stand once the loading panel is up.
    std::size_t point;
    double complete;  // seconds from the entry to the completion panel
    int unlock;       // the level place unlocked, or -1
};
// Where a place is unlocked it is levelNo + 1, the next level. DropPersonL5 ends level 4 and
// unlocks none.
const std::vector<FinalStop> kFinalStops = {
    {"DropPersonL2S", 0, 6, 25, 1},
    {"DropPersonL1", 2, 2, 49.5, 3},
    {"DropPersonL4", 3, 10, 25.5, 4},
    {"DropPersonL5", 4, 13, 24.5, -1},
    {"DropPersonL3", 1, 8, 22.5, 2},
};

void PrintTo(const FinalStop& s, std::ostream* os) { *os << s.tag; }

class FinalStopTest : public LevelTest, public ::testing::WithParamInterface<FinalStop> {};

// Checks the shared timetable, counted back from complete: unlock 6 s before, advertisement by 3 s
// before, cash and completion panel at the end. For DropPersonL2S that is 19, 22 and 25 s after
// the entry.
TEST_P(FinalStopTest, UnlocksAtTheStartAndPaysAtTheEnd) {
    const FinalStop& s = GetParam();
    startLevel(s.levelNo);
    // Started so that finding the engine off later proves the drop-off stopped it.
    vehicle->startEngine();
    enter(s.tag);
    EXPECT_FALSE(gm->Controls->activeSelf());
    EXPECT_FLOAT_EQ(body->drag, 4);

    // Loading panel, music and unlock 6 s before the panel.
    atAfterEnter(s.complete - 6 - 0.05);
    EXPECT_FALSE(gm->LoadingPanel->activeSelf());
    // No key at all may exist yet, which pins the unlock to the loading panel and not to the
    // entry.
    EXPECT_TRUE(w.prefs().entries().empty());
    atAfterEnter(s.complete - 6 + 0.05);
    EXPECT_TRUE(gm->LoadingPanel->activeSelf());
    EXPECT_EQ(gm->MainMenuMusic->playCount(), 1);
    EXPECT_FALSE(vehicle->engineRunning);
    expectNear(van->position(), points[s.point]->position());
    if (s.unlock >= 0) {
        EXPECT_EQ(w.prefs().getInt(keys::levels(s.unlock), 0), 1);
    }
    // The unlock is stored without the cash, so a player who quits during the loading panel keeps
    // the next level but not the award.
    EXPECT_FALSE(w.prefs().hasKey(keys::TotalCash));

    atAfterEnter(s.complete - 3 + 0.05);
    EXPECT_EQ(adTimes(AdOp::ShowInterstitial).size(), 1u);
    // The completion runs inside the drop-off's own sequence (the level-3 end is GameManager's).
    EXPECT_EQ(script->runningSequenceCount(), std::string(s.tag) == "DropPersonL3" ? 0u : 1u);

    // Times are bracketed by 0.05 s on both sides: for DropPersonL2S the panel must be absent at
    // 24.95 s and present at 25.05 s.
    atAfterEnter(s.complete - 0.05);
    EXPECT_FALSE(gm->CompletePanel->activeSelf());
    atAfterEnter(s.complete + 0.05);
    EXPECT_TRUE(gm->CompletePanel->activeSelf());
    EXPECT_FALSE(gm->LoadingPanel->activeSelf());
    // The default of -1 keeps a missing key apart from a stored zero.
    EXPECT_EQ(w.prefs().getInt(keys::TotalCash, -1), 500);
    EXPECT_EQ(w.prefs().getInt(keys::LevelCash, -1), 500);
    EXPECT_EQ(gm->MissionScore->text, "500");
    // Only the unlock and the two cash keys are written.
    EXPECT_EQ(w.prefs().entries().size(), s.unlock >= 0 ? 3u : 2u);
    EXPECT_FALSE(gm->Controls->activeSelf());
    EXPECT_FALSE(gm->FollowCamera->activeSelf());
}

INSTANTIATE_TEST_SUITE_P(Levels, FinalStopTest, ::testing::ValuesIn(kFinalStops),
                         [](const auto& info) { return std::string(info.param.tag); });

// The black panel hides both switches of the cutscene. It goes up at about 18.5 s, before
// TimelineL1P2 turns on, and again at about 42.5 s, before it turns off.
TEST_F(LevelTest, TheL1DropOffPlaysItsClosingCutsceneUnderTheCover) {
    startLevel(2);
    enter("DropPersonL1");
    atAfterEnter(18.4);
    EXPECT_FALSE(gm->BlackPanel->activeSelf());
    atAfterEnter(18.6);
    EXPECT_TRUE(gm->BlackPanel->activeSelf());
    EXPECT_FALSE(on("TimelineL1P2"));
    atAfterEnter(19.6);
    EXPECT_FALSE(gm->BlackPanel->activeSelf());
    EXPECT_TRUE(on("TimelineL1P2"));
    atAfterEnter(42.4);
    EXPECT_FALSE(gm->BlackPanel->activeSelf());
    atAfterEnter(42.6);
    EXPECT_TRUE(gm->BlackPanel->activeSelf());
    // The cutscene is still on beneath the second cover; it must be gone by 43.6 s, when the
    // loading panel is up.
    EXPECT_TRUE(on("TimelineL1P2"));
    atAfterEnter(43.6);
    EXPECT_FALSE(on("TimelineL1P2"));
    EXPECT_TRUE(gm->LoadingPanel->activeSelf());
    atAfterEnter(49.6);
    EXPECT_FALSE(on("TimelineL1P2"));
    // Unlike the first cover, the second one is still up when the completion panel shows.
    EXPECT_TRUE(gm->BlackPanel->activeSelf());
    EXPECT_TRUE(gm->CompletePanel->activeSelf());
}

TEST_F(LevelTest, TheLevel3EndPlaysItsCutsceneAndUnlocksSixSecondsBeforeTheCash) {
    startLevel(1);
    // The passenger, the music cue and the indicator are switched on first, so that the end has
    // something to turn off.
    obj("SittingPesengerL3").setActive(true);
    cue("GPMSound").play();
    indicator->play();
    enter("DropPersonL3");
    EXPECT_FALSE(cue("GPMSound").isPlaying());
    EXPECT_FALSE(indicator->isPlaying());
    EXPECT_EQ(script->runningSequenceCount(), 0u);
    atAfterEnter(1.6);
    EXPECT_TRUE(gm->BlackPanel->activeSelf());
    // The van disappears under the cover and must be back at its marker by 3.6 s, so its move is
    // not seen.
    EXPECT_FALSE(van->activeSelf());
    atAfterEnter(3.6);
    EXPECT_TRUE(van->activeSelf());
    EXPECT_FALSE(gm->FollowCamera->activeSelf());
    expectNear(van->position(), points[8]->position());
    EXPECT_TRUE(on("TimelineL3P3"));
    EXPECT_FALSE(on("SittingPesengerL3"));
    // The end completes at 22.5 s, so the unlock is due at 16.5 s; the two checks bracket it by
    // 0.05 s.
    atAfterEnter(16.45);
    EXPECT_FALSE(w.prefs().hasKey(keys::levels(2)));
    atAfterEnter(16.55);
    EXPECT_FALSE(on("TimelineL3P3"));
    EXPECT_EQ(w.prefs().getInt(keys::levels(2), 0), 1);
    EXPECT_FALSE(w.prefs().hasKey(keys::TotalCash));
    atAfterEnter(22.55);
    EXPECT_EQ(w.prefs().getInt(keys::TotalCash, 0), 500);
}

TEST_F(LevelTest, TheBalanceSaturatesInsteadOfTurningNegative) {
    startLevel(4);
    // Adding the award of 500 to INT_MAX - 100 would overflow an int, so the stored balance must
    // stop at INT_MAX. The score text still shows the full award.
    w.prefs().setInt(keys::TotalCash, INT_MAX - 100);
    enter("DropPersonL5");
    atAfterEnter(24.6);
    EXPECT_EQ(w.prefs().getInt(keys::TotalCash, 0), INT_MAX);
    EXPECT_EQ(gm->MissionScore->text, "500");
}

TEST_F(LevelTest, ACompletedLevelAddsItsAwardToAnEarlierBalance) {
    startLevel(0);
    w.prefs().setInt(keys::TotalCash, 1200);
    // LevelCash is replaced and not added to: 77 becomes 500, while TotalCash grows from 1200 to
    // 1700.
    w.prefs().setInt(keys::LevelCash, 77);
    w.prefs().setInt(keys::levels(1), 1);
    enter("DropPersonL2S");
    atAfterEnter(25.1);
    EXPECT_EQ(w.prefs().getInt(keys::TotalCash, 0), 1700);
    EXPECT_EQ(w.prefs().getInt(keys::LevelCash, 0), 500);
    EXPECT_EQ(w.prefs().getInt(keys::levels(1), 0), 1);
}

// A final drop-off volume that is not under its marker stays after the
// entry; entering it again must not pay again.
TEST_F(LevelTest, AFinalDropOffEnteredAgainPaysOnce) {
    startLevel(0);
    SceneObject& drop = enter("DropPersonL2S");
    // The first drop-off needs 25 s, so the second entry falls in the middle of it.
    atAfterEnter(3);
    enter(drop);
    // Counted from the second entry, this leaves time for a second 25 s run to finish and pay if
    // nothing stopped it.
    atAfterEnter(60);
    EXPECT_EQ(w.prefs().getInt(keys::TotalCash, 0), 500);
    EXPECT_EQ(w.log().containing("already complete").size(), 1u);
}

TEST_F(LevelTest, TheLevel3EndRunsOncePerScene) {
    startLevel(1);
    SceneObject& drop = enter("DropPersonL3");
    atAfterEnter(0.5);
    leave(drop);
    enter(drop);
    // Well past the 22.5 s the end takes, so a second run would have shown its own advertisement
    // and paid again by now.
    atAfterEnter(40);
    EXPECT_EQ(w.prefs().getInt(keys::TotalCash, 0), 500);
    EXPECT_EQ(adTimes(AdOp::ShowInterstitial).size(), 1u);
    EXPECT_EQ(w.log().containing("level-3 end has already run").size(), 1u);
}

TEST_F(LevelTest, WaterShowsTheFailurePanelASecondLaterEveryTime) {
    startLevel(2);
    vehicle->startEngine();
    SceneObject& water = enter("WaterTag");
    EXPECT_FALSE(vehicle->engineRunning);
    atAfterEnter(0.95);
    EXPECT_FALSE(on("LevelFailPanel"));
    atAfterEnter(1.05);
    EXPECT_TRUE(on("LevelFailPanel"));
    // Water takes away neither the controls nor the camera, unlike a final drop-off.
    EXPECT_TRUE(gm->Controls->activeSelf());
    EXPECT_TRUE(gm->FollowCamera->activeSelf());

    // Panel and engine are put back so that the second entry has to act afresh; water has no flag
    // that blocks a repeat.
    obj("LevelFailPanel").setActive(false);
    vehicle->startEngine();
    leave(water);
    enter(water);
    EXPECT_FALSE(vehicle->engineRunning);
    atAfterEnter(1.05);
    EXPECT_TRUE(on("LevelFailPanel"));
    // A failure writes no progress and no cash, and shows no advertisement.
    EXPECT_TRUE(w.prefs().entries().empty());
    EXPECT_TRUE(adTimes(AdOp::ShowInterstitial).empty());
}

TEST_F(LevelTest, ACheckpointTogglesItsChildrenAndGoesASecondLater) {
    startLevel(2);
    SceneObject& checkpoint = volume("Checkpoint");
    // Creation order matters: the first child is the one turned off, the second the one turned on.
    SceneObject& sign = w.object("Sign", &checkpoint);
    SceneObject& passed = w.object("Passed", &checkpoint, false);
    enter(checkpoint);
    EXPECT_FALSE(sign.activeSelf());
    EXPECT_TRUE(passed.activeSelf());
    // Again within the second: toggled again.
    sign.setActive(true);
    // Both children are reset by hand, so the second entry must do the toggling itself.
    passed.setActive(false);
    leave(checkpoint);
    enter(checkpoint);
    EXPECT_FALSE(sign.activeSelf());
    EXPECT_TRUE(passed.activeSelf());
    w.runUntil(tEnter - 0.1);
    w.frame();
    EXPECT_FALSE(checkpoint.removed());
    atAfterEnter(1.05);
    EXPECT_TRUE(checkpoint.removed());
}

// With a single child there is no second one to turn on. The first is still turned off and the
// volume still removed.
TEST_F(LevelTest, ACheckpointWithTooFewChildrenWarnsOnceAndStillGoes) {
    startLevel(2);
    SceneObject& checkpoint = volume("Checkpoint");
    SceneObject& sign = w.object("Sign", &checkpoint);
    enter(checkpoint);
    EXPECT_FALSE(sign.activeSelf());
    leave(checkpoint);
    enter(checkpoint);
    // Two entries give one log line, so the warning does not repeat.
    EXPECT_EQ(w.log().containing("has 1 children, needs 2").size(), 1u);
    atAfterEnter(1.05);
    EXPECT_TRUE(checkpoint.removed());
}

TEST_F(LevelTest, TheL4CutsceneGivesTheControlsBackWithTorque300) {
    startLevel(3);
    // Gives the top speed a known value of 100. The cutscene must replace the zone's torque of 350
    // with 300 but leave this speed alone.
    enter("AL5SpeedUp");  // top speed 100
    enter("CutS");
    EXPECT_FALSE(gm->Controls->activeSelf());
    EXPECT_FLOAT_EQ(body->drag, 4);
    atAfterEnter(1.05);
    EXPECT_TRUE(on("TimelineL4P2"));
    EXPECT_TRUE(obj("CHeetahL4").get<RouteMover>()->enabled());
    EXPECT_FALSE(gm->FollowCamera->activeSelf());
    // The 11 s count from the entry, not from this call at 1.05 s.
    const double back = secondsUntil([&] { return gm->Controls->activeSelf(); }, 20);
    expectSeconds(back, 11);
    EXPECT_FALSE(on("CHeetahL4"));
    EXPECT_FALSE(on("TimelineL4P2"));
    EXPECT_TRUE(gm->FollowCamera->activeSelf());
    // The raised drag of 4 has to come back down together with the controls, or the van would stay
    // braked.
    EXPECT_FLOAT_EQ(body->drag, 0.05f);
    EXPECT_EQ(vehicle->engineTorque, 300);
    EXPECT_EQ(vehicle->maxSpeed, 100);
    // The sequence goes on after the controls return: one round of voices by 13.05 s, then
    // BirdsSound and WolfSound again by 18.05 s.
    atAfterEnter(13.05);
    EXPECT_EQ(plays("BirdsSound"), 1);
    EXPECT_EQ(plays("TigerSound"), 1);
    EXPECT_EQ(plays("WolfSound"), 1);
    atAfterEnter(18.05);
    EXPECT_EQ(plays("BirdsSound"), 2);
    EXPECT_EQ(plays("WolfSound"), 2);
}

TEST_F(LevelTest, TheL5CutsceneGivesTheControlsBackWithTorque200AndTopSpeed70) {
    startLevel(4);
    enter("CutSL5");
    EXPECT_EQ(plays("CowSound"), 1);
    EXPECT_FLOAT_EQ(body->drag, 4);
    atAfterEnter(1.05);
    EXPECT_TRUE(on("TimelineL5P2"));
    expectSeconds(secondsUntil([&] { return gm->Controls->activeSelf(); }, 20), 11);
    EXPECT_FALSE(on("TimelineL5P2"));
    EXPECT_EQ(plays("PoliceSciron"), 1);
    EXPECT_FLOAT_EQ(body->drag, 0.05f);
    EXPECT_EQ(vehicle->engineTorque, 200);
    // This cutscene sets the top speed as well, where the L4 one keeps what it finds.
    EXPECT_EQ(vehicle->maxSpeed, 70);
    atAfterEnter(18.05);
    EXPECT_EQ(plays("BirdsSound"), 2);
}

// The voices that follow some one-shot volumes, with their times.
struct Voice {
    const char* tag;
    const char* cue;
    // Must be in ascending order, because the test steps the clock forward through it. A time of 0
    // means a play on the entry itself.
    std::vector<double> at;  // seconds from the entry of each play of the cue
};
// Each row follows one cue, so a tag with two voices has two rows: Samosa plays BirdsSound at 0
// and 2.6 s and BurgarRate at 2.6 s.
const std::vector<Voice> kVoices = {
    {"ShakaLaka", "FemailB", {7}},      {"ShakaLaka", "BirdsSound", {8}}, {"L1SpeedLow", "BirdsSound", {1, 3}},
    {"Samosa", "BurgarRate", {2.6}},    {"Samosa", "BirdsSound", {0, 2.6}}, {"L5Speedup", "BirdsSound", {0, 4}},
};

void PrintTo(const Voice& v, std::ostream* os) { *os << v.tag << " " << v.cue; }

class VoiceTest : public LevelTest, public ::testing::WithParamInterface<Voice> {};

// Checks the count just before and just after each time. L1SpeedLow with times 1 and 3 expects 0
// plays at 0.95 s, 1 at 1.05 s, 1 at 2.95 s and 2 at 3.05 s.
TEST_P(VoiceTest, FollowsItsEntryAtItsTimes) {
    const Voice& v = GetParam();
    startLevel(2);
    enter(v.tag);
    AudioSource& c = cue(v.cue);
    for (std::size_t i = 0; i < v.at.size(); ++i) {
        // A play at 0 has no moment before it to check, since the entry has already happened.
        if (v.at[i] > 0) {
            atAfterEnter(v.at[i] - 0.05);
            EXPECT_EQ(c.playCount(), static_cast<int>(i)) << v.at[i];
        }
        atAfterEnter(v.at[i] + 0.05);
        EXPECT_EQ(c.playCount(), static_cast<int>(i + 1)) << v.at[i];
    }
    // The latest time in the table is 8 s, so by now a surplus play would have raised the count
    // and the sequence must have ended.
    atAfterEnter(15);
    EXPECT_EQ(c.playCount(), static_cast<int>(v.at.size()));
    EXPECT_EQ(script->runningSequenceCount(), 0u);
}

// The tag alone would repeat, as with ShakaLaka, and GoogleTest needs unique names, so the cue is
// added.
INSTANTIATE_TEST_SUITE_P(Levels, VoiceTest, ::testing::ValuesIn(kVoices), [](const auto& info) {
    return std::string(info.param.tag) + "_" + info.param.cue;
});

// A stop entered while a cutscene runs runs alongside it.
TEST_F(LevelTest, AStopDuringACutsceneRunsAlongsideIt) {
    startLevel(3);
    enter("CutS");
    atAfterEnter(0.5);
    enter("PickPersonL4");
    // One sequence is the cutscene and the other the stop; neither waits for the other or replaces
    // it.
    EXPECT_EQ(script->runningSequenceCount(), 2u);
    // The cutscene still shows the controls at its 11 s.
    atAfterEnter(10.6);
    // The clock now counts from the stop, entered 0.5 s after the cutscene, so 10.6 s here is 11.1
    // s into the cutscene.
    EXPECT_TRUE(gm->Controls->activeSelf());
}

}  // namespace
}  // namespace vanride::test
