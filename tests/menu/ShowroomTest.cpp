// The van and driver showrooms: ownership, browsing, buying, adverts and
// the selects that lead on through the menu.
#include "MenuFixture.h"
#include "core/PrefsKeys.h"

namespace vanride::test {
namespace {

// Puts the van and driver screens on one object beside the built menu and takes them through
// browsing, buying, rewarded adverts and select, checking the store, the widgets and the log.
// Values a test wants in the store go in before build(), which runs the frame that starts the menu
// and the driver screen. The van screen stays disabled until openVans() selects a driver and runs
// another frame. A browsing press moves the index at once, but the model, price and lock follow
// 0.3 s later, so tests call pastRefresh() before checking those.
class ShowroomTest : public MenuTest {
protected:
    VehicleSelection* vans = nullptr;
    DriverSelection* drivers = nullptr;
    std::vector<SceneObject*> vanModels, driverModels;
    std::vector<Button*> vanButtons;
    AudioSource* firstVanSound = nullptr;

    // The widgets of one showroom, grouped so that the same wiring and checks serve vans and
    // drivers. Its pointers are set by makeScreen(), so read them after build().
    struct Screen {
        std::vector<SceneObject*> panels;
        SceneObject *lock, *buy, *buyAd, *select, *right, *left, *effect;
        TextLabel *cash, *price;
        std::vector<SceneObject*> selectImages;
        std::vector<Button*> buttons;
    };
    Screen vanScreen, driverScreen;

    // The prefix keeps the object names of the two screens apart in the shared scene. The models
    // go into the caller's list, because each screen class takes them under a different field
    // name.
    Screen makeScreen(const std::string& prefix, int count, std::vector<SceneObject*>& models) {
        Screen s;
        // Both begin hidden. The buying tests expect panel 0 when the cash is too little and panel
        // 1 when a van is unlocked.
        for (int i = 0; i < 2; ++i) s.panels.push_back(&w.object(prefix + "Panel" + std::to_string(i), nullptr, false));
        s.lock = &w.object(prefix + "Lock");
        s.buy = &w.object(prefix + "Buy");
        s.buyAd = &w.object(prefix + "BuyAd");
        s.select = &w.object(prefix + "Select");
        s.right = &w.object(prefix + "Right");
        s.left = &w.object(prefix + "Left");
        s.effect = &w.object(prefix + "Effect", nullptr, false);
        s.cash = &w.object(prefix + "Cash").add<TextLabel>();
        s.price = &w.object(prefix + "Price").add<TextLabel>();
        for (int i = 0; i < count; ++i) {
            // Models and highlights begin active, so a pattern of "1000" after the start means the
            // others were switched off by the screen.
            models.push_back(&w.object(prefix + "Model" + std::to_string(i)));
            s.selectImages.push_back(&w.object(prefix + "Highlight" + std::to_string(i)));
            s.buttons.push_back(&w.object(prefix + "Button" + std::to_string(i)).add<Button>());
        }
        return s;
    }

    // Works for both screen classes because they share these field names. The models, prices and
    // buttons are named differently in each, so build() sets them.
    template <class T>
    void wire(T& screen, const Screen& s) {
        screen.Panel = s.panels;
        screen.lockImage = s.lock;
        screen.buyButton = s.buy;
        screen.buyButtonAD = s.buyAd;
        screen.selectButton = s.select;
        screen.BtnRight = s.right;
        screen.BtnLeft = s.left;
        screen.totalCoinsText = s.cash;
        screen.priceText = s.price;
        screen.switchParticleEffect = s.effect;
        screen.selectImages = s.selectImages;
    }

    // The menu with both screens; the driver screen starts with the menu,
    // the van screen waits for the driver screen's select.
    void build(int vanCount = 4, int driverCount = 4, std::vector<std::int32_t> vanPrices = {0, 100, 200, 300}) {
        storeMadeProfile();
        buildMenu();
        vans = &vehicleScript->add<VehicleSelection>();
        // Must come before the frame at the end of build(), or the van screen would start together
        // with the menu.
        vans->setEnabled(false);
        drivers = &vehicleScript->add<DriverSelection>();
        vanScreen = makeScreen("Van", vanCount, vanModels);
        driverScreen = makeScreen("Driver", driverCount, driverModels);
        wire(*vans, vanScreen);
        vans->Characters = vanModels;
        vans->CharacterPrice = std::move(vanPrices);
        vans->characterButtons = vanScreen.buttons;
        // Comes after makeScreen(), which fills vanModels. The sound sits on van 0 because the
        // start keeps that van quiet at first.
        if (!vanModels.empty()) firstVanSound = &vanModels[0]->add<AudioSource>();
        wire(*drivers, driverScreen);
        drivers->Drivers = driverModels;
        // Apart from the first entry these differ from the default van prices, so a price label
        // shows which list it came from.
        drivers->DriverPrice = {0, 150, 250, 350};
        drivers->driverButtons = driverScreen.buttons;
        w.frame();
    }

    // The van screen started as the driver screen's select starts it.
    void openVans() {
        // Selecting a driver enables the van screen, whose start then runs in the next frame. This
        // needs a published MainMenu::Instance; without one the van screen stays disabled.
        drivers->SelectDriver();
        w.frame();
        ASSERT_TRUE(vans->started());
    }

    // On show: the model pattern and the owned/priced controls.
    void expectOwned(const Screen& s, bool owned) {
        // Compares two truths: an owned entry must read "Owned" and an unowned one must not. The
        // exact price is left to the tests.
        EXPECT_EQ(s.price->text == "Owned", owned) << s.price->text;
        EXPECT_EQ(s.lock->activeSelf(), !owned);
        EXPECT_EQ(s.buy->activeSelf(), !owned);
        EXPECT_EQ(s.buyAd->activeSelf(), !owned);
        EXPECT_EQ(s.select->activeSelf(), owned);
    }
    // Runs until just past the 0.3 s refresh of a press made at `pressed`.
    void pastRefresh(double pressed) { w.runUntil(pressed + 0.3 + kFrame + 1e-6); }
};

TEST_F(ShowroomTest, VanScreenOnAnEmptyStoreOwnsTheFirstVanOnly) {
    build();
    EXPECT_FALSE(vans->started());
    // The van screen has not started yet, so it has not granted the first van either.
    EXPECT_FALSE(w.prefs().hasKey("Character0"));
    openVans();
    EXPECT_EQ(w.prefs().getInt("Character0", 0), 1);
    EXPECT_EQ(VehicleSelection::_index, 0);
    expectOwned(vanScreen, true);
    EXPECT_EQ(pattern(vanModels), "1000");
    EXPECT_EQ(pattern(vanScreen.selectImages), "1000");
    EXPECT_EQ(vanScreen.cash->text, "0");
    EXPECT_TRUE(Device::instance().screenNeverSleeps());
    for (int i = 1; i < 4; ++i) {
        vans->OnCharacterButtonClicked(i);
        pastRefresh(w.time());
        expectOwned(vanScreen, false);
        // Follows the default prices: van 2 shows 100 * 2 = "200".
        EXPECT_EQ(vanScreen.price->text, std::to_string(100 * i));
    }
}

TEST_F(ShowroomTest, FirstVanIsQuietForThreeSeconds) {
    build();
    openVans();
    // Steps back over the one frame that openVans() ran, to the moment the screen was enabled; the
    // three seconds are measured from there.
    const double started = w.time() - kFrame;
    EXPECT_FALSE(firstVanSound->enabled());
    // 0.02 s is slightly more than one frame (about 0.0167 s), so this looks just before the limit
    // and the later check just after it.
    w.runUntil(started + 3 - 0.02);
    EXPECT_FALSE(firstVanSound->enabled());
    w.runUntil(started + 3 + kFrame + 1e-6);
    EXPECT_TRUE(firstVanSound->enabled());
}

TEST_F(ShowroomTest, BrowsingStopsAtBothEndsAndRefreshesAfterAThirdOfASecond) {
    build();
    openVans();
    // Left on the first van: the index stays, the effect and the refresh still run.
    vanModels[0]->setActive(false);
    double pressed = w.time();
    vans->Left();
    EXPECT_EQ(VehicleSelection::_index, 0);
    EXPECT_FALSE(vanScreen.left->activeSelf());
    EXPECT_TRUE(vanScreen.right->activeSelf());
    EXPECT_TRUE(vanScreen.effect->activeSelf());
    w.runUntil(pressed + 0.3 - 0.02);
    // Van 0 was hidden by hand before the press, so its absence here and its return below prove
    // that the refresh runs even when the index does not move.
    EXPECT_EQ(pattern(vanModels), "0000");
    pastRefresh(pressed);
    EXPECT_EQ(pattern(vanModels), "1000");

    // Right to the end: no model shows between the press and the refresh.
    for (int expected = 1; expected <= 3; ++expected) {
        pressed = w.time();
        vans->Right();
        EXPECT_EQ(VehicleSelection::_index, expected);
        EXPECT_EQ(pattern(vanModels), "0000");
        EXPECT_TRUE(vanScreen.left->activeSelf());
        pastRefresh(pressed);
        // For index 2 this gives "00" + "1" + "0", so "0010".
        EXPECT_EQ(pattern(vanModels), std::string(expected, '0') + "1" + std::string(3 - expected, '0'));
        EXPECT_EQ(pattern(vanScreen.selectImages), pattern(vanModels));
    }
    EXPECT_FALSE(vanScreen.right->activeSelf());
    // One press beyond the last van: the index is held at 3 and does not wrap round to 0.
    vans->Right();
    EXPECT_EQ(VehicleSelection::_index, 3);
    EXPECT_FALSE(vanScreen.right->activeSelf());
    EXPECT_TRUE(vanScreen.left->activeSelf());
}

TEST_F(ShowroomTest, SingleVanHidesBothArrowsInTurn) {
    // With one van, index 0 is both the first and the last, so either press leaves the index alone
    // and hides the arrow that was pressed.
    build(1, 4, {0});
    openVans();
    vans->Right();
    EXPECT_EQ(VehicleSelection::_index, 0);
    EXPECT_FALSE(vanScreen.right->activeSelf());
    EXPECT_TRUE(vanScreen.left->activeSelf());
    vans->Left();
    EXPECT_FALSE(vanScreen.left->activeSelf());
    pastRefresh(w.time());
    EXPECT_EQ(pattern(vanModels), "1");
}

TEST_F(ShowroomTest, ButtonOfTheVanOnShowDoesNothing) {
    build();
    openVans();
    // The press ends before the effect or a refresh begins, because index 0 is already on show.
    vanScreen.buttons[0]->click();
    EXPECT_FALSE(vanScreen.effect->activeSelf());
    EXPECT_EQ(vans->runningSequenceCount(), 1u);  // only the start's quiet first van
    vanScreen.buttons[2]->click();
    EXPECT_EQ(VehicleSelection::_index, 2);
    EXPECT_TRUE(vanScreen.effect->activeSelf());
    // Van 2 of 0 to 3 is neither first nor last, so both arrows are offered.
    EXPECT_TRUE(vanScreen.left->activeSelf());
    EXPECT_TRUE(vanScreen.right->activeSelf());
}

TEST_F(ShowroomTest, PressesWithinTheDelayEndConsistentWithTheLastOne) {
    build();
    openVans();
    const double pressed = w.time();
    vans->Right();
    w.frame();
    vans->Right();
    w.frame();
    vanScreen.buttons[1]->click();
    // The presses come one frame apart and move the index 0, 1, 2, 1. The wait is counted from the
    // third press, two frames after the first, so the refreshes of the earlier presses are due by
    // then too.
    pastRefresh(pressed + 2 * kFrame);
    EXPECT_EQ(VehicleSelection::_index, 1);
    EXPECT_EQ(pattern(vanModels), "0100");
    EXPECT_EQ(vanScreen.price->text, "100");
}

TEST_F(ShowroomTest, BuyingWithExactCashLeavesNothing) {
    // Exactly the price of van 2: 200 - 200 leaves 0, so cash equal to the price must be enough.
    w.prefs().setInt("TotalCash", 200);
    build();
    openVans();
    vans->OnCharacterButtonClicked(2);
    pastRefresh(w.time());
    vans->Buy();
    EXPECT_EQ(w.prefs().getInt("TotalCash", -1), 0);
    EXPECT_EQ(w.prefs().getInt("Character2", 0), 1);
    EXPECT_EQ(w.prefs().getInt("SelectedCharacter", -1), 2);
    EXPECT_TRUE(vanScreen.panels[1]->activeSelf());
    EXPECT_FALSE(vanScreen.panels[0]->activeSelf());
    // No wait is needed here: unlike browsing, a purchase updates the controls and the cash label
    // within the call.
    expectOwned(vanScreen, true);
    EXPECT_EQ(vanScreen.cash->text, "0");
}

TEST_F(ShowroomTest, TooLittleCashStillStoresTheChoice) {
    // One short of van 3's price of 300.
    w.prefs().setInt("TotalCash", 299);
    build();
    openVans();
    vans->OnCharacterButtonClicked(3);
    pastRefresh(w.time());
    vans->Buy();
    EXPECT_EQ(w.prefs().getInt("TotalCash", -1), 299);
    EXPECT_FALSE(w.prefs().hasKey("Character3"));
    // The choice is stored although the van was not bought, so SelectedCharacter alone does not
    // show ownership; the Character keys do.
    EXPECT_EQ(w.prefs().getInt("SelectedCharacter", -1), 3);
    EXPECT_TRUE(vanScreen.panels[0]->activeSelf());
    EXPECT_FALSE(vanScreen.panels[1]->activeSelf());
    expectOwned(vanScreen, false);
}

TEST_F(ShowroomTest, BuyingAnOwnedVanChangesNoCash) {
    w.prefs().setInt("TotalCash", 500);
    build();
    openVans();
    // Van 0 was granted by the start. Buying it opens neither panel and takes no cash, but still
    // stores it as the choice.
    vans->Buy();
    EXPECT_EQ(w.prefs().getInt("TotalCash", -1), 500);
    EXPECT_FALSE(vanScreen.panels[0]->activeSelf());
    EXPECT_FALSE(vanScreen.panels[1]->activeSelf());
    EXPECT_EQ(w.prefs().getInt("SelectedCharacter", -1), 0);
}

TEST_F(ShowroomTest, AdvertUnlocksTheVanItWasAskedFor) {
    build();
    openVans();
    // Manual mode holds the reward back until finishRewarded(), which leaves time to browse in
    // between.
    w.ads().setRewardMode(ScriptedAdService::RewardMode::Manual);
    vans->OnCharacterButtonClicked(2);
    pastRefresh(w.time());
    vans->BuyCharacterWithAd();
    EXPECT_EQ(count(AdOp::ShowRewarded), 1u);
    // The player browses on while the advert runs.
    vans->Right();
    // Van 3 is on show by now, so the reward has to use the van remembered from the request, not
    // the current index.
    pastRefresh(w.time());
    ASSERT_TRUE(w.ads().finishRewarded(true));
    w.frame();
    EXPECT_EQ(w.prefs().getInt("Character2", 0), 1);
    EXPECT_FALSE(w.prefs().hasKey("Character3"));
    // The stored choice follows the unlocked van 2 as well, not van 3 on show.
    EXPECT_EQ(w.prefs().getInt("SelectedCharacter", -1), 2);
    EXPECT_TRUE(vanScreen.panels[1]->activeSelf());
    expectOwned(vanScreen, false);  // van 3 is still on show, still locked
}

TEST_F(ShowroomTest, AdvertButtonOnAnOwnedVanOrWithoutServiceDoesNothing) {
    build();
    openVans();
    vans->BuyCharacterWithAd();
    EXPECT_EQ(count(AdOp::ShowRewarded), 0u);
    vans->OnCharacterButtonClicked(1);
    // From here on there is no advert service, so asking for van 1 must neither fail nor unlock it
    // for free.
    w.withoutAds();
    vans->BuyCharacterWithAd();
    w.frame();
    EXPECT_FALSE(w.prefs().hasKey("Character1"));
}

TEST_F(ShowroomTest, ShortPriceListWarnsOnceAndSellsNothing) {
    w.prefs().setInt("TotalCash", 1000);
    // Prices for vans 0 and 1 alone, while there are four vans. With 1000 in cash, it is the
    // missing price and not the cash that stops the sale.
    build(4, 4, {0, 100});
    openVans();
    vans->OnCharacterButtonClicked(3);
    pastRefresh(w.time());
    EXPECT_EQ(vanScreen.price->text, "");
    vans->Buy();
    vans->Buy();
    EXPECT_EQ(w.prefs().getInt("TotalCash", -1), 1000);
    EXPECT_FALSE(w.prefs().hasKey("Character3"));
    // One warning in total, although the refresh and two purchase attempts all met the missing
    // price.
    EXPECT_EQ(w.log().matching("VehicleSelection: CharacterPrice has no entry for van 3; it cannot be bought").size(),
              1u);
}

TEST_F(ShowroomTest, SelectCoversTheScreenForTwoSecondsThenMovesToTheModePanel) {
    build();
    openVans();
    const double pressed = w.time();
    vans->Select();
    EXPECT_EQ(w.prefs().getInt("SelectedCharacter", -1), 0);
    EXPECT_TRUE(shown("Ad_Pannel"));
    w.runUntil(pressed + 2 - 0.02);
    EXPECT_TRUE(shown("Ad_Pannel"));
    // The cover is up from the press, but the advert is held back until the two seconds are over.
    EXPECT_EQ(count(AdOp::ShowInterstitial), 0u);
    w.runUntil(pressed + 2 + kFrame + 1e-6);
    // When the wait ends the interstitial is shown, the cover is taken away and the menu moves on
    // to the mode panel with the main camera.
    EXPECT_EQ(count(AdOp::ShowInterstitial), 1u);
    EXPECT_FALSE(shown("Ad_Pannel"));
    EXPECT_FALSE(shown("Character_Selection"));
    EXPECT_TRUE(shown("ModePanel"));
    EXPECT_TRUE(shown("Main_Cam"));
    EXPECT_FALSE(shown("Charac_Cam"));
}

TEST_F(ShowroomTest, SelectWithoutAPublishedMenuWarnsAndKeepsItsWait) {
    build();
    openVans();
    // Cleared after openVans(), which needs the published menu to enable the van screen. The
    // menu's objects stay in the scene, so shown() can still look them up.
    MainMenu::Instance = nullptr;
    const double pressed = w.time();
    vans->Select();
    EXPECT_EQ(w.prefs().getInt("SelectedCharacter", -1), 0);
    EXPECT_EQ(w.log().matching("VehicleSelection: MainMenu.Instance is missing; the advert cover skipped").size(), 1u);
    w.runUntil(pressed + 2 - 0.02);
    EXPECT_EQ(count(AdOp::ShowInterstitial), 0u);
    w.runUntil(pressed + 2 + kFrame + 1e-6);
    EXPECT_EQ(count(AdOp::ShowInterstitial), 1u);
    // The second of two warnings: one at the press for the cover, another after the wait for the
    // move. The choice is still stored and the advert still shown.
    EXPECT_TRUE(w.log().contains("VehicleSelection: MainMenu.Instance is missing; the move to the mode panel skipped"));
    // The panel is built active and hidden by the menu's start, so finding it hidden means the
    // move did not happen.
    EXPECT_FALSE(shown("ModePanel"));
}

TEST_F(ShowroomTest, DriverScreenOnAnEmptyStore) {
    build();
    EXPECT_TRUE(drivers->started());
    // The driver screen starts inside build(), without openVans(), and grants driver 0 just as the
    // van screen grants van 0.
    EXPECT_EQ(w.prefs().getInt("Driver0", 0), 1);
    expectOwned(driverScreen, true);
    EXPECT_EQ(driverScreen.cash->text, "0");
    EXPECT_EQ(pattern(driverModels), "1000");
}

TEST_F(ShowroomTest, DriverSelectOpensTheVanScreenAndStartsItOnlyOnce) {
    build();
    menu->PlayBtn();
    EXPECT_TRUE(shown("Driver_Selection"));
    drivers->SelectDriver();
    EXPECT_FALSE(shown("Driver_Selection"));
    EXPECT_TRUE(shown("Character_Selection"));
    EXPECT_TRUE(shown("Charac_Cam"));
    EXPECT_FALSE(shown("Driver_Cam"));
    w.frame();
    EXPECT_TRUE(vans->started());
    vans->Right();
    pastRefresh(w.time());
    ASSERT_EQ(VehicleSelection::_index, 1);

    // Back to the driver screen by the scene's wiring, and select again.
    find("Character_Selection")->setActive(false);
    find("Driver_Selection")->setActive(true);
    drivers->SelectDriver();
    w.frame();
    // On this store a first start begins at van 0. Index 1 and its model surviving the second
    // select show that the start did not run again.
    EXPECT_EQ(VehicleSelection::_index, 1);
    EXPECT_EQ(pattern(vanModels), "0100");
}

TEST_F(ShowroomTest, DriverAndVanChoicesReachTheStore) {
    // Ownership is stored before build(), so both screens find these entries owned and neither has
    // to be bought.
    w.prefs().setInt("Driver2", 1);
    w.prefs().setInt("Character1", 1);
    build();
    drivers->OnDriverButtonClicked(2);
    pastRefresh(w.time());
    expectOwned(driverScreen, true);
    // Called directly instead of through openVans() because this select is itself under test: it
    // must store driver 2 before the van screen opens.
    drivers->SelectDriver();
    w.frame();
    vans->OnCharacterButtonClicked(1);
    pastRefresh(w.time());
    vans->Select();
    EXPECT_EQ(w.prefs().getInt("SelectedDriver", -1), 2);
    EXPECT_EQ(w.prefs().getInt("SelectedCharacter", -1), 1);
}

TEST_F(ShowroomTest, DriverBuyAndAdvertFollowTheVanRules) {
    w.prefs().setInt("TotalCash", 100);
    build();
    drivers->OnDriverButtonClicked(1);
    pastRefresh(w.time());
    EXPECT_EQ(driverScreen.price->text, "150");
    // 100 is less than driver 1's price of 150, so panel 0 opens and the cash stays, yet driver 1
    // is stored as the choice.
    drivers->BuyDriver();
    EXPECT_TRUE(driverScreen.panels[0]->activeSelf());
    EXPECT_EQ(w.prefs().getInt("SelectedDriver", -1), 1);
    EXPECT_EQ(w.prefs().getInt("TotalCash", -1), 100);
    // The reward mode is left at its default here, so one frame is enough for the unlock, with no
    // call to finishRewarded().
    drivers->BuyDriverWithAd();
    w.frame();
    EXPECT_EQ(w.prefs().getInt("Driver1", 0), 1);
    expectOwned(driverScreen, true);
    EXPECT_EQ(count(AdOp::ShowInterstitial), 0u);
}

TEST_F(ShowroomTest, DriverSelectWithoutAPublishedMenuStoresAndWarns) {
    build();
    MainMenu::Instance = nullptr;
    // The choice of driver 0 is stored even without a menu. The move that would enable the van
    // screen is skipped, so it remains unstarted after the next frame.
    drivers->SelectDriver();
    w.frame();
    EXPECT_EQ(w.prefs().getInt("SelectedDriver", -1), 0);
    EXPECT_TRUE(w.log().contains("DriverSelection: MainMenu.Instance is missing; the move to the van screen skipped"));
    EXPECT_FALSE(vans->started());
}

}  // namespace
}  // namespace vanride::test
