// The main menu: its start on a first run and later, the level list with its
// locks and adverts, the panel handlers, the settings and the links.
#include <climits>

#include "core/PrefsKeys.h"
#include "MenuFixture.h"
#include "platform/AudioListener.h"
#include "platform/VehicleSettings.h"

namespace vanride::test {
namespace {

using MainMenuStart = MenuTest;

// The two values a first run stores, the panel mark and the open first level, share one save.
TEST_F(MainMenuStart, FirstRunOpensTheProfileAndUnlocksTheFirstLevelWithOneFlush) {
    // The volume is static and outlives any one menu, so a value left from earlier must be put
    // back to 1 by the start.
    AudioListener::setVolume(0.2f);
    MainMenu& m = startMenu();
    EXPECT_EQ(MainMenu::Instance, &m);
    EXPECT_FLOAT_EQ(AudioListener::volume(), 1);
    EXPECT_FALSE(shown("MainMenuPanel"));
    EXPECT_TRUE(shown("ProfillePanel"));
    for (const char* closed : {"ModePanel", "LevelPanel", "ExitPanel", "SettingPanel"}) EXPECT_FALSE(shown(closed)) << closed;
    EXPECT_EQ(w.prefs().getInt("ProfilePanel", 0), 1);
    EXPECT_EQ(w.prefs().getInt("Levels0", 0), 1);
    EXPECT_EQ(w.prefs().saveCount(), 1);
    EXPECT_EQ(pattern(locks), "01111");
    // Levels with a lock stay pressable, because pressing one is how the player asks for the
    // advert that opens it.
    for (auto* b : levelButtons) EXPECT_TRUE(b->interactable);
    EXPECT_EQ(totalScore->text, "0");
    EXPECT_EQ(adProgress->text, "0/2");
    EXPECT_TRUE(adButton->object().activeSelf());
    EXPECT_EQ(w.ads().bannerSlots(), std::vector<int>{3});
    // Old banners are hidden before the menu's own is shown; in the other order the hide would
    // take the new one away too.
    EXPECT_EQ(w.ads().calls().front().op, AdOp::HideAllBanners);
}

// With a profile and the first level already stored, the start has nothing to write and so must
// not save.
TEST_F(MainMenuStart, SecondStartKeepsTheMainPanelAndDoesNotFlush) {
    storeMadeProfile();
    w.prefs().setInt("Levels0", 1);
    w.prefs().setInt("TotalCash", 1250);
    startMenu();
    EXPECT_TRUE(shown("MainMenuPanel"));
    EXPECT_FALSE(shown("ProfillePanel"));
    EXPECT_EQ(w.prefs().saveCount(), 0);
    EXPECT_EQ(totalScore->text, "1250");
}

// A first run that ended after its first save (the panel marked as shown,
// the first level unlocked) and before the profile was saved, or a store
// that lost any one of the profile's four keys: the next start asks again.
TEST_F(MainMenuStart, AStoreWithoutAWholeProfileOpensTheProfileAgain) {
    // "all" stores none of the four keys. Each other pass stores all four and then removes one, so
    // every key is shown to matter by itself.
    for (const char* missing : {"all", "PlayerName", "PlayerGender", "SelectedFace", "SelectedCountry"}) {
        SCOPED_TRACE(missing);
        // A world of its own for each pass, so no key from the pass before is left in the store.
        TestWorld world;
        world.prefs().setInt("ProfilePanel", 1);
        world.prefs().setInt("Levels0", 1);
        // Made into a string because comparing two const char pointers would compare addresses and
        // not text.
        if (std::string(missing) != "all") {
            world.prefs().setString("PlayerName", "Kim");
            world.prefs().setString("PlayerGender", "Male");
            world.prefs().setInt("SelectedFace", 0);
            world.prefs().setInt("SelectedCountry", 0);
            world.prefs().deleteKey(missing);
        }
        MainMenu& m = world.object("MainMenu").add<MainMenu>();
        // Only the two panels under test are set. The start must cope with the other fields being
        // empty.
        m.MainMenuPanel = &world.object("MainMenuPanel");
        m.ProfillePanel = &world.object("ProfillePanel", nullptr, false);
        world.frame();
        EXPECT_TRUE(m.ProfillePanel->activeSelf());
        EXPECT_FALSE(m.MainMenuPanel->activeSelf());
        EXPECT_EQ(world.prefs().getInt("Levels0", 0), 1);  // nothing saved is lost
    }
}

// Uses buildMenu() and not startMenu(), since the two selection scripts and their labels must be
// in place before the menu's first frame hands out the cash.
TEST_F(MainMenuStart, CashReachesTheVanAndDriverScreens) {
    w.prefs().setInt("TotalCash", 77);
    buildMenu();
    auto& vans = vehicleScript->add<VehicleSelection>();
    // The van script is switched off, and its label must get the cash all the same.
    vans.setEnabled(false);
    auto& drivers = vehicleScript->add<DriverSelection>();
    vans.totalCoinsText = &w.object("VanCash").add<TextLabel>();
    drivers.totalCoinsText = &w.object("DriverCash").add<TextLabel>();
    w.frame();
    EXPECT_EQ(vans.totalCoinsText->text, "77");
    EXPECT_EQ(drivers.totalCoinsText->text, "77");
}

// The step lies just above 4000 MB: 4000 still gives level 1 and 4001 gives level 2.
TEST_F(MainMenuStart, QualityLevelFollowsTheDeviceMemory) {
    struct Case {
        int memoryMB;
        int quality;
    };
    for (const Case c : {Case{4000, 1}, Case{4001, 2}, Case{2048, 1}, Case{16384, 2}}) {
        TestWorld world;
        Device::instance().setSystemMemoryMB(c.memoryMB);
        // No case expects 0, so a start that leaves the level alone fails every one of them.
        Device::instance().setQualityLevel(0);
        world.object("MainMenu").add<MainMenu>();
        world.frame();
        EXPECT_EQ(Device::instance().qualityLevel(), c.quality) << c.memoryMB << " MB";
    }
}

TEST_F(MainMenuStart, InstanceIsClearedWhenTheMenuGoes) {
    {
        // The inner block ends the world and the menu with it. The static pointer must then be
        // null, or later code would follow it to a menu that is gone.
        TestWorld world;
        world.object("MainMenu").add<MainMenu>();
        EXPECT_NE(MainMenu::Instance, nullptr);
    }
    EXPECT_EQ(MainMenu::Instance, nullptr);
}

using MenuLevelList = MenuTest;

// The list and the advert button read the same flags by different rules. A lock opens only when
// its own flag is exactly 1, whatever its neighbours hold. The button stays as long as the scan
// meets a level whose flag is 0.
TEST_F(MenuLevelList, LocksAndTheAdvertButtonFollowTheStoredFlags) {
    struct Case {
        std::vector<int> flags;  // "Levels0" to "Levels4"
        std::string locks;
        bool adButtonShown;
    };
    const Case cases[] = {
        {{1, 0, 1, 0, 0}, "01011", true},  // out of order: the scan stops at level 1
        {{1, 1, 1, 1, 1}, "00000", false},
        {{1, 2, 1, 1, 1}, "01000", false},  // 2 is locked for the list but passes the scan
        {{1, 1, 1, 1, 0}, "00001", true},
    };
    for (const Case& c : cases) {
        TestWorld world;
        for (int n = 0; n < kLevels; ++n) world.prefs().setInt(keys::levels(n), c.flags[n]);
        MainMenu& m = world.object("MainMenu").add<MainMenu>();
        std::vector<SceneObject*> lockObjects;
        for (int n = 0; n < kLevels; ++n) {
            lockObjects.push_back(&world.object("Lock" + std::to_string(n)));
            // Pairs each button with its own lock, in level order, so index n goes with the flag
            // "Levels" + n.
            m.levelButtons.push_back({&world.object("Level" + std::to_string(n)).add<Button>(), lockObjects.back()});
        }
        m.AD_btnLevel = &world.object("AD").add<Button>();
        world.frame();
        EXPECT_EQ(pattern(lockObjects), c.locks);
        EXPECT_EQ(m.AD_btnLevel->object().activeSelf(), c.adButtonShown) << c.locks;
    }
}

TEST_F(MenuLevelList, PressOnAnUnlockedLevelOnlySetsLevelNo) {
    // Levels 1 and 2 stay locked, which shows that a level opens by its own flag and not by the
    // ones before it.
    w.prefs().setInt("Levels3", 1);
    MainMenu& m = startMenu();
    // Drops the calls made by the start, so the count below covers the press alone.
    w.ads().clear();
    m.levels(3);
    EXPECT_EQ(MainMenu::levelNo, 3);
    EXPECT_TRUE(w.log().contains("Level 3 already unlocked. Proceeding..."));
    EXPECT_EQ(count(AdOp::ShowRewarded), 0u);
}

// The level number is set by the press, but the flag, the lock and the save wait for the reward.
TEST_F(MenuLevelList, LockedLevelIsUnlockedByItsAdvertAndFlushed) {
    MainMenu& m = startMenu();
    // Counted after the start, because a first run saves once by itself.
    const int saves = w.prefs().saveCount();
    // Holds the advert open until finishRewarded(), so the state between the press and the reward
    // can be checked.
    w.ads().setRewardMode(ScriptedAdService::RewardMode::Manual);
    m.levels(2);
    EXPECT_EQ(MainMenu::levelNo, 2);
    EXPECT_EQ(count(AdOp::ShowRewarded), 1u);
    w.frame();
    EXPECT_EQ(w.prefs().getInt("Levels2", 0), 0);
    EXPECT_TRUE(locks[2]->activeSelf());

    ASSERT_TRUE(w.ads().finishRewarded(true));
    w.frame();
    EXPECT_EQ(w.prefs().getInt("Levels2", 0), 1);
    EXPECT_EQ(w.prefs().saveCount(), saves + 1);
    EXPECT_FALSE(locks[2]->activeSelf());
    EXPECT_TRUE(w.log().contains("Level 2 unlocked after ad."));
    EXPECT_TRUE(adButton->object().activeSelf());  // level 1 is still locked
}

// An advert closed early gives no reward. The level number has already changed by then, so levelNo
// alone does not tell that a level is open.
TEST_F(MenuLevelList, ClosedAdvertUnlocksNothing) {
    MainMenu& m = startMenu();
    w.ads().setRewardMode(ScriptedAdService::RewardMode::Close);
    m.levels(4);
    w.frame();
    EXPECT_EQ(MainMenu::levelNo, 4);
    // The key must be absent, since a failed advert should write nothing, not even a zero.
    EXPECT_FALSE(w.prefs().hasKey("Levels4"));
    EXPECT_TRUE(locks[4]->activeSelf());
}

TEST_F(MenuLevelList, LockedLevelWithoutAdServiceOnlySetsLevelNo) {
    // Must come before the start, so the menu never has an advert service to use.
    w.withoutAds();
    MainMenu& m = startMenu();
    const int saves = w.prefs().saveCount();
    m.levels(1);
    w.frame();
    EXPECT_EQ(MainMenu::levelNo, 1);
    EXPECT_FALSE(w.prefs().hasKey("Levels1"));
    EXPECT_EQ(w.prefs().saveCount(), saves);
    EXPECT_TRUE(locks[1]->activeSelf());
}

// The first advert only raises the counter, from 0 to 1, and leaves the save for later. The second
// reaches 2, sets all five flags and saves once for the lot, which also commits the counter.
TEST_F(MenuLevelList, TwoAdvertsOnTheAdvertButtonUnlockEveryLevel) {
    startMenu();
    const int saves = w.prefs().saveCount();
    adButton->click();
    w.frame();
    EXPECT_EQ(w.prefs().getInt("LevelAdsWatched", 0), 1);
    EXPECT_EQ(adProgress->text, "1/2");
    EXPECT_EQ(pattern(locks), "01111");
    // The new count sits in the store without a save of its own.
    EXPECT_EQ(w.prefs().saveCount(), saves);
    EXPECT_TRUE(w.log().contains("Level Ads watched count: 1"));

    adButton->click();
    w.frame();
    EXPECT_EQ(w.prefs().getInt("LevelAdsWatched", 0), 2);
    EXPECT_EQ(adProgress->text, "2/2");
    EXPECT_EQ(pattern(locks), "00000");
    for (int n = 0; n < kLevels; ++n) EXPECT_EQ(w.prefs().getInt(keys::levels(n), 0), 1);
    EXPECT_EQ(w.prefs().saveCount(), saves + 1);
    EXPECT_TRUE(w.log().contains("🔥 All levels unlocked!"));
    EXPECT_FALSE(adButton->object().activeSelf());
    // Registered once by the start: one press, one advert.
    EXPECT_EQ(count(AdOp::ShowRewarded), 2u);
}

// One more would overflow a signed int, so the counter stays where it is. It is still past the two
// adverts needed, so the press opens every level.
TEST_F(MenuLevelList, AdvertCounterStopsAtTheTopOfItsRange) {
    w.prefs().setInt("LevelAdsWatched", INT_MAX);
    startMenu();
    adButton->click();
    w.frame();
    EXPECT_EQ(w.prefs().getInt("LevelAdsWatched", 0), INT_MAX);
    EXPECT_EQ(pattern(locks), "00000");
}

// The notice comes half a second after the press and goes three seconds later, at 3.5. Each edge
// is checked from both sides: just before it, and one frame after it, since a wait can only end on
// a frame.
TEST_F(MenuLevelList, AdvertButtonOfflineShowsTheNoticeAndAsksForNothing) {
    Device::instance().setInternetOverride(false);
    startMenu();
    // Read from the world's own clock after the start, whose frames have already moved the time
    // on.
    const double pressed = w.time();
    adButton->click();
    w.runUntil(pressed + 0.5 - 0.02);
    EXPECT_FALSE(shown("No_internet"));
    w.runUntil(pressed + 0.5 + kFrame + 0.001);
    EXPECT_TRUE(shown("No_internet"));
    w.runUntil(pressed + 3.5 - 0.02);
    EXPECT_TRUE(shown("No_internet"));
    w.runUntil(pressed + 3.5 + kFrame + 0.001);
    EXPECT_FALSE(shown("No_internet"));
    EXPECT_EQ(count(AdOp::ShowRewarded), 0u);
}

using MenuPanels = MenuTest;

// One menu runs through all the cases, so each pass has to set up its own panels and clear the
// advert calls.
TEST_F(MenuPanels, EachHandlerSwitchesItsPanelsAndAsksForItsAdverts) {
    struct Case {
        void (MainMenu::*handler)();
        const char* name;
        std::vector<const char*> hides, shows;
        bool banner, interstitial;
    };
    const Case cases[] = {
        {&MainMenu::PlayBtn, "PlayBtn", {"MainMenuPanel", "Main_Cam"}, {"Driver_Selection", "Driver_Cam"}, false, false},
        {&MainMenu::ModeBackBtn, "ModeBackBtn", {"ModePanel", "Main_Cam"}, {"Character_Selection", "Charac_Cam"}, false, false},
        {&MainMenu::ExitBtn, "ExitBtn", {"MainMenuPanel"}, {"ExitPanel"}, true, false},
        {&MainMenu::Nobtn, "Nobtn", {"ExitPanel"}, {"MainMenuPanel"}, true, false},
        {&MainMenu::settingbtn, "settingbtn", {"MainMenuPanel"}, {"SettingPanel"}, true, false},
        {&MainMenu::SettingsaveBtn, "SettingsaveBtn", {"SettingPanel"}, {"MainMenuPanel"}, true, true},
        {&MainMenu::DailyReward, "DailyReward", {"MainMenuPanel"}, {"DailyRewardPanel"}, true, false},
        {&MainMenu::DailyRSaveBtn, "DailyRSaveBtn", {"DailyRewardPanel"}, {"MainMenuPanel"}, true, true},
        {&MainMenu::NameSaveBtn, "NameSaveBtn", {"NamePanel"}, {"MainMenuPanel"}, true, true},
    };
    MainMenu& m = startMenu();
    for (const Case& c : cases) {
        // Puts every panel in the state opposite to the one expected, so a handler that does
        // nothing cannot pass.
        for (auto* name : c.hides) find(name)->setActive(true);
        for (auto* name : c.shows) find(name)->setActive(false);
        w.ads().clear();
        (m.*c.handler)();
        for (auto* name : c.hides) EXPECT_FALSE(shown(name)) << c.name << " hides " << name;
        for (auto* name : c.shows) EXPECT_TRUE(shown(name)) << c.name << " shows " << name;
        // Stays empty for a handler without adverts, which must then make no call at all.
        // Otherwise the order counts too: hide, show, and the interstitial last.
        std::vector<AdOp> expected;
        if (c.banner) expected = {AdOp::HideAllBanners, AdOp::ShowBanner};
        if (c.interstitial) expected.push_back(AdOp::ShowInterstitial);
        std::vector<AdOp> got;
        for (const auto& call : w.ads().calls()) got.push_back(call.op);
        EXPECT_EQ(got, expected) << c.name;
        if (c.banner) {
            EXPECT_EQ(w.ads().bannerSlots(), std::vector<int>{3}) << c.name;
        }
    }
}

// SettingsaveBtn asks for both a banner and an interstitial, so it goes through both kinds of
// request with no service behind them.
TEST_F(MenuPanels, PanelHandlersWithoutAdServiceStillSwitch) {
    w.withoutAds();
    MainMenu& m = startMenu();
    m.SettingsaveBtn();
    EXPECT_TRUE(shown("MainMenuPanel"));
    EXPECT_FALSE(shown("SettingPanel"));
}

using MenuSettings = MenuTest;

// The stored choice and the mode are different numbers: 0 in the store goes with mode 2, and 1 in
// the store with mode 0. Swapping one for the other would start the game with the wrong controls.
TEST_F(MenuSettings, SteeringChoiceSetsTheModeAndStoresIt) {
    MainMenu& m = startMenu();
    m.SteeringControl();
    EXPECT_EQ(w.prefs().getInt("control", -1), 0);
    EXPECT_EQ(VehicleSettings::global().steeringControlType, 2);
    m.ScreenTouch();
    EXPECT_EQ(w.prefs().getInt("control", -1), 1);
    EXPECT_EQ(VehicleSettings::global().steeringControlType, 0);
}

// The settings show the steering mode in use as the chosen button, from the
// start and after each choice, and never grey a choice out.
TEST_F(MenuSettings, TheChosenSteeringModeIsShownAsChosen) {
    // Set before the first frame, so the start has to read the mode in use and not assume the
    // default.
    VehicleSettings::global().steeringControlType = 2;
    auto& steering = w.object("SteeringBtn").add<Button>();
    auto& touch = w.object("TouchBtn").add<Button>();
    MainMenu& m = buildMenu();
    m.SteeringBtn = &steering;
    m.TouchBtn = &touch;
    w.frame();
    EXPECT_TRUE(steering.selected);
    EXPECT_FALSE(touch.selected);
    m.ScreenTouch();
    EXPECT_FALSE(steering.selected);
    EXPECT_TRUE(touch.selected);
    m.SteeringControl();
    EXPECT_TRUE(steering.selected);
    EXPECT_FALSE(touch.selected);
    // The choice is shown through selected alone. A greyed button could not be pressed to switch
    // back.
    EXPECT_TRUE(steering.interactable && touch.interactable);
    // The settings are global, so the mode is put back for the tests that follow.
    VehicleSettings::global().steeringControlType = 0;
}

TEST_F(MenuSettings, SlidersSetTheEnginesVolumesAndStoreTheValue) {
    MainMenu& m = startMenu();
    // Kept from before the sliders move, to compare with at the end.
    const float effects = m.BCS->volume, music = m.bg->volume;
    // Sets the value without telling listeners, so the handler called on the next line is the one
    // that does the work.
    m.SoundSlider->setValueWithoutNotify(0.25f);
    m.SoundSliderUI();
    EXPECT_FLOAT_EQ(AudioListener::soundVolume(), 0.25f);
    EXPECT_FLOAT_EQ(w.prefs().getFloat("SoundVolume", -1), 0.25f);
    m.MusicSlider->setValueWithoutNotify(0.75f);
    m.MusicSliderUI();
    EXPECT_FLOAT_EQ(AudioListener::musicVolume(), 0.75f);
    EXPECT_FLOAT_EQ(w.prefs().getFloat("MusicVolume", -1), 0.75f);
    // Moving the music slider must leave the volume of the effects alone.
    EXPECT_FLOAT_EQ(AudioListener::soundVolume(), 0.25f);
    // The sources keep their own volumes: the slider scales them all.
    EXPECT_FLOAT_EQ(m.BCS->volume, effects);
    EXPECT_FLOAT_EQ(m.bg->volume, music);
}

TEST_F(MenuSettings, LinksOpenTheirAddressesAndQuitQuits) {
    MainMenu& m = startMenu();
    m.privacypolicy();
    EXPECT_EQ(Device::instance().lastOpenedUrl(), "https://vanride.example.org/privacy");
    m.rateusbtn();
    EXPECT_EQ(Device::instance().lastOpenedUrl(), "https://vanride.example.org/rate");
    m.moregame();
    EXPECT_EQ(Device::instance().lastOpenedUrl(), "https://vanride.example.org/games");
    // Opening links must not ask for a quit; only the call below does.
    EXPECT_FALSE(Device::instance().quitRequested());
    m.GameQuit();
    EXPECT_TRUE(Device::instance().quitRequested());
}

// The privacy link is opened first to give lastOpenedUrl a known value. If the empty link opened
// anything, that value would change.
TEST_F(MenuSettings, LinkWithoutAddressOpensNothing) {
    MainMenu& m = startMenu();
    m.moreGamesUrl.clear();
    m.privacypolicy();
    m.moregame();
    EXPECT_EQ(Device::instance().lastOpenedUrl(), "https://vanride.example.org/privacy");
    EXPECT_TRUE(w.log().contains("MainMenu: no address set for the more-games link"));
}

}  // namespace
}  // namespace vanride::test
