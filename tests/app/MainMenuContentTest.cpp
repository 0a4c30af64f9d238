// The real "MainMenu" scene file with the real menu code, pressed through as
// a player presses through it.
#include <gtest/gtest.h>

#include <string>

#include "platform/InputField.h"
#include "menu/DailyRewardScript.h"
#include "menu/MainMenu.h"
#include "menu/VehicleSelection.h"
#include "platform/Button.h"
#include "platform/Device.h"
#include "platform/TextLabel.h"
#include "support/ShippedContent.h"

namespace vanride {
namespace {

// Drives the shipped menu by button presses alone and reads the outcome from the screen, the
// labels and the prefs. The presses follow the order of the screens, because press refuses a
// button that is hidden, disabled or without a handler; getting through a chain thus shows that
// each screen led to the next. One test goes from an empty store into the gameplay scene, one
// begins with a stored profile, and one compares the lengths of the designer's lists. Prefs a test
// needs at the start must be written before openMenu, since the menu picks its first panel from
// them.
class MainMenuContentTest : public test::ShippedContentTest {
protected:
    void SetUp() override {
        ShippedContentFixture::SetUp();
        // Makes the device report a connection whatever the machine running the test has, so the
        // outcome does not depend on its network.
        Device::instance().setInternetOverride(true);
    }

    void openMenu() {
        ASSERT_TRUE(w.engine().scenes().loadNow(kMenuIndex));
        ASSERT_EQ(w.scene().name(), "MainMenu");
        w.frame();
    }
    // A missing object or label gives a text that no check expects, so the comparison fails and
    // names the cause instead of dereferencing null.
    std::string text(const std::string& path) {
        SceneObject* o = find(path);
        auto* label = o ? o->get<TextLabel>() : nullptr;
        return label ? label->text : "<no label>";
    }
    // A press of the player: only on a button he can see and press, and
    // the frame runs on (adverts' rewards arrive at its end).
    void press(const std::string& path) {
        SceneObject* o = find(path);
        ASSERT_NE(o, nullptr);
        // A failed ASSERT ends only this press, not the test, so the first failure reported is the
        // one to look at; later presses may fail merely as a result.
        ASSERT_TRUE(o->activeInHierarchy()) << path << " is not on screen";
        auto* button = o->get<Button>();
        ASSERT_NE(button, nullptr) << path;
        ASSERT_TRUE(button->interactable) << path;
        ASSERT_GT(button->clickHandlerCount(), 0u) << path << " is not wired";
        button->click();
        w.frame();
    }
};

TEST_F(MainMenuContentTest, FromAnEmptyStoreThePlayerPressesThroughToALevel) {
    openMenu();
    // First run: the profile first.
    EXPECT_TRUE(shown("UI/ProfillePanel"));
    EXPECT_FALSE(shown("UI/MainMenuPanel"));
    press("UI/ProfillePanel/EditNameBtn");
    // Typing alone is not the end of it: the name counts as taken only when the main panel shows
    // it after SaveBtn and the closing of the profile.
    find("UI/NamePanel/NameInput")->get<InputField>()->submit("Kim");
    press("UI/NamePanel/SaveBtn");
    press("UI/ProfillePanel/FemaleBtn");
    press("UI/ProfillePanel/Faces/Face2");
    press("UI/ProfillePanel/Countries/Country3");
    press("UI/ProfillePanel/CloseBtn");
    EXPECT_TRUE(shown("UI/MainMenuPanel"));
    EXPECT_EQ(text("UI/MainMenuPanel/Profile/PlayerName"), "Kim");
    EXPECT_TRUE(shown("UI/MainMenuPanel/Profile/Faces/Face2"));
    EXPECT_EQ(text("UI/MainMenuPanel/TotalScore"), "0");

    // Play: the driver screen. Driver 2 for an advert.
    press("UI/MainMenuPanel/PlayBtn");
    EXPECT_TRUE(shown("UI/Driver_Selection"));
    EXPECT_TRUE(shown("Cameras/Driver_Cam"));
    EXPECT_FALSE(shown("Cameras/Main_Cam"));
    press("UI/Driver_Selection/Items/DriverBtn2");
    // The driver model is looked at 0.35 s after the press, which leaves the change in the
    // showroom time to finish.
    w.runFor(0.35);
    EXPECT_TRUE(shown("Showroom/Drivers/Driver2"));
    EXPECT_EQ(text("UI/Driver_Selection/Price"), "800");
    press("UI/Driver_Selection/BuyAdBtn");
    // The driver cost 800 and the store was empty, so only the advert's reward can have made it
    // owned; the frame that press runs has delivered it.
    EXPECT_EQ(text("UI/Driver_Selection/Price"), "Owned");
    press("UI/Driver_Selection/UnlockedPanel/OkBtn");
    press("UI/Driver_Selection/SelectBtn");

    // The van screen: van 1 for an advert, by the arrow.
    EXPECT_TRUE(shown("UI/Character_Selection"));
    EXPECT_TRUE(shown("Cameras/Charac_Cam"));
    EXPECT_TRUE(shown("Showroom/Vans/Van0"));
    press("UI/Character_Selection/RightBtn");
    w.runFor(0.35);
    EXPECT_TRUE(shown("Showroom/Vans/Van1"));
    press("UI/Character_Selection/BuyAdBtn");
    press("UI/Character_Selection/SelectBtn");
    EXPECT_TRUE(shown("UI/Ad_Pannel"));
    // The advert panel covers the way from the van screen to the mode panel and must have closed
    // by itself within 2.1 s, without a press.
    w.runFor(2.1);
    EXPECT_FALSE(shown("UI/Ad_Pannel"));

    // The mode panel, the level list: level 3 of the list for its advert.
    EXPECT_TRUE(shown("UI/ModePanel"));
    EXPECT_TRUE(shown("Cameras/Main_Cam"));
    press("UI/ModePanel/CareerBtn");
    EXPECT_TRUE(shown("UI/LevelPanel"));
    // In an empty store the first level of the list is open and the third is locked until its
    // advert has been watched.
    EXPECT_FALSE(shown("UI/LevelPanel/Levels/Level0/Lock"));
    EXPECT_TRUE(shown("UI/LevelPanel/Levels/Level2/Lock"));
    EXPECT_EQ(text("UI/LevelPanel/AD_btnLevel/Progress"), "0/2");
    press("UI/LevelPanel/Levels/Level2");
    EXPECT_FALSE(shown("UI/LevelPanel/Levels/Level2/Lock"));

    // The weather screen: Rain for its advert, then Next.
    EXPECT_TRUE(shown("UI/WeatherPanel"));
    // Sunny is already chosen when the screen opens, before the player has pressed anything.
    EXPECT_TRUE(shown("UI/WeatherPanel/Weathers/Sunny/Selector"));
    EXPECT_EQ(text("UI/WeatherPanel/AdBtn/Progress"), "0/2");
    press("UI/WeatherPanel/Weathers/Rain");
    EXPECT_FALSE(shown("UI/WeatherPanel/Weathers/Rain/AdBadge"));
    press("UI/WeatherPanel/NextBtn");
    EXPECT_TRUE(shown("UI/LoadingPanel"));
    // The loading panel stays up for a while before the scene changes; 3.5 s is enough for it.
    w.runFor(3.5);

    ASSERT_EQ(w.scene().name(), "GamePlay");
    // From here on the choices are checked where the gameplay scene finds them: the level in
    // levelNo, the others in the store. The numbers count from 0, so Level2 is the third button
    // and Rain, stored as 1, the second weather.
    EXPECT_EQ(MainMenu::levelNo, 2);
    EXPECT_EQ(w.prefs().getInt("SelectedDriver", -1), 2);
    EXPECT_EQ(w.prefs().getInt("SelectedCharacter", -1), 1);
    EXPECT_EQ(w.prefs().getInt("SelectedWeather", -1), 1);
    EXPECT_EQ(w.prefs().getInt("Levels2", 0), 1);
    EXPECT_EQ(w.prefs().getString("PlayerName"), "Kim");
    EXPECT_EQ(w.prefs().getString("PlayerGender"), "Female");
    EXPECT_EQ(w.prefs().getInt("SelectedFace", -1), 2);
    EXPECT_EQ(w.prefs().getInt("SelectedCountry", -1), 3);
    // The gameplay scene took the choices: list place 2 plays the first
    // level's content, driven with the first rig, in van body 1.
    w.frame();
    EXPECT_TRUE(shown("Vans/Player1"));
    EXPECT_TRUE(shown("Vans/Player1/Bodies/Van1"));
    EXPECT_FALSE(shown("Vans/Player1/Bodies/Van0"));
}

TEST_F(MainMenuContentTest, SecondStartOpensTheMainPanelAndTheDailyReward) {
    // Marks the profile as done, which makes the menu open on its main panel instead.
    w.prefs().setInt("ProfilePanel", 1);
    w.prefs().setInt("TotalCash", 40);
    w.prefs().setString("PlayerName", "Kim");
    w.prefs().setString("PlayerGender", "Male");
    w.prefs().setInt("SelectedFace", 3);
    w.prefs().setInt("SelectedCountry", 0);
    openMenu();
    EXPECT_TRUE(shown("UI/MainMenuPanel"));
    EXPECT_FALSE(shown("UI/ProfillePanel"));
    EXPECT_EQ(text("UI/MainMenuPanel/Profile/PlayerName"), "Kim");
    // Face 3 is the fourth child, so only the last digit is 1.
    EXPECT_EQ(pattern("UI/MainMenuPanel/Profile/Faces"), "0001");
    EXPECT_EQ(text("UI/MainMenuPanel/TotalScore"), "40");
    press("UI/MainMenuPanel/DailyRewardBtn");
    EXPECT_EQ(text("UI/DailyRewardPanel/Timer"), "Reward available!");
    press("UI/DailyRewardPanel/Days/Day0");
    // The stored 40 plus the first day's 100 gives 140, and the current day moves from the first
    // to the second, which is number 1.
    EXPECT_EQ(w.prefs().getInt("TotalCash", 0), 140);
    EXPECT_EQ(w.prefs().getInt("CurrentDay", -1), 1);
    EXPECT_EQ(text("UI/MainMenuPanel/TotalScore"), "100$");
    press("UI/DailyRewardPanel/CloseBtn");
    EXPECT_TRUE(shown("UI/MainMenuPanel"));
    // Each of these buttons has to be on screen to be pressed, so the run also shows that the main
    // panel is there again after the settings are saved and after leaving is declined.
    press("UI/MainMenuPanel/SettingsBtn");
    press("UI/SettingPanel/TouchBtn");
    EXPECT_EQ(w.prefs().getInt("control", -1), 1);
    press("UI/SettingPanel/SaveBtn");
    press("UI/MainMenuPanel/ExitBtn");
    press("UI/ExitPanel/NoBtn");
    press("UI/MainMenuPanel/PrivacyBtn");
    EXPECT_EQ(Device::instance().lastOpenedUrl(), "https://vanride.example.org/privacy");
}

TEST_F(MainMenuContentTest, EveryDesignerListHasOneEntryPerItem) {
    openMenu();
    auto* menu = find("Managers/MainMenu")->get<MainMenu>();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->levelButtons.size(), 5u);
    auto* vans = find("Managers/Vehicle_Script")->get<VehicleSelection>();
    ASSERT_NE(vans, nullptr);
    EXPECT_GE(vans->Characters.size(), 4u);
    // Prices and buttons belong to the vans by their place in the list, so the three lists must
    // have the same length; a van without a price or button would have no counterpart at its
    // index.
    EXPECT_EQ(vans->CharacterPrice.size(), vans->Characters.size());
    EXPECT_EQ(vans->characterButtons.size(), vans->Characters.size());
    auto* daily = find("UI/DailyRewardPanel")->get<DailyRewardScript>();
    ASSERT_NE(daily, nullptr);
    EXPECT_EQ(daily->dayCount(), 7u);
    // One coin reward for each of the seven days, so that no day is left without an amount to pay
    // out.
    EXPECT_EQ(daily->coinRewards.size(), 7u);
}

}  // namespace
}  // namespace vanride
