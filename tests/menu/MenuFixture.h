#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "menu/DriverSelection.h"
#include "menu/MainMenu.h"
#include "menu/VehicleSelection.h"
#include "platform/AudioSource.h"
#include "platform/Button.h"
#include "platform/Device.h"
#include "platform/Slider.h"
#include "platform/TextLabel.h"
#include "support/TestWorld.h"
#include "support/ShippedContent.h"

namespace vanride::test {

// A menu scene built in code the way the designer saves it: the main panel
// and camera shown, every other panel and camera hidden, five level buttons
// with their locks, the level-advert button with its progress label, and the
// van and driver screens on one object beside it (the van screen disabled
// until the driver screen's select enables it).
class MenuTest : public ::testing::Test {
protected:
    static constexpr double kFrame = 1.0 / 60.0;
    static constexpr int kLevels = 5;

    TestWorld w;
    MainMenu* menu = nullptr;
    SceneObject* vehicleScript = nullptr;
    std::vector<Button*> levelButtons;
    std::vector<SceneObject*> locks;
    Button* adButton = nullptr;
    TextLabel* adProgress = nullptr;
    TextLabel* totalScore = nullptr;

    // The menu's choices outlive every scene and test.
    void SetUp() override { resetGameGlobals(); }
    void TearDown() override { resetGameGlobals(); }

    SceneObject& panel(const std::string& name, bool active) { return w.object(name, nullptr, active); }

    // A store past its first run: the profile panel was shown and filled in.
    void storeMadeProfile() {
        w.prefs().setInt("ProfilePanel", 1);
        w.prefs().setString("PlayerName", "Kim");
        w.prefs().setString("PlayerGender", "Female");
        w.prefs().setInt("SelectedFace", 1);
        w.prefs().setInt("SelectedCountry", 2);
    }

    // Builds the menu; its start runs on the next frame.
    MainMenu& buildMenu() {
        SceneObject& owner = w.object("MainMenu");
        MainMenu& m = owner.add<MainMenu>();
        menu = &m;
        struct Saved {
            const char* name;
            bool active;
            SceneObject* MainMenu::*field;
        };
        using M = MainMenu;
        const Saved saved[] = {
            {"NamePanel", false, &M::NamePanel},
            {"ProfillePanel", false, &M::ProfillePanel},
            {"DailyRewardPanel", false, &M::DailyRewardPanel},
            {"LoadingPanel", false, &M::LoadingPanel},
            {"MainMenuPanel", true, &M::MainMenuPanel},
            {"Character_Selection", false, &M::Character_Selection},
            {"Driver_Selection", false, &M::Driver_Selection},
            {"ModePanel", true, &M::ModePanel},  // saved open: the start hides it
            {"LevelPanel", true, &M::LevelPanel},
            {"ExitPanel", true, &M::ExitPanel},
            {"SettingPanel", true, &M::SettingPanel},
            {"No_internet", false, &M::No_internet},
            {"Main_Cam", true, &M::Main_Cam},
            {"Driver_Cam", false, &M::Driver_Cam},
            {"Charac_Cam", false, &M::Charac_Cam},
            {"Ad_Pannel", false, &M::Ad_Pannel},
        };
        for (const auto& s : saved) m.*s.field = &panel(s.name, s.active);
        for (int n = 0; n < kLevels; ++n) {
            SceneObject& b = w.object("Level" + std::to_string(n));
            Button& button = b.add<Button>();
            button.interactable = false;  // the start makes every entry pressable
            levelButtons.push_back(&button);
            locks.push_back(&w.object("Lock" + std::to_string(n), &b, n % 2 == 0));
            m.levelButtons.push_back({&button, locks.back()});
        }
        adButton = &w.object("AD_btnLevel").add<Button>();
        m.AD_btnLevel = adButton;
        adProgress = &w.object("AdProgress").add<TextLabel>();
        m.adLevelProgressText = adProgress;
        totalScore = &w.object("TotalScore").add<TextLabel>();
        m.TotalScore = totalScore;
        m.BCS = &w.object("BCS").add<AudioSource>();
        m.bg = &w.object("bg").add<AudioSource>();
        m.SoundSlider = &w.object("SoundSlider").add<Slider>();
        m.MusicSlider = &w.object("MusicSlider").add<Slider>();
        m.privacyPolicyUrl = "https://vanride.example.org/privacy";
        m.rateUsUrl = "https://vanride.example.org/rate";
        m.moreGamesUrl = "https://vanride.example.org/games";
        vehicleScript = &w.object("Vehicle_Script");
        m.Vehicle_Script = vehicleScript;
        return m;
    }

    // Builds the menu and runs its start.
    MainMenu& startMenu() {
        MainMenu& m = buildMenu();
        w.frame();
        return m;
    }

    SceneObject* find(const std::string& name) { return w.scene().find(name); }
    bool shown(const std::string& name) {
        SceneObject* o = find(name);
        EXPECT_NE(o, nullptr) << name;
        return o && o->activeSelf();
    }
    // Which objects are active, as a string of 0 and 1 ("010").
    static std::string pattern(const std::vector<SceneObject*>& objects) {
        std::string s;
        for (auto* o : objects) s += o && o->activeSelf() ? '1' : '0';
        return s;
    }
    std::size_t count(AdOp op) const { return const_cast<TestWorld&>(w).ads().count(op); }
};

}  // namespace vanride::test
