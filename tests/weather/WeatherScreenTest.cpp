// The weather screen of the menu: locks and badges, adverts, the unlock-all
// button, and Next with its delayed background load of the gameplay scene.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "../menu/MenuFixture.h"
#include "core/PrefsKeys.h"
#include "weather/WeatherSelectorMainMenu.h"

namespace vanride::test {
namespace {

// Adds the weather screen and a registered gameplay scene to the menu fixture. SetUp leaves the
// screen unbuilt: a test first stores unlocks, drops the connection or removes the advert service,
// and then calls build(), whose frame lets the screen read that state.
class WeatherScreenTest : public MenuTest {
protected:
    WeatherSelectorMainMenu* screen = nullptr;
    Button *sunny = nullptr, *rain = nullptr, *snow = nullptr, *thunder = nullptr, *next = nullptr, *ad = nullptr;
    // Selectors run Sunny, Rain, Snow, Thunder; badges run Rain, Snow, Thunder, as Sunny has none.
    // So "0010" in selectors and "101" in badges both speak of Snow.
    std::vector<SceneObject*> selectors, badges;
    TextLabel* progress = nullptr;
    // Goes up when the scene is read, which happens before the switch to it.
    int gameplayLoads = 0;

    void SetUp() override {
        MenuTest::SetUp();
        // The loader only counts and reports success, so a test can tell a load from a switch
        // without building any gameplay objects.
        w.addScene(3, "GamePlay", [this](Scene&) {
            ++gameplayLoads;
            return true;
        });
        w.prefs().setInt("ProfilePanel", 1);
    }

    Button* button(const std::string& name, bool active = true) {
        return &w.object(name, nullptr, active).add<Button>();
    }

    // The menu and the weather screen; Next hidden as the scene saves it.
    void build() {
        // The menu comes first because the screen uses it for the loading panel and the level to
        // start.
        buildMenu();
        screen = &w.object("WeatherScreen").add<WeatherSelectorMainMenu>();
        sunny = screen->sunnyButton = button("Sunny");
        rain = screen->rainButton = button("Rain");
        snow = screen->snowButton = button("Snow");
        thunder = screen->thunderButton = button("Thunder");
        next = screen->nextButton = button("Next", false);
        ad = screen->adButton = button("AdButton");
        for (const char* name : {"SunnySel", "RainSel", "SnowSel", "ThunderSel"})
            selectors.push_back(&w.object(name, nullptr, false));
        screen->sunnySelector = selectors[0];
        screen->rainSelector = selectors[1];
        screen->snowSelector = selectors[2];
        screen->thunderSelector = selectors[3];
        for (const char* name : {"RainBadge", "SnowBadge", "ThunderBadge"}) badges.push_back(&w.object(name, nullptr, false));
        screen->rainAdText = badges[0];
        screen->snowAdText = badges[1];
        screen->thunderAdText = badges[2];
        progress = &w.object("AdProgress2").add<TextLabel>();
        screen->adProgressText = progress;
        // Runs the start-up, which sets highlights, badges and progress from the stored values.
        w.frame();
    }
    bool nextShown() const { return next->object().activeSelf(); }
    bool adShown() const { return ad->object().activeSelf(); }
};

TEST_F(WeatherScreenTest, FirstRunHighlightsSunnyAndShowsEveryBadge) {
    build();
    EXPECT_EQ(pattern(selectors), "1000");
    EXPECT_EQ(pattern(badges), "111");
    EXPECT_TRUE(adShown());
    EXPECT_EQ(progress->text, "0/2");
    // Sunny is highlighted at the start, but that is no choice yet: Next waits for a press.
    EXPECT_FALSE(nextShown());  // as the scene has it
    EXPECT_FALSE(screen->weatherSelected);
}

TEST_F(WeatherScreenTest, StoredUnlocksShowOnlyTheLockedBadges) {
    w.prefs().setInt("RainUnlocked", 2);  // anything but 1 is locked
    w.prefs().setInt("SnowUnlocked", 1);
    build();
    EXPECT_EQ(pattern(badges), "101");
    EXPECT_FALSE(screen->rainUnlocked);
    EXPECT_TRUE(screen->snowUnlocked);
    rain->click();
    // No frame has run since the press, so the reward has not arrived and Rain is still locked.
    EXPECT_FALSE(nextShown());
    EXPECT_EQ(count(AdOp::ShowRewarded), 1u);
    snow->click();
    EXPECT_TRUE(nextShown());
    EXPECT_TRUE(w.log().contains("Weather selected: Snow (Already Unlocked)"));
    EXPECT_EQ(pattern(selectors), "0010");
}

TEST_F(WeatherScreenTest, SunnyShowsNext) {
    build();
    sunny->click();
    EXPECT_TRUE(nextShown());
    EXPECT_TRUE(w.log().contains("Weather selected: Sunny"));
    EXPECT_TRUE(screen->weatherSelected);
}

TEST_F(WeatherScreenTest, LockedWeatherIsUnlockedByItsAdvert) {
    build();
    // Makes Next visible first, so that the locked choice has something to hide.
    sunny->click();
    w.ads().setRewardMode(ScriptedAdService::RewardMode::Manual);
    thunder->click();
    EXPECT_FALSE(nextShown());
    EXPECT_EQ(pattern(selectors), "0001");
    // The assertion also makes sure that the press really left an advert open.
    ASSERT_TRUE(w.ads().finishRewarded(true));
    w.frame();
    EXPECT_EQ(w.prefs().getInt("ThunderUnlocked", 0), 1);
    // Only the last badge, Thunder's, goes away.
    EXPECT_EQ(pattern(badges), "110");
    EXPECT_TRUE(nextShown());
    EXPECT_TRUE(w.log().contains("Rewarded Ad completed, unlocking weather."));
}

TEST_F(WeatherScreenTest, ClosedAdvertLeavesTheWeatherLockedAndNextHidden) {
    build();
    sunny->click();
    w.ads().setRewardMode(ScriptedAdService::RewardMode::Close);
    rain->click();
    w.frame();
    EXPECT_FALSE(nextShown());
    // The key is missing altogether, not stored as 0: a closed advert writes nothing.
    EXPECT_FALSE(w.prefs().hasKey("RainUnlocked"));
    EXPECT_EQ(pattern(badges), "111");
}

TEST_F(WeatherScreenTest, LateRewardForAnotherWeatherKeepsNextHidden) {
    build();
    w.ads().setRewardMode(ScriptedAdService::RewardMode::Manual);
    rain->click();
    snow->click();  // a second locked weather while the first advert runs
    // Finishes the older advert, the one for Rain, while Snow is the current choice. Rain gets
    // unlocked, but Next may show only for a choice that is unlocked itself.
    ASSERT_TRUE(w.ads().finishRewarded(true));
    w.frame();
    EXPECT_EQ(w.prefs().getInt("RainUnlocked", 0), 1);
    EXPECT_FALSE(nextShown());
    EXPECT_EQ(screen->selectedWeather, WeatherType::Snow);
    // The second advert belongs to Snow, so now the choice is open and Next appears.
    ASSERT_TRUE(w.ads().finishRewarded(true));
    w.frame();
    EXPECT_TRUE(nextShown());
}

TEST_F(WeatherScreenTest, LockedWeatherOfflineHidesNextAndShowsTheNotice) {
    Device::instance().setInternetOverride(false);
    build();
    sunny->click();
    // Taken before the press, as the notice's times count from it.
    const double pressed = w.time();
    rain->click();
    EXPECT_FALSE(nextShown());
    EXPECT_TRUE(w.log().contains("No internet connection detected."));
    EXPECT_EQ(count(AdOp::ShowRewarded), 0u);
    // The notice waits 0.5 s and then stays for 3 s, until 3.5 s after the press. The 0.02 is a
    // little over one frame, so this stops short of the step.
    w.runUntil(pressed + 0.5 - 0.02);
    EXPECT_FALSE(shown("No_internet"));
    // One frame lets the step run, and the extra 1e-6 absorbs rounding in the summed frame times.
    w.runUntil(pressed + 0.5 + kFrame + 1e-6);
    EXPECT_TRUE(shown("No_internet"));
    w.runUntil(pressed + 3.5 + kFrame + 1e-6);
    EXPECT_FALSE(shown("No_internet"));
    EXPECT_FALSE(w.prefs().hasKey("RainUnlocked"));
    sunny->click();
    EXPECT_TRUE(nextShown());
}

TEST_F(WeatherScreenTest, LockedWeatherWithoutAdServiceIsUnlockedAtOnce) {
    w.withoutAds();
    build();
    snow->click();
    // Checked without a frame in between, since the unlock happens within the press itself.
    EXPECT_EQ(w.prefs().getInt("SnowUnlocked", 0), 1);
    EXPECT_TRUE(nextShown());
    EXPECT_EQ(pattern(badges), "101");
    EXPECT_TRUE(w.log().contains("WeatherSelectorMainMenu: the ad service is missing; Snow is unlocked without an advert"));
    // No advert ran, so the line that reports a completed one must be missing.
    EXPECT_FALSE(w.log().contains("Rewarded Ad completed, unlocking weather."));
}

TEST_F(WeatherScreenTest, TwoAdvertsOnTheAdvertButtonUnlockEveryWeather) {
    build();
    ad->click();
    w.frame();
    EXPECT_EQ(progress->text, "1/2");
    // One advert of two unlocks nothing yet; it just moves the counter.
    EXPECT_EQ(pattern(badges), "111");
    EXPECT_TRUE(w.log().contains("Ad_Btn watched count: 1"));
    ad->click();
    w.frame();
    EXPECT_EQ(w.prefs().getInt("AdBtnAdsWatched", 0), 2);
    for (const char* key : {"RainUnlocked", "SnowUnlocked", "ThunderUnlocked"}) EXPECT_EQ(w.prefs().getInt(key, 0), 1);
    EXPECT_EQ(pattern(badges), "000");
    // With nothing left to unlock, the button and its progress label both go.
    EXPECT_FALSE(adShown());
    EXPECT_FALSE(progress->object().activeSelf());
    EXPECT_TRUE(w.log().contains("All weathers unlocked!"));
}

TEST_F(WeatherScreenTest, UnlockingOneByOneHidesTheAdvertButtonAfterTheThird) {
    build();
    rain->click();
    w.frame();
    snow->click();
    w.frame();
    // Two of three are open, and Thunder alone still keeps the button.
    EXPECT_TRUE(adShown());
    thunder->click();
    w.frame();
    EXPECT_FALSE(adShown());
    // Adverts for a single weather do not count towards the button's own two.
    EXPECT_FALSE(w.prefs().hasKey("AdBtnAdsWatched"));
}

TEST_F(WeatherScreenTest, AdvertButtonOfflineOrWithoutServiceAsksForNothing) {
    Device::instance().setInternetOverride(false);
    build();
    ad->click();
    // Long enough for the notice, which comes half a second after the press.
    w.runFor(1);
    EXPECT_TRUE(shown("No_internet"));
    EXPECT_EQ(count(AdOp::ShowRewarded), 0u);
    Device::instance().setInternetOverride(true);
    // Taken away after the build, so the press itself has to cope with the missing service.
    w.withoutAds();
    ad->click();
    EXPECT_TRUE(w.log().contains("WeatherSelectorMainMenu: the ad service is missing; the rewarded advert cannot be shown"));
}

TEST_F(WeatherScreenTest, AdvertCounterStopsAtTheTopOfItsRange) {
    // One more would overflow an int, which is undefined in C++. The counter has to stay at
    // INT_MAX and still count as enough adverts.
    w.prefs().setInt("AdBtnAdsWatched", INT_MAX);
    build();
    ad->click();
    w.frame();
    EXPECT_EQ(w.prefs().getInt("AdBtnAdsWatched", 0), INT_MAX);
    EXPECT_FALSE(adShown());
}

TEST_F(WeatherScreenTest, NextWithoutAChoiceLeavesTheStoredWeather) {
    w.prefs().setInt("Levels0", 1);
    w.prefs().setInt("SelectedWeather", 1);
    build();
    // Shown by hand because no weather was pressed, and a press is what normally reveals it.
    next->object().setActive(true);
    next->click();
    EXPECT_EQ(w.prefs().getInt("SelectedWeather", -1), 1);
    // The load begins at 2.3 s and the switch waits another 0.5 s, so 3.5 s covers the whole
    // sequence.
    w.runFor(3.5);
    EXPECT_EQ(gameplayLoads, 1);
}

TEST_F(WeatherScreenTest, NextStoresTheChoiceAndSwitchesNoEarlierThanHalfASecondAfterTheLoad) {
    w.prefs().setInt("Levels0", 1);
    // Level 3 is opened and selected before the build, so Next is not stopped by the check for
    // locked levels.
    w.prefs().setInt("Levels3", 1);
    MainMenu::levelNo = 3;
    w.prefs().setInt("SnowUnlocked", 1);
    build();
    snow->click();
    // Leaves just the advert calls made by Next in the record.
    w.ads().clear();
    const double pressed = w.time();
    next->click();
    // Snow is stored as 2 at the press, ahead of the waits and the load.
    EXPECT_EQ(w.prefs().getInt("SelectedWeather", -1), 2);
    EXPECT_TRUE(shown("LoadingPanel"));
    EXPECT_EQ(w.ads().bannerSlots(), std::vector<int>{2});
    w.runUntil(pressed + 0.8 - 0.02);
    EXPECT_EQ(count(AdOp::ShowInterstitial), 0u);
    w.runUntil(pressed + 0.8 + kFrame + 1e-6);
    EXPECT_EQ(count(AdOp::ShowInterstitial), 1u);
    // The load begins 1.5 s after the interstitial: 0.8 + 1.5 = 2.3 s.
    w.runUntil(pressed + 2.3 - 0.02);
    EXPECT_FALSE(w.log().contains("Loading scene 3 \"GamePlay\" in the background"));
    w.runUntil(pressed + 2.3 + kFrame + 1e-6);
    EXPECT_TRUE(w.log().contains("Loading scene 3 \"GamePlay\" in the background"));
    EXPECT_EQ(gameplayLoads, 1);  // read at once, held back
    // The half second counts from the real start of the load, which falls on a frame, so it is
    // taken from the log and not computed from the press.
    const double loadBegan = w.log().matching("Loading scene 3 \"GamePlay\" in the background").front().time;
    w.runUntil(loadBegan + 0.5 - 0.02);
    EXPECT_EQ(w.scene().name(), "Test");
    w.runUntil(loadBegan + 0.5 + 2 * kFrame);
    EXPECT_EQ(w.scene().name(), "GamePlay");
    const double switched = w.log().matching("Activating scene 3 \"GamePlay\"").front().time;
    // A lower limit: the scene was ready at once, so the wait alone holds the switch back. The
    // 1e-6 allows for rounding.
    EXPECT_GE(switched, loadBegan + 0.5 - 1e-6);
    EXPECT_EQ(MainMenu::levelNo, 3);
}

TEST_F(WeatherScreenTest, NextOnALockedLevelStartsNothing) {
    // Opens level 0 and leaves the others locked.
    w.prefs().setInt("Levels0", 1);
    build();
    w.ads().setRewardMode(ScriptedAdService::RewardMode::Close);
    menu->levels(2);  // a press on a locked level, advert not watched
    w.frame();
    sunny->click();
    next->click();
    // Longer than the 2.8 s a started level needs, so the count of 0 is not read too early.
    w.runFor(4);
    EXPECT_EQ(gameplayLoads, 0);
    // The lock is checked before the choice is stored, so a refused start leaves the settings as
    // they were.
    EXPECT_FALSE(w.prefs().hasKey("SelectedWeather"));
    EXPECT_FALSE(shown("LoadingPanel"));
    EXPECT_TRUE(w.log().contains("WeatherSelectorMainMenu: level 2 is locked; it is not started"));
}

// The player is told on the screen, not only in the log, why Next did
// nothing; the note goes when the screen is opened again.
TEST_F(WeatherScreenTest, NextOnALockedLevelSaysSoOnTheScreen) {
    w.prefs().setInt("Levels0", 1);
    build();
    // A child of the screen, so closing the screen hides it too. The checks use activeInHierarchy,
    // which takes the parent into account.
    auto& note = w.object("LockedNote", &screen->object(), false).add<TextLabel>();
    screen->lockedNote = &note;
    for (int round = 0; round < 2; ++round) {  // and again after the screen reopens
        const auto mode = ScriptedAdService::RewardMode::Close;
        w.ads().setRewardMode(mode);
        // Closing and opening clears the note of the previous round, as the check below shows.
        screen->object().setActive(false);
        screen->object().setActive(true);
        EXPECT_FALSE(note.object().activeInHierarchy());
        menu->levels(2);  // the third level, locked; its advert closed early or failed
        w.frame();
        sunny->click();
        next->click();
        EXPECT_TRUE(note.object().activeInHierarchy());
        // Levels count from 0 in the code and from 1 for the player, so level 2 reads as 3.
        EXPECT_EQ(note.text, "Level 3 is still locked: watch its advert first.");
        EXPECT_EQ(gameplayLoads, 0);
    }
    screen->object().setActive(false);
    screen->object().setActive(true);
    EXPECT_FALSE(note.object().activeInHierarchy());
    menu->levels(0);  // an open level: no note, and it starts
    sunny->click();
    next->click();
    EXPECT_FALSE(note.object().activeInHierarchy());
    w.runFor(4);
    EXPECT_EQ(gameplayLoads, 1);
}

TEST_F(WeatherScreenTest, NextWithoutAPublishedMenuStillLoadsAfterItsWaits) {
    w.prefs().setInt("Levels0", 1);
    build();
    // Cleared after the build, so start-up ran normally and Next alone meets the missing menu.
    MainMenu::Instance = nullptr;
    const double pressed = w.time();
    sunny->click();
    next->click();
    EXPECT_TRUE(w.log().contains("WeatherSelectorMainMenu: MainMenu.Instance is missing; the loading panel skipped"));
    EXPECT_FALSE(shown("LoadingPanel"));
    w.runUntil(pressed + 0.8 + kFrame + 1e-6);
    EXPECT_EQ(count(AdOp::ShowInterstitial), 1u);
    // Without the loading panel the waits stay the same: 0.8 + 1.5 + 0.5 = 2.8 s, inside this
    // limit.
    w.runUntil(pressed + 3.5);
    EXPECT_EQ(w.scene().name(), "GamePlay");
}

}  // namespace
}  // namespace vanride::test
