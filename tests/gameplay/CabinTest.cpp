/*
 * Drives the manager's cabin controls by calling its button methods directly and then reading
 * lamps, animators, cameras and figures from the scene. Most tests start a level first, since the
 * level number decides which rig is active and so which doors, cameras, bodies and paint buttons
 * may react. Others start with -1 to have no rig at all. The indicator blink test is the one that
 * advances time frame by frame; the rest look at the state right after the call.
 */
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "GameplayFixture.h"
#include "core/PrefsKeys.h"

namespace vanride::test {
namespace {

// --- Indicators ------------------------------------------------------------------

using Op = void (GameManager::*)();
// Short names keep the press sequences in the table readable. The shared type limits them to
// methods without arguments or result.
constexpr Op LeftOn = &GameManager::LeftIndBtnOn;
constexpr Op LeftOff = &GameManager::LeftIndBtnOff;
constexpr Op RightOn = &GameManager::RightIndBtnOn;
constexpr Op RightOff = &GameManager::RightIndBtnOff;
constexpr Op HazardOn = &GameManager::DoubleIndBtnOn;
constexpr Op HazardOff = &GameManager::DoubleIndBtnOff;

struct IndicatorRow {
    const char* name;
    // Methods called in this order, with no frame in between.
    std::vector<Op> presses;
    // What is visible afterwards; "BL" and "BR" stand for the four left and
    // the four right lamps.
    std::set<std::string> shown;
    // Whether the indicator sound is playing after the last press.
    bool ticking;
};

void PrintTo(const IndicatorRow& r, std::ostream* os) { *os << r.name; }

class IndicatorTest : public GameplayTest, public ::testing::WithParamInterface<IndicatorRow> {};

// Anything the row does not list must be hidden, so each row fixes the full state of six buttons
// and eight lamps. No frame runs after the presses, so lamps are seen in the lit phase they begin
// with.
TEST_P(IndicatorTest, ButtonsAndLampsShowTheIndicatorState) {
    const IndicatorRow& row = GetParam();
    start(0);
    for (Op press : row.presses) std::invoke(press, gm);

    for (const char* button :
         {"LIndBtnOn", "LIndBtnOff", "RIndBtnOn", "RIndBtnOff", "DoubleIndOnBtn", "DoubleIndOffBtn"})
        EXPECT_EQ(shown(button), row.shown.count(button) == 1) << button;
    for (const char* lamp : {"BL_ind", "BL_ind2", "BL_ind3", "BL_ind4"})
        EXPECT_EQ(shown(lamp), row.shown.count("BL") == 1) << lamp;
    for (const char* lamp : {"BR_ind", "BR_ind2", "BR_ind3", "BR_ind4"})
        EXPECT_EQ(shown(lamp), row.shown.count("BR") == 1) << lamp;
    EXPECT_EQ(indicator->isPlaying(), row.ticking);
}

// With everything off, the three buttons that switch something on are the visible ones; each is
// swapped for its Off partner while its indicator is on.
const std::set<std::string> kAllOff = {"LIndBtnOn", "RIndBtnOn", "DoubleIndOnBtn"};

// The last rows mix hazard and turn presses. After HazardOn and LeftOff the left lamps are dark
// and the sound has stopped, but the right lamps and the hazard's Off button remain. HazardOn and
// LeftOn instead cancels the hazard, leaving just the left side lit.
INSTANTIATE_TEST_SUITE_P(
    Presses, IndicatorTest,
    ::testing::Values(
        IndicatorRow{"Nothing", {}, kAllOff, false},
        IndicatorRow{"LeftOn", {LeftOn}, {"LIndBtnOff", "RIndBtnOn", "DoubleIndOnBtn", "BL"}, true},
        IndicatorRow{"LeftOnOff", {LeftOn, LeftOff}, kAllOff, false},
        IndicatorRow{"RightOn", {RightOn}, {"LIndBtnOn", "RIndBtnOff", "DoubleIndOnBtn", "BR"}, true},
        IndicatorRow{"RightOnOff", {RightOn, RightOff}, kAllOff, false},
        IndicatorRow{"HazardOn", {HazardOn}, {"LIndBtnOn", "RIndBtnOn", "DoubleIndOffBtn", "BL", "BR"}, true},
        IndicatorRow{"HazardOnOff", {HazardOn, HazardOff}, kAllOff, false},
        // Switching the right indicator on resets the left one.
        IndicatorRow{"LeftThenRight", {LeftOn, RightOn}, {"LIndBtnOn", "RIndBtnOff", "DoubleIndOnBtn", "BR"}, true},
        // The hazard buttons never touch the turn buttons.
        IndicatorRow{"LeftHazardOnOff", {LeftOn, HazardOn, HazardOff}, {"LIndBtnOff", "RIndBtnOn", "DoubleIndOnBtn"},
                     false},
        IndicatorRow{"HazardThenLeft", {HazardOn, LeftOn}, {"LIndBtnOff", "RIndBtnOn", "DoubleIndOnBtn", "BL"}, true},
        IndicatorRow{"HazardThenLeftOff", {HazardOn, LeftOff}, {"LIndBtnOn", "RIndBtnOn", "DoubleIndOffBtn", "BR"},
                     false}));

// The lamps blink about 1.5 times a second, lit half the time, with a tick
// each time they light; the hazard lights both sides together; switched off,
// they stay dark and silent.
TEST_F(GameplayTest, IndicatorLampsBlinkWithATickEachTime) {
    start(0);
    auto lit = [&](const char* lamp) { return shown(lamp); };
    // Samples every frame: how often a lamp lights again and how long it is
    // lit, and whether the two sides of the first van light together.
    auto watch = [&](const char* lamp, double seconds, int& lightings, double& litTime, bool& together) {
        lightings = 0;
        litTime = 0;
        together = true;
        // Starting from the current state means a lamp that is already lit is not counted as a new
        // lighting.
        bool was = lit(lamp);
        const double until = w.time() + seconds;
        // The small margin absorbs rounding in the summed frame times, which could otherwise add a
        // frame at the end.
        while (w.time() + 1e-9 < until) {
            w.frame();
            const bool now = lit(lamp);
            // Counts changes from dark to lit, not lit frames.
            if (now && !was) ++lightings;
            if (now) litTime += kFrame;
            // One frame in which the two sides differ is enough to clear the flag for the whole
            // watch.
            if (lit("BL_ind") != lit("BR_ind")) together = false;
            was = now;
        }
    };

    gm->LeftIndBtnOn();
    EXPECT_TRUE(lit("BL_ind"));  // lit at once
    const int ticksAtPress = indicator->playCount();
    EXPECT_EQ(ticksAtPress, 1);
    int lightings = 0;
    double litTime = 0;
    bool together = false;
    // Lit at 0, and again at 2/3, 4/3, 2, 8/3 and 10/3 s: six blinks in 3.9 s.
    watch("BL_ind", 3.9, lightings, litTime, together);
    // Six blinks begin in the window, but the one at 0 was lit before watching, which leaves five.
    // The next would come at 4 s, after the end.
    EXPECT_EQ(lightings, 5);
    // Six blinks of 1/3 s each make 2 s, the last ending at 11/3 s, inside the window. The
    // tolerance covers rounding to whole frames.
    EXPECT_NEAR(litTime, 2, 0.1);
    EXPECT_EQ(indicator->playCount() - ticksAtPress, lightings);  // a tick per blink
    EXPECT_FALSE(lit("BR_ind"));

    gm->LeftIndBtnOff();
    const int ticksAtOff = indicator->playCount();
    // Two seconds span three blink periods, so a blink still running would show up.
    watch("BL_ind", 2, lightings, litTime, together);
    EXPECT_EQ(lightings, 0);
    EXPECT_EQ(litTime, 0);
    EXPECT_EQ(indicator->playCount(), ticksAtOff);
    EXPECT_FALSE(indicator->isPlaying());

    gm->DoubleIndBtnOn();
    // The rhythm restarts with the press, so the same window again gives five lightings.
    watch("BR_ind", 3.9, lightings, litTime, together);
    EXPECT_EQ(lightings, 5);
    EXPECT_TRUE(together) << "the hazard lights both sides at once";
    for (const char* lamp : {"BL_ind2", "BR_ind3", "BL_ind4"}) EXPECT_EQ(lit(lamp), lit("BL_ind")) << lamp;
}

// --- Wipers, steering mode, gates ---------------------------------------------------

TEST_F(GameplayTest, WipersFireTheirTriggersOnEveryAnimator) {
    // The second WIperOff call fires W2 again, so triggers are sent per press and not only when
    // the wiper state changes. W1 must stay at its single firing.
    start(0);
    gm->WIperOn();
    for (auto* wiper : wipers) {
        EXPECT_EQ(wiper->triggerCount("W1"), 1);
        EXPECT_EQ(wiper->triggerCount("W2"), 0);
    }
    gm->WIperOff();
    gm->WIperOff();
    for (auto* wiper : wipers) {
        EXPECT_EQ(wiper->triggerCount("W1"), 1);
        EXPECT_EQ(wiper->triggerCount("W2"), 2);
    }
}

struct SteerRow {
    // The control type before the first press, and the values expected after one and two presses.
    int from, once, twice;
};

class SteeringTest : public GameplayTest, public ::testing::WithParamInterface<SteerRow> {};

TEST_P(SteeringTest, TogglesBetweenButtonsAndWheel) {
    start(0);
    settings.steeringControlType = GetParam().from;
    gm->SteerControlChange();
    EXPECT_EQ(settings.steeringControlType, GetParam().once);
    gm->SteerControlChange();
    EXPECT_EQ(settings.steeringControlType, GetParam().twice);
    // The toggle changes the settings in memory but does not write the preference.
    EXPECT_FALSE(w.prefs().hasKey(keys::control));
}

// Only 2 turns into 0; any other tested value becomes 2. So 5 goes to 2 and then 0, and never
// comes back to 5.
INSTANTIATE_TEST_SUITE_P(Types, SteeringTest,
                         ::testing::Values(SteerRow{0, 2, 0}, SteerRow{2, 0, 2}, SteerRow{5, 2, 0}, SteerRow{1, 2, 0}));

TEST_F(GameplayTest, GateButtonEnablesBothGateAnimators) {
    start(0);
    Animator* left = find("LGate")->get<Animator>();
    Animator* right = find("RGate")->get<Animator>();
    // Both animators must start disabled, or the checks after the press would prove nothing.
    ASSERT_FALSE(left->enabled());
    ASSERT_FALSE(right->enabled());
    gm->P1Dopen();
    EXPECT_TRUE(left->enabled());
    EXPECT_TRUE(right->enabled());
}

// --- Doors and pick-up cameras of the active rig --------------------------------------

struct RigRow {
    int levelNo;
    int rig;                 // 0 = Player1 ...
    // Indices into the five door animators; one more than there are rigs, so a rig can own two.
    std::vector<int> doorIndices;  // BusGates driven
};

// Prints the rig counted from 1, matching the Player1 to Player4 names, while the field counts
// from 0.
void PrintTo(const RigRow& r, std::ostream* os) { *os << "rig " << r.rig + 1; }

class ActiveRigTest : public GameplayTest, public ::testing::WithParamInterface<RigRow> {
protected:
    // Tells whether the row's rig owns this door, so the loops can also check that the other doors
    // stay still.
    bool drives(int door) const {
        for (int d : GetParam().doorIndices)
            if (d == door) return true;
        return false;
    }
};

// Walks through open, close, camera on and camera back in one scene, since each step builds on the
// state left by the one before.
TEST_P(ActiveRigTest, DoorsAndPickCameraFollowTheActiveRig) {
    const RigRow& row = GetParam();
    start(row.levelNo);
    ASSERT_EQ(registry->activeCamera->target, vans[row.rig]);

    gm->DoorOpen();
    for (int d = 0; d < 5; ++d) {
        EXPECT_EQ(doors[d]->getBool("Open"), drives(d)) << "door " << d;
        EXPECT_FALSE(doors[d]->getBool("Close")) << "door " << d;
    }
    // Closing must also clear Open: the two flags are never set together after either call.
    gm->DoorClose();
    for (int d = 0; d < 5; ++d) {
        EXPECT_FALSE(doors[d]->getBool("Open")) << "door " << d;
        EXPECT_EQ(doors[d]->getBool("Close"), drives(d)) << "door " << d;
    }

    gm->PickCameraActive();
    for (int r = 0; r < 4; ++r) EXPECT_EQ(pickCameras[r]->activeSelf(), r == row.rig) << "pick camera " << r;
    // Going back sets a flag on the active rig's camera animator alone.
    gm->PickCameraBack();
    for (int r = 0; r < 4; ++r)
        EXPECT_EQ(pickCameras[r]->get<Animator>()->getBool("Back"), r == row.rig) << "pick camera " << r;
}

INSTANTIATE_TEST_SUITE_P(Rigs, ActiveRigTest,
                         ::testing::Values(RigRow{2, 0, {0}}, RigRow{0, 1, {1}}, RigRow{1, 2, {2}},
                                           // Rig 4 has two door animators.
                                           RigRow{3, 3, {3, 4}}));

// A camera target by itself is not enough: with the registry's vehicle cleared, doors and pick-up
// cameras must ignore the calls.
TEST_F(GameplayTest, NoActiveRigMovesNoDoorOrCamera) {
    start(2);
    // The camera still shows rig 1, but the package has no player vehicle.
    registry->activePlayerVehicle = nullptr;
    gm->DoorOpen();
    gm->PickCameraActive();
    gm->PickCameraBack();
    for (auto* door : doors) EXPECT_FALSE(door->getBool("Open"));
    for (auto* pick : pickCameras) {
        EXPECT_FALSE(pick->activeSelf());
        EXPECT_FALSE(pick->get<Animator>()->getBool("Back"));
    }
}

// Here the start itself leaves no active rig, and the same calls must pass without touching
// anything.
TEST_F(GameplayTest, NoArmedLevelMovesNoDoor) {
    start(-1);
    gm->DoorOpen();
    gm->PickCameraActive();
    for (auto* door : doors) EXPECT_FALSE(door->getBool("Open"));
    for (auto* pick : pickCameras) EXPECT_FALSE(pick->activeSelf());
}

// --- Rigid-body interpolation and paint buttons ----------------------------------------

TEST_F(GameplayTest, HandBackPlaysMusicSmoothsTheVanAndShowsItsPaintButtons) {
    start(0);  // rig 2
    // One call does three things: starts the music with a clip chosen, interpolates the active
    // rig's body and shows its two paint buttons. The other three rigs stay as they were.
    gm->RigibodyInterpolate();
    EXPECT_TRUE(gm->bgMusicSource->isPlaying());
    EXPECT_NE(gm->bgMusicSource->clip, nullptr);
    for (int r = 0; r < 4; ++r) {
        EXPECT_EQ(rigBodies[r]->interpolation, r == 1 ? Interpolation::Interpolate : Interpolation::None) << r;
        EXPECT_EQ(pattern(paintButtons[r]), r == 1 ? "11" : "00") << r;
    }
}

// RigibodyNone also sets Interpolate on the active rig, but starts no music and shows no paint
// buttons.
TEST_F(GameplayTest, BeforeAStopTheVanIsSmoothedToo) {
    start(3);  // rig 4
    gm->RigibodyNone();
    EXPECT_EQ(rigBodies[3]->interpolation, Interpolation::Interpolate);
    EXPECT_EQ(rigBodies[0]->interpolation, Interpolation::None);
    EXPECT_FALSE(gm->bgMusicSource->isPlaying());
    EXPECT_EQ(pattern(paintButtons[3]), "00");
}

// The interpolation needs the registry to find the van's body. Music and paint buttons do not, so
// they must still work for rig 2 without it.
TEST_F(GameplayTest, WithoutRegistryOnlyTheInterpolationIsSkipped) {
    start(0, {.withRegistry = false});
    ASSERT_EQ(VehicleRegistry::instance(), nullptr);
    gm->RigibodyNone();
    gm->RigibodyInterpolate();
    for (auto* body : rigBodies) EXPECT_EQ(body->interpolation, Interpolation::None);
    EXPECT_TRUE(gm->bgMusicSource->isPlaying());
    EXPECT_EQ(pattern(paintButtons[1]), "11");
}

// --- Driver figure -----------------------------------------------------------------------

struct DriverRow {
    int stored;  // -1: key absent
    const char* shownDrivers;
};

class DriverTest : public GameplayTest, public ::testing::WithParamInterface<DriverRow> {};

TEST_P(DriverTest, ActivateSelectedDriverShowsOnlyTheChosenFigure) {
    if (GetParam().stored >= 0) w.prefs().setInt(keys::SelectedDriver, GetParam().stored);
    // No level is armed, so the call below is what decides which figures are visible.
    start(-1);
    gm->ActivateSelectedDriver(drivers[0]);
    EXPECT_EQ(pattern(drivers[0]), GetParam().shownDrivers);
}

// A missing key selects the first figure. Index 5 matches none of the three, so all are hidden
// without a fallback.
INSTANTIATE_TEST_SUITE_P(Stored, DriverTest,
                         ::testing::Values(DriverRow{-1, "100"}, DriverRow{1, "010"}, DriverRow{2, "001"},
                                           DriverRow{5, "000"}));

struct CameraRow {
    int stored;
    // Visibility to give the chosen figure; the others keep theirs.
    bool state;
    const char* shownDrivers;
    bool warns;
};

class ChangeCameraTest : public GameplayTest, public ::testing::WithParamInterface<CameraRow> {};

// Unlike ActivateSelectedDriver, this changes a single figure. An index outside the list changes
// none and logs one warning.
TEST_P(ChangeCameraTest, SetsTheChosenFigureOrWarnsOutOfRange) {
    const CameraRow& row = GetParam();
    w.prefs().setInt(keys::SelectedDriver, row.stored);
    start(-1);
    gm->ChangeCamera(drivers[2], row.state);
    EXPECT_EQ(pattern(drivers[2]), row.shownDrivers);
    auto warnings = w.log().matching("SelectedDriver index out of range in ChangeCamera.");
    EXPECT_EQ(warnings.size(), row.warns ? 1u : 0u);
    if (row.warns) {
        EXPECT_EQ(warnings[0].level, LogLevel::Warning);
    }
}

// Hiding figure 0 of three gives "011" and figure 2 gives "110". 3 and -1 lie just outside either
// end, so the pattern stays "111".
INSTANTIATE_TEST_SUITE_P(Stored, ChangeCameraTest,
                         ::testing::Values(CameraRow{0, false, "011", false}, CameraRow{2, false, "110", false},
                                           CameraRow{3, false, "111", true}, CameraRow{-1, false, "111", true}));

TEST_F(GameplayTest, ChangeCameraCanShowAHiddenFigure) {
    w.prefs().setInt(keys::SelectedDriver, 1);
    start(-1);
    // The figure is hidden by hand first, so the final "111" can only come from the call turning
    // it back on.
    drivers[0][1]->setActive(false);
    gm->ChangeCamera(drivers[0], true);
    EXPECT_EQ(pattern(drivers[0]), "111");
}

}  // namespace
}  // namespace vanride::test
