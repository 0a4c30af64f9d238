#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/AudioSource.h"
#include "platform/Behaviour.h"
#include "platform/Button.h"
#include "platform/Describe.h"
#include "platform/SceneObject.h"
#include "platform/Slider.h"
#include "platform/TextLabel.h"
#include "platform/TimedSequence.h"

namespace vanride {

// One entry of the level list: its button and the lock shown while the
// level is locked.
struct LevelButton {
    static constexpr const char* recordName = "LevelButton";
    Button* levelBtn = nullptr;
    SceneObject* lockImage = nullptr;

    static void describe(Describe<LevelButton>& d);
};

// The controller of the "MainMenu" scene: its panels and showroom cameras,
// the first-run rules, the level list with its locks and unlocking adverts,
// the settings, the exit confirmation and the web links. The driver, van and
// weather screens switch its panels through Instance.
class MainMenu : public Behaviour {
public:
    // The menu of the loaded menu scene; null while there is none.
    static inline MainMenu* Instance = nullptr;

    // Designer fields, in declaration order.
    std::vector<LevelButton> levelButtons;
    SceneObject* Vehicle_Script = nullptr;

    // The chosen level's place in the level list (0 to 4). The only game
    // value that survives a scene load in memory: the gameplay scene arms the
    // level it names, and the next-level controls raise it (up to 5 after the
    // last level, until the menu sets it again).
    static inline std::int32_t levelNo = 0;

    SceneObject* NamePanel = nullptr;
    SceneObject* ProfillePanel = nullptr;
    SceneObject* DailyRewardPanel = nullptr;
    SceneObject* LoadingPanel = nullptr;
    SceneObject* MainMenuPanel = nullptr;
    SceneObject* Character_Selection = nullptr;
    SceneObject* Driver_Selection = nullptr;
    SceneObject* ModePanel = nullptr;
    SceneObject* LevelPanel = nullptr;
    SceneObject* ExitPanel = nullptr;
    SceneObject* SettingPanel = nullptr;
    SceneObject* No_internet = nullptr;
    SceneObject* Main_Cam = nullptr;
    SceneObject* Driver_Cam = nullptr;
    SceneObject* Charac_Cam = nullptr;
    SceneObject* Ad_Pannel = nullptr;
    TextLabel* TotalScore = nullptr;
    AudioSource* BCS = nullptr;
    AudioSource* bg = nullptr;
    Slider* SoundSlider = nullptr;
    Slider* MusicSlider = nullptr;
    Button* SteeringBtn = nullptr;  // the settings' steering wheel choice
    Button* TouchBtn = nullptr;     // the settings' on-screen buttons choice
    Button* AD_btnLevel = nullptr;
    TextLabel* adLevelProgressText = nullptr;

    // The addresses of the three web links (settings of the scene).
    std::string privacyPolicyUrl;
    std::string rateUsUrl;
    std::string moreGamesUrl;

    static void describe(Describe<MainMenu>& d);

    void onCreate() override;
    void onStart() override;
    void onDestroy() override;

    // The level list.
    void levels(std::int32_t levels);
    void UnlockLevel(std::int32_t levelIndex);
    void OnAD_btnLevelClicked();
    void UpdateAD_btnLevelState();
    TimedSequence ShowNoInternetPanel();

    // Panels.
    void PlayBtn();
    void ModeBackBtn();
    void ExitBtn();
    void Nobtn();
    void GameQuit();
    void settingbtn();
    void SettingsaveBtn();
    void DailyReward();
    void DailyRSaveBtn();
    void NameSaveBtn();

    // Settings.
    void SteeringControl();
    void ScreenTouch();
    void SoundSliderUI();
    void MusicSliderUI();

    // Web links.
    void privacypolicy();
    void rateusbtn();
    void moregame();

private:
    void showSteeringChoice();
    bool adButtonRegistered_ = false;
};

}  // namespace vanride
