#pragma once

#include <string>
#include <string_view>

#include "platform/Behaviour.h"
#include "platform/Button.h"
#include "platform/Describe.h"
#include "platform/SceneObject.h"
#include "platform/TextLabel.h"
#include "platform/TimedSequence.h"
#include "weather/WeatherType.h"

namespace vanride {

class MainMenu;

// The weather screen of the menu, the last one before a level. Sunny is
// free; Rain, Snow and Thunder open by a rewarded advert each, or all three
// by two adverts on the screen's advert button. Next stores the choice and
// loads the gameplay scene behind the menu's loading panel.
class WeatherSelectorMainMenu : public Behaviour {
public:
    // Designer fields, in declaration order.
    Button* sunnyButton = nullptr;
    Button* rainButton = nullptr;
    Button* snowButton = nullptr;
    Button* thunderButton = nullptr;
    Button* nextButton = nullptr;
    Button* adButton = nullptr;
    SceneObject* sunnySelector = nullptr;
    SceneObject* rainSelector = nullptr;
    SceneObject* snowSelector = nullptr;
    SceneObject* thunderSelector = nullptr;
    SceneObject* rainAdText = nullptr;
    SceneObject* snowAdText = nullptr;
    SceneObject* thunderAdText = nullptr;
    TextLabel* adProgressText = nullptr;
    std::string gameplaySceneName = "GamePlay";
    // Says on the screen why Next does not start a level that is still
    // locked (its advert closed early or failed); hidden while the screen opens.
    TextLabel* lockedNote = nullptr;
    // Set by the code.
    WeatherType selectedWeather = WeatherType::Sunny;
    bool weatherSelected = false;
    bool rainUnlocked = false;
    bool snowUnlocked = false;
    bool thunderUnlocked = false;

    static void describe(Describe<WeatherSelectorMainMenu>& d);

    void onStart() override;
    void onEnable() override;

    void UpdateAdButtonState();
    void OnAdButtonClicked();
    void SelectWeather(WeatherType weather, bool isSunny, SceneObject* adTextImage, std::string_view unlockKey);
    void LoadGameplayScene();
    TimedSequence LoadSceneCoroutine();
    TimedSequence ShowNoInternetPanel();

private:
    // Whether the weather is free or unlocked in the store now.
    static bool available(WeatherType weather);
    void unlock(WeatherType weather, SceneObject* adTextImage, std::string_view unlockKey);
    void showSelector(WeatherType weather);
    static MainMenu* menu(std::string_view step);
    bool registered_ = false;
};

}  // namespace vanride
