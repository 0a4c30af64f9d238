/*
 * Presses the GameManager's pause, resume, restart, home, next-level, unlock and music buttons as
 * direct calls. A test arms a level, presses, checks what changes at once, then runs the clock to
 * either side of each delay to see the advert, panel or scene load arrive on time. The scripted ad
 * service records requests with their game times, and the fixture's counters show whether a scene
 * was really loaded. Many tests clear the ad record after start(), because arming the level
 * already asks for a banner.
 */
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "GameplayFixture.h"
#include "core/PrefsKeys.h"
#include "support/ScriptedAdService.h"
#include "platform/AdService.h"

namespace vanride::test {
namespace {

using Mode = ScriptedAdService::RewardMode;

// --- Pause and resume --------------------------------------------------------

TEST_F(GameplayTest, PauseMutesBrakesAndShowsThePanelAfterFourSeconds) {
    start(0);
    w.runFor(1);
    w.ads().clear();
    const double tp = w.time();
    gm->Pause();

    EXPECT_EQ(AudioListener::volume(), 0.0f);
    EXPECT_TRUE(shown("LoadingPanel"));
    EXPECT_FALSE(shown("Controls"));
    // All four rigs are braked, including the inactive ones, so the pause does not depend on which
    // van is driven.
    for (auto* body : rigBodies) EXPECT_FLOAT_EQ(body->drag, 6);
    ASSERT_EQ(w.ads().calls().size(), 2u);
    // The banners on screen are cleared before slot 2 is asked for; the other order would hide the
    // new one as well.
    EXPECT_EQ(w.ads().calls()[0].op, AdOp::HideAllBanners);
    EXPECT_EQ(w.ads().bannerSlots(), std::vector<int>{2});

    w.runUntil(tp + 1.95);
    EXPECT_EQ(w.ads().count(AdOp::ShowInterstitial), 0u);
    w.runUntil(tp + 2.05);
    // ASSERT stops here on a wrong count, because the next line would otherwise read entry 0 of an
    // empty list.
    ASSERT_EQ(adTimes(AdOp::ShowInterstitial).size(), 1u);
    expectDue(adTimes(AdOp::ShowInterstitial)[0], tp + 2);

    w.runUntil(tp + 3.95);
    EXPECT_FALSE(shown("PasuedPanel"));
    EXPECT_TRUE(shown("LoadingPanel"));
    w.runUntil(tp + 4.05);
    // The panel follows two seconds after the advert request, so at 4 in all, and takes the
    // loading panel's place.
    EXPECT_TRUE(shown("PasuedPanel"));
    EXPECT_FALSE(shown("LoadingPanel"));
    // Time runs on while paused: the intro still hands over.
    w.runUntil(t0 + 28.5);
    // Level number 0 plays an intro of 28.4 seconds. At 28.5 it is over, so the pause begun one
    // second in has not stretched it.
    EXPECT_TRUE(shown("Startenginbtn"));
}

TEST_F(GameplayTest, PauseWithoutAdServiceKeepsItsWaits) {
    w.withoutAds();
    start(0);
    const double tp = w.time();
    gm->Pause();
    // With no advert to show, the first two seconds still have to pass, or the panel would appear
    // at 2.
    w.runUntil(tp + 3.95);
    EXPECT_FALSE(shown("PasuedPanel"));
    w.runUntil(tp + 4.05);
    EXPECT_TRUE(shown("PasuedPanel"));
    EXPECT_TRUE(w.ads().calls().empty());
}

TEST_F(GameplayTest, ResumeReturnsToDriving) {
    start(0);
    gm->Pause();
    // Just past the pause's 4 seconds, so that Resume meets a finished pause and not a waiting
    // one.
    w.runFor(4.1);
    ASSERT_TRUE(shown("PasuedPanel"));
    w.ads().clear();
    gm->Resume();
    EXPECT_EQ(AudioListener::volume(), 1.0f);
    EXPECT_TRUE(shown("Controls"));
    EXPECT_FALSE(shown("PasuedPanel"));
    for (auto* body : rigBodies) EXPECT_FLOAT_EQ(body->drag, 0.05f);
    ASSERT_EQ(w.ads().calls().size(), 2u);
    EXPECT_EQ(w.ads().calls()[0].op, AdOp::HideAllBanners);
    // Slot 0 is the banner for driving, slot 2 the one for a paused or loading screen.
    EXPECT_EQ(w.ads().bannerSlots(), std::vector<int>{0});
}

TEST_F(GameplayTest, ResumeRestoresDrivingWhateverTheState) {
    start(0);
    // Volume 0.4 and drag 3 are set by hand with no pause before. Resume must still end at 1 and
    // 0.05, so it cannot merely undo what Pause did.
    AudioListener::setVolume(0.4f);
    find("Controls")->setActive(false);
    for (auto* body : rigBodies) body->drag = 3;
    gm->Resume();
    EXPECT_EQ(AudioListener::volume(), 1.0f);
    EXPECT_TRUE(shown("Controls"));
    for (auto* body : rigBodies) EXPECT_FLOAT_EQ(body->drag, 0.05f);
    // The record was not cleared here: the first 0 comes from arming the level, the second from
    // Resume.
    EXPECT_EQ(w.ads().bannerSlots(), (std::vector<int>{0, 0}));
}

TEST_F(GameplayTest, ResumeLeavesAWaitingPauseToShowThePanelAgain) {
    start(0);
    const double tp = w.time();
    gm->Pause();
    w.runUntil(tp + 1);
    // Pressed one second into the pause. Resume does not end the running sequence, so the panel
    // still comes at 4.
    gm->Resume();
    EXPECT_FALSE(shown("PasuedPanel"));
    w.runUntil(tp + 3.95);
    EXPECT_FALSE(shown("PasuedPanel"));
    w.runUntil(tp + 4.05);
    EXPECT_TRUE(shown("PasuedPanel"));
    EXPECT_FALSE(shown("LoadingPanel"));
    // The sound and the vans stay as Resume left them.
    EXPECT_EQ(AudioListener::volume(), 1.0f);
    EXPECT_FLOAT_EQ(rigBodies[1]->drag, 0.05f);
}

// --- Restart and home ----------------------------------------------------------

struct LeaveRow {
    const char* name;
    // A pointer to the button's method, so one test body covers both buttons.
    void (GameManager::*press)();
    const char* scene;
};

void PrintTo(const LeaveRow& r, std::ostream* os) { *os << r.name; }

class LeaveTest : public GameplayTest, public ::testing::WithParamInterface<LeaveRow> {};

TEST_P(LeaveTest, LoadsItsSceneSixSecondsLaterWithAnInterstitialAtThree) {
    const LeaveRow row = GetParam();
    start(3);
    // Music has to be playing first, because pausing a silent source does not mark it as paused.
    gm->PlayRandomMusic();
    // Both panels are shown by hand; they start hidden, so the checks below would otherwise pass
    // without the button doing anything.
    find("PasuedPanel")->setActive(true);
    find("CompletePanel")->setActive(true);
    w.ads().clear();
    const double tp = w.time();
    std::invoke(row.press, gm);

    EXPECT_TRUE(shown("LoadingPanel"));
    EXPECT_FALSE(shown("PasuedPanel"));
    EXPECT_FALSE(shown("CompletePanel"));
    EXPECT_TRUE(gm->bgMusicSource->isPaused());
    ASSERT_EQ(w.ads().calls().size(), 2u);
    EXPECT_EQ(w.ads().calls()[0].op, AdOp::HideAllBanners);
    EXPECT_EQ(w.ads().bannerSlots(), std::vector<int>{2});

    w.runUntil(tp + 2.95);
    EXPECT_EQ(w.ads().count(AdOp::ShowInterstitial), 0u);
    w.runUntil(tp + 3.05);
    ASSERT_EQ(adTimes(AdOp::ShowInterstitial).size(), 1u);
    expectDue(adTimes(AdOp::ShowInterstitial)[0], tp + 3);

    w.runUntil(tp + 5.95);
    EXPECT_EQ(sceneName(), "Test");
    w.runUntil(tp + 6.05);
    EXPECT_EQ(sceneName(), row.scene);
    // The sum catches a second load as well as a load of the wrong scene.
    EXPECT_EQ(menuLoads + gameplayLoads, 1);
    // The same level is played again, or picked anew in the menu.
    EXPECT_EQ(MainMenu::levelNo, 3);
}

INSTANTIATE_TEST_SUITE_P(Buttons, LeaveTest,
                         ::testing::Values(LeaveRow{"Restart", &GameManager::Restart, "GamePlay"},
                                           LeaveRow{"HomeBtn", &GameManager::HomeBtn, "MainMenu"}));

TEST_F(GameplayTest, RestartWithoutAdServiceReloadsAfterTheSameDelay) {
    w.withoutAds();
    start(0);
    const double tp = w.time();
    gm->Restart();
    // The advert step at 3 seconds keeps its place in the timing even with nothing to show, so the
    // load still falls at 6.
    w.runUntil(tp + 5.95);
    EXPECT_EQ(sceneName(), "Test");
    w.runUntil(tp + 6.05);
    EXPECT_EQ(sceneName(), "GamePlay");
    EXPECT_TRUE(w.ads().calls().empty());
}

// --- Next level ----------------------------------------------------------------

struct NextRow {
    int levelNo;
    int levelNoAfter;
    const char* scene;
};

void PrintTo(const NextRow& r, std::ostream* os) { *os << "levelNo " << r.levelNo; }

class NextLevelTest : public GameplayTest, public ::testing::WithParamInterface<NextRow> {};

TEST_P(NextLevelTest, LoadsTheNextLevelOrTheMenuAfterSixSeconds) {
    const NextRow row = GetParam();
    start(row.levelNo);
    w.ads().clear();
    const double tp = w.time();
    gm->NextLev();

    // The number goes up at the press, six seconds before the load that depends on it.
    EXPECT_EQ(MainMenu::levelNo, row.levelNoAfter);
    EXPECT_TRUE(shown("LoadingPanel"));
    EXPECT_EQ(w.ads().bannerSlots(), std::vector<int>{2});
    EXPECT_EQ(w.ads().count(AdOp::HideAllBanners), 1u);

    w.runUntil(tp + 5.95);
    EXPECT_EQ(sceneName(), "Test");
    w.runUntil(tp + 6.05);
    EXPECT_EQ(sceneName(), row.scene);
    EXPECT_EQ(MainMenu::levelNo, row.levelNoAfter);
    // Unlike Restart and HomeBtn, this button asks for no interstitial during its wait.
    EXPECT_EQ(w.ads().count(AdOp::ShowInterstitial), 0u);
    // The store is not consulted or written.
    EXPECT_TRUE(w.prefs().entries().empty());
}

// Level numbers run from 0 to 4. From 3 the next is 4 and gameplay reloads; from 4 the number
// becomes 5, which is no level, so the menu is loaded.
INSTANTIATE_TEST_SUITE_P(LevelList, NextLevelTest,
                         ::testing::Values(NextRow{0, 1, "GamePlay"}, NextRow{3, 4, "GamePlay"},
                                           NextRow{4, 5, "MainMenu"}));

// --- Unlock and play the next level ---------------------------------------------

class UnlockTest : public GameplayTest {
protected:
    // Presses the button on level 1; the next level is 2.
    void press() {
        start(1);
        w.ads().clear();
        // Lines logged while the level was armed are dropped, so the log checks see only the
        // button's own.
        w.log().clear();
        gm->OnClick_UnlockAndPlayNextLevel();
    }
    // Call after press(). It checks the store, the level number, the panel and the log at once,
    // then that no load follows.
    void expectNothingHappens() {
        EXPECT_FALSE(w.prefs().hasKey(keys::levels(2)));
        EXPECT_EQ(w.prefs().saveCount(), 0);
        EXPECT_EQ(MainMenu::levelNo, 1);
        EXPECT_FALSE(shown("LoadingPanel"));
        EXPECT_TRUE(w.log().containing("unlocked").empty());
        // Ten seconds are well past the 4-second delay of an unlock's load.
        w.runFor(10);
        EXPECT_EQ(sceneName(), "Test");
        EXPECT_EQ(gameplayLoads + menuLoads, 0);
    }
};

TEST_F(UnlockTest, LockedLevelPlaysAfterTheRewardIsEarned) {
    // In this mode the advert stays open until finishRewarded is called, so the test decides when
    // the reward arrives.
    w.ads().setRewardMode(Mode::Manual);
    press();
    EXPECT_EQ(w.ads().count(AdOp::ShowRewarded), 1u);
    EXPECT_EQ(w.ads().calls().size(), 1u);
    // While the advert runs nothing may be stored or loaded, however long it takes.
    w.runFor(2);
    EXPECT_FALSE(w.prefs().hasKey(keys::levels(2)));
    EXPECT_FALSE(shown("LoadingPanel"));
    EXPECT_EQ(MainMenu::levelNo, 1);

    ASSERT_TRUE(w.ads().finishRewarded(true));
    w.frame();  // the reward runs at the end of this frame
    // The 4-second delay counts from the frame in which the reward ran, not from the press.
    const double tr = w.time();
    EXPECT_EQ(w.prefs().getInt(keys::levels(2)), 1);
    // One save, so the unlock is written out at once and does not depend on the load that follows.
    EXPECT_EQ(w.prefs().saveCount(), 1);
    auto lines = w.log().matching("Next Level 2 unlocked. Loading Gameplay...");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].level, LogLevel::Info);
    EXPECT_EQ(MainMenu::levelNo, 2);
    EXPECT_TRUE(shown("LoadingPanel"));
    // This path asks for two banners, slots 0 and 1, where the other loading buttons ask for slot
    // 2 alone.
    EXPECT_EQ(w.ads().bannerSlots(), (std::vector<int>{0, 1}));
    EXPECT_EQ(w.ads().count(AdOp::HideAllBanners), 1u);

    w.runUntil(tr + 3.95);
    EXPECT_EQ(sceneName(), "Test");
    w.runUntil(tr + 4.05);
    EXPECT_EQ(sceneName(), "GamePlay");
    EXPECT_EQ(gameplayLoads, 1);
}

TEST_F(UnlockTest, ClosedAdvertChangesNothing) {
    w.ads().setRewardMode(Mode::Manual);
    press();
    // False means the advert was closed before the reward was earned, so the callback must not
    // run.
    ASSERT_TRUE(w.ads().finishRewarded(false));
    w.frame();
    expectNothingHappens();
}

TEST_F(UnlockTest, NoAdServiceDoesNothingAtAll) {
    w.withoutAds();
    press();
    EXPECT_TRUE(w.ads().calls().empty());
    expectNothingHappens();
}

// An ad service that hands the reward back whenever the test likes, even
// after the scene that asked for it has gone.
class HoldingAdService : public AdService {
public:
    void hideAllBanners() override {}
    void showBanner(int) override {}
    void showInterstitial() override {}
    // Keeps only the latest callback and never calls it itself; the test does that through
    // `reward`.
    void showRewarded(std::function<void()> onReward) override { reward = std::move(onReward); }
    std::function<void()> reward;
};

TEST_F(UnlockTest, LateRewardKeepsTheUnlockButLeavesTheNextSceneAlone) {
    HoldingAdService late;
    // Replaces the scripted service before the press, so the button hands its callback to this
    // object.
    AdService::setInstance(&late);
    GameManager* next = nullptr;
    // Registers build index 2 again, so that the loaded scene has a manager of its own which a
    // late reward could wrongly act on.
    w.addScene(2, "GamePlay", [&](Scene& scene) {
        ++gameplayLoads;
        next = &scene.create("GameManager").add<GameManager>();
        return true;
    });
    press();
    ASSERT_TRUE(late.reward);
    // The restart is pressed while the advert is still open, and its load at 6 seconds replaces
    // the scene that asked for the reward.
    gm->Restart();
    w.runFor(6.1);
    ASSERT_EQ(sceneName(), "GamePlay");
    ASSERT_EQ(GameManager::Instance, next);

    late.reward();
    // The player earned the unlock, so it is stored and saved although the asking manager is gone;
    // the level number and the scene stay as they are.
    EXPECT_EQ(w.prefs().getInt(keys::levels(2)), 1);
    EXPECT_EQ(w.prefs().saveCount(), 1);
    EXPECT_EQ(MainMenu::levelNo, 1);
    // A load begun by the reward would come after 4 seconds; the count of 1 belongs to the
    // restart.
    w.runFor(5);
    EXPECT_EQ(gameplayLoads, 1);
    EXPECT_TRUE(w.log().containing("unlocked").empty());
    // The service is a local object, so the global pointer to it has to be cleared before it goes
    // out of scope.
    AdService::setInstance(nullptr);
}

TEST_F(GameplayTest, UnlockedNextLevelPlaysAfterFourSecondsWithoutAnAdvert) {
    w.prefs().setInt(keys::levels(2), 1);
    start(1);
    w.ads().clear();
    const double tp = w.time();
    gm->OnClick_UnlockAndPlayNextLevel();
    EXPECT_EQ(w.ads().count(AdOp::ShowRewarded), 0u);
    EXPECT_EQ(MainMenu::levelNo, 2);
    EXPECT_TRUE(shown("LoadingPanel"));
    EXPECT_EQ(w.ads().bannerSlots(), (std::vector<int>{0, 1}));
    w.runUntil(tp + 3.95);
    EXPECT_EQ(sceneName(), "Test");
    w.runUntil(tp + 4.05);
    EXPECT_EQ(sceneName(), "GamePlay");
    // The test wrote the key itself without saving, so 0 shows that the button does not store an
    // unlock that is already there.
    EXPECT_EQ(w.prefs().saveCount(), 0);
}

TEST_F(GameplayTest, UnlockOnTheLastLevelReturnsToTheMenuAndWritesNothing) {
    start(4);
    w.log().clear();
    const double tp = w.time();
    gm->OnClick_UnlockAndPlayNextLevel();
    auto lines = w.log().matching("Last level finished. Returning to MainMenu...");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].level, LogLevel::Info);
    EXPECT_EQ(w.ads().count(AdOp::ShowRewarded), 0u);
    EXPECT_TRUE(shown("LoadingPanel"));
    w.runUntil(tp + 3.95);
    EXPECT_EQ(sceneName(), "Test");
    w.runUntil(tp + 4.05);
    EXPECT_EQ(sceneName(), "MainMenu");
    // The number stays at 4 here, whereas NextLev on the same level moves it to 5.
    EXPECT_EQ(MainMenu::levelNo, 4);
    EXPECT_TRUE(w.prefs().entries().empty());
    EXPECT_EQ(w.prefs().saveCount(), 0);
}

TEST_F(GameplayTest, DelayedLoadGoesOnWithoutALoadingPanel) {
    start(4);
    // The panel is optional for this path: with the field null, the wait and the load must still
    // run.
    gm->LoadingPanel = nullptr;
    gm->OnClick_UnlockAndPlayNextLevel();
    w.runFor(4.05);
    EXPECT_EQ(sceneName(), "MainMenu");
}

// --- Background music ----------------------------------------------------------

class MusicTest : public GameplayTest, public ::testing::WithParamInterface<std::size_t> {};

TEST_P(MusicTest, NeverRepeatsTheLastTrackWhenThereIsAChoice) {
    const std::size_t n = GetParam();
    start(0, {.musicClips = n});
    AudioSource* music = gm->bgMusicSource;
    std::set<const AudioClip*> heard;
    const AudioClip* previous = nullptr;
    // Enough calls that an even draw would practically never miss one of five clips, which the
    // size of `heard` checks afterwards.
    for (int i = 0; i < 300; ++i) {
        gm->PlayRandomMusic();
        // With no clips one call is enough; the checks inside the loop need a clip.
        if (n == 0) break;
        ASSERT_NE(music->clip, nullptr);
        if (n == 1) {
            EXPECT_EQ(music->clip, tracks[0]);
        } else {
            ASSERT_NE(music->clip, previous) << "call " << i;
        }
        // lastIndex always names the clip now set, since the next call uses it to avoid a repeat.
        EXPECT_EQ(music->clip, tracks[static_cast<std::size_t>(gm->lastIndex)]);
        previous = music->clip;
        heard.insert(music->clip);
    }
    if (n == 0) {
        EXPECT_EQ(music->clip, nullptr);
        EXPECT_EQ(music->playCount(), 0);
        EXPECT_FALSE(music->isPlaying());
        // -1 means no track has been chosen yet, and a call with an empty list must leave it so.
        EXPECT_EQ(gm->lastIndex, -1);
        return;
    }
    EXPECT_EQ(heard.size(), n);
    EXPECT_TRUE(music->isPlaying());
    EXPECT_TRUE(music->loop);
    EXPECT_FLOAT_EQ(music->volume, 0.3f);
    // Each call starts playback anew, so a single clip is also started 300 times.
    EXPECT_EQ(music->playCount(), 300);
}

// 0 and 1 are the cases without a choice. With 2 clips the rule leaves one candidate per call, so
// the tracks must alternate.
INSTANTIATE_TEST_SUITE_P(Clips, MusicTest, ::testing::Values(0u, 1u, 2u, 3u, 5u));

TEST_F(GameplayTest, PauseMusicPausesOnlyAPlayingTrack) {
    start(0);
    AudioSource* music = gm->bgMusicSource;
    // Nothing has been played yet, so the source must not end up marked as paused.
    gm->PauseMusic();
    EXPECT_FALSE(music->isPaused());
    gm->PlayRandomMusic();
    gm->PauseMusic();
    EXPECT_TRUE(music->isPaused());
    EXPECT_FALSE(music->isPlaying());
}

}  // namespace
}  // namespace vanride::test
