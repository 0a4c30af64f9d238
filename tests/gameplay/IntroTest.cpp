/*
 * Checks when each level's intro shows its skip button, fades and hands the van over, and what
 * happens when the player cuts it short. Each table row holds one level's times, and the tests run
 * the game clock to just before and just after each of them to pin a change to its moment. The
 * skip tests follow the one-second hand-over that replaces the rest of the intro, and the last
 * ones let it collide with a pause or a scene load. The chosen driver is stored before start(),
 * and times count from t0 or from the press.
 */
#include <functional>
#include <string>

#include "GameplayFixture.h"
#include "core/PrefsKeys.h"
#include "support/ScriptedAdService.h"

namespace vanride::test {
namespace {

// Three frames at 60 per second, which leaves room for a wait that resumes up to one frame late.
constexpr double kJustBefore = 0.05;
constexpr double kJustAfter = 0.05;

// --- The intros ---------------------------------------------------------------

struct IntroRow {
    // The menu's number and the label run in different orders: levelNo 2 plays L1, while 0 plays
    // L2.
    int levelNo;
    const char* label;      // content: "L1" ...
    // This and the two times below are seconds from t0.
    double firstAt;         // first wait
    const char* firstShows;
    double fadeAt;          // BlackPanel20s shown
    // In each row this is one second after fadeAt, the time the screen stays faded.
    double endAt;           // the intro's length
    const char* skipButton;  // "" for L3
    const char* parking;     // "" for L3
    int driverRig;           // 0 = Player1 ...
};

// GoogleTest finds this by argument lookup and prints the label in failures instead of the row's
// raw bytes.
void PrintTo(const IntroRow& r, std::ostream* os) { *os << r.label; }

// The fixture already derives from Test, so only the parameter interface is added; TestWithParam
// would bring in a second Test base.
class IntroTest : public GameplayTest, public ::testing::WithParamInterface<IntroRow> {
protected:
    // The clock only moves forward, so calls must come in rising order of time.
    void at(double s) { w.runUntil(t0 + s); }
};

TEST_P(IntroTest, ShowsSkipFadesAndHandsTheVanOverOnTime) {
    const IntroRow row = GetParam();
    const std::string timeline = std::string("Timeline") + row.label + "P1";
    // Driver 2 is the third in the list, so the hand-over must turn "111" into "001".
    w.prefs().setInt(keys::SelectedDriver, 2);
    start(row.levelNo);

    at(row.firstAt - kJustBefore);
    EXPECT_FALSE(shown(row.firstShows));
    at(row.firstAt + kJustAfter);
    EXPECT_TRUE(shown(row.firstShows));

    // Without this condition the L3 row would ask for 5.95 after the clock had passed 6.05, and
    // would find the fade already shown.
    if (row.fadeAt != row.firstAt) {  // L3 fades at its first wait
        at(row.fadeAt - kJustBefore);
        EXPECT_FALSE(shown("BlackPanel20s"));
        at(row.fadeAt + kJustAfter);
        EXPECT_TRUE(shown("BlackPanel20s"));
    }

    at(row.endAt - kJustBefore);
    EXPECT_FALSE(shown("FollowCamera"));
    EXPECT_FALSE(shown("Startenginbtn"));
    // Until the last moment the cutscene still runs behind the fade and no driver has been hidden.
    EXPECT_TRUE(shown(timeline));
    EXPECT_TRUE(shown("BlackPanel20s"));
    EXPECT_EQ(pattern(drivers[row.driverRig]), "111");

    at(row.endAt + kJustAfter);
    EXPECT_TRUE(shown("FollowCamera"));
    EXPECT_TRUE(shown("Startenginbtn"));
    EXPECT_FALSE(shown(timeline));
    EXPECT_FALSE(shown("BlackPanel20s"));
    EXPECT_EQ(pattern(drivers[row.driverRig]), "001");
    if (*row.skipButton) {
        EXPECT_FALSE(shown(row.skipButton));
    }
    // Exactly the level's own parking point may be shown; for L3 all four must stay hidden.
    for (const char* parking : {"ParkingpointL1", "ParkingpointL2", "ParkingpointL4", "ParkingpointL5"})
        EXPECT_EQ(shown(parking), std::string(parking) == row.parking) << parking;
    // The intro leaves the designer's black panel and the instructions alone.
    EXPECT_TRUE(shown("BlackPanel"));
    EXPECT_TRUE(shown("Instruction_Bg"));
    EXPECT_EQ(gm->runningSequenceCount(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Contents, IntroTest,
    ::testing::Values(IntroRow{2, "L1", 10, "SkipBtnL1", 36.4, 37.4, "SkipBtnL1", "ParkingpointL1", 0},
                      IntroRow{0, "L2", 7, "SkipBtnL2", 27.4, 28.4, "SkipBtnL2", "ParkingpointL2", 1},
                      IntroRow{1, "L3", 6, "BlackPanel20s", 6, 7, "", "", 2},
                      IntroRow{3, "L4", 2, "SkipBtnL4", 15, 16, "SkipBtnL4", "ParkingpointL4", 3},
                      // L5 drives rig 2 and so seats rig 2's driver.
                      IntroRow{4, "L5", 2, "SkipBtnL5", 15, 16, "SkipBtnL5", "ParkingpointL5", 1}));

// --- The skips ----------------------------------------------------------------

struct SkipRow {
    int levelNo;
    const char* label;
    void (GameManager::*skip)();
    int driverRig;
    // Whether the end of the hand-over hides BlackPanel a second time, after the press has already
    // hidden it.
    bool hidesBlackPanel;
};

void PrintTo(const SkipRow& r, std::ostream* os) { *os << r.label; }

// There is no L3 row, because that intro shows no skip button.
class SkipTest : public GameplayTest, public ::testing::WithParamInterface<SkipRow> {};

TEST_P(SkipTest, CutsTheIntroToAOneSecondHandOver) {
    const SkipRow row = GetParam();
    const std::string label = row.label;
    w.prefs().setInt(keys::SelectedDriver, 1);
    // An advert closed early must not hold the skip up.
    w.ads().setRewardMode(ScriptedAdService::RewardMode::Close);
    start(row.levelNo);
    // At 3 seconds the buttons of L4 and L5 are already visible, while those of L1 and L2 are not
    // due until 10 and 7. The skip has to work and leave the button hidden in both cases.
    w.runFor(3);

    const double tp = w.time();
    std::invoke(row.skip, gm);
    EXPECT_EQ(w.ads().count(AdOp::ShowRewarded), 1u);
    EXPECT_FALSE(shown("Instruction_Bg"));
    EXPECT_FALSE(shown("BlackPanel"));
    EXPECT_TRUE(shown("BlackPanel20s"));
    EXPECT_FALSE(shown("SkipBtn" + label));
    EXPECT_EQ(gm->runningSequenceCount(), 1u);  // the intro is over, the hand-over waits

    // Something shows the black panel again during the hand-over: only L5
    // leaves it as it finds it.
    w.runUntil(tp + 0.5);
    find("BlackPanel")->setActive(true);

    w.runUntil(tp + 1 - 0.05);
    EXPECT_TRUE(shown("BlackPanel20s"));
    EXPECT_FALSE(shown("FollowCamera"));
    EXPECT_FALSE(shown("Startenginbtn"));

    w.runUntil(tp + 1 + 0.05);
    EXPECT_FALSE(shown("BlackPanel20s"));
    // For L1, L2 and L4 the panel shown at half a second is hidden again; for L5 it stays.
    EXPECT_EQ(shown("BlackPanel"), !row.hidesBlackPanel);
    EXPECT_TRUE(shown("FollowCamera"));
    EXPECT_FALSE(shown("Timeline" + label + "P1"));
    EXPECT_EQ(pattern(drivers[row.driverRig]), "010");
    EXPECT_TRUE(shown("Parkingpoint" + label));
    EXPECT_TRUE(shown("Startenginbtn"));
    EXPECT_EQ(gm->runningSequenceCount(), 0u);

    // The cut intro never comes back to fade the screen.
    find("BlackPanel20s")->setActive(false);
    // Forty seconds run past the longest intro, 37.4, so a surviving fade or skip button would
    // show up.
    w.runFor(40);
    EXPECT_FALSE(shown("BlackPanel20s"));
    EXPECT_FALSE(shown("SkipBtn" + label));
}

INSTANTIATE_TEST_SUITE_P(Contents, SkipTest,
                         ::testing::Values(SkipRow{2, "L1", &GameManager::skipL1, 0, true},
                                           SkipRow{0, "L2", &GameManager::skipL2, 1, true},
                                           SkipRow{3, "L4", &GameManager::skipL4, 3, true},
                                           SkipRow{4, "L5", &GameManager::skipL5, 1, false}));

TEST_F(GameplayTest, SkipWithoutAdServiceStillHandsOver) {
    w.withoutAds();
    start(2);
    const double tp = w.time();
    gm->skipL1();
    w.runUntil(tp + 1.05);
    EXPECT_TRUE(shown("FollowCamera"));
    EXPECT_TRUE(shown("Startenginbtn"));
    // The scripted service keeps its record even when it is withdrawn, so an empty list proves
    // that nothing was asked of it.
    EXPECT_TRUE(w.ads().calls().empty());
}

TEST_F(GameplayTest, SkipEndsAPendingPause) {
    start(3);
    w.runFor(1);
    gm->Pause();
    w.runFor(1);
    // Clears what the level start and the pause requested, so the count below covers only the time
    // after the skip.
    w.ads().clear();
    gm->skipL4();
    // The pause would have asked for its advert at 2 seconds and shown its panel at 4; it is cut
    // at 1, and six more seconds pass both.
    w.runFor(6);
    EXPECT_FALSE(shown("PasuedPanel"));
    EXPECT_EQ(w.ads().count(AdOp::ShowInterstitial), 0u);
    // Only the pause's delayed half is cut; what it did at once stays.
    EXPECT_TRUE(shown("LoadingPanel"));
}

TEST_F(GameplayTest, HandOverEndsALoadStartedDuringItsWait) {
    start(3);
    const double tp = w.time();
    gm->skipL4();
    w.runUntil(tp + 0.5);
    gm->HomeBtn();
    // The home button is pressed at 0.5, so its advert would be due at 3.5 and its load at 6.5.
    // The hand-over ends at 1 and stops both; the clock runs to 8.5 to prove it.
    w.runFor(8);
    EXPECT_EQ(sceneName(), "Test");
    EXPECT_EQ(menuLoads, 0);
    EXPECT_EQ(w.ads().count(AdOp::ShowInterstitial), 0u);
    EXPECT_TRUE(shown("Startenginbtn"));
}

}  // namespace
}  // namespace vanride::test
