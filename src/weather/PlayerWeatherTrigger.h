#pragma once

#include <cstdint>

#include "core/Warnings.h"
#include "platform/Behaviour.h"
#include "platform/Describe.h"
#include "platform/SceneObject.h"
#include "platform/TimedSequence.h"
#include "weather/WeatherType.h"

namespace vanride {

class GameManager;
class WeatherController;

// The in-level weather offer. When a van drives into the level's weather
// zone (see WeatherTriggerRelay) the weather switches to a random other one
// behind a black panel, the level's cinematic camera films it and a panel
// offers it: the player keeps it for a rewarded advert (it is stored for the
// levels after) or declines, which brings the previous weather back after an
// interstitial. One offer per level load; the first answer to it wins.
class PlayerWeatherTrigger : public Behaviour {
public:
    // Designer fields, in declaration order.
    // Cinematic camera of the offer by MainMenu::levelNo 0 to 4.
    SceneObject* TriggerCamL1 = nullptr;
    SceneObject* TriggerCamL2 = nullptr;
    SceneObject* TriggerCamL3 = nullptr;
    SceneObject* TriggerCamL4 = nullptr;
    SceneObject* TriggerCamL5 = nullptr;
    // Offer panels for Sunny, Rain, Snow and Thunder.
    SceneObject* dayPanel = nullptr;
    SceneObject* rainPanel = nullptr;
    SceneObject* snowPanel = nullptr;
    SceneObject* thunderPanel = nullptr;
    // Five sets of weather effect objects, each rain, snow, thunder.
    SceneObject* rainEffect = nullptr;
    SceneObject* snowEffect = nullptr;
    SceneObject* thunderEffect = nullptr;
    SceneObject* rainEffectL2 = nullptr;
    SceneObject* snowEffectL2 = nullptr;
    SceneObject* thunderEffectL2 = nullptr;
    SceneObject* rainEffectL3 = nullptr;
    SceneObject* snowEffectL3 = nullptr;
    SceneObject* thunderEffectL3 = nullptr;
    SceneObject* rainEffectL4 = nullptr;
    SceneObject* snowEffectL4 = nullptr;
    SceneObject* thunderEffectL4 = nullptr;
    SceneObject* rainEffectL5 = nullptr;
    SceneObject* snowEffectL5 = nullptr;
    SceneObject* thunderEffectL5 = nullptr;

    // Set by the code.
    WeatherType currentWeather = WeatherType::Sunny;   // the weather this offer last confirmed
    WeatherType previousWeather = WeatherType::Sunny;  // restored on decline
    SceneObject* activePanel = nullptr;
    bool triggered = false;  // the offer has been made
    WeatherType pendingWeather = WeatherType::Sunny;  // the weather offered

    static void describe(Describe<PlayerWeatherTrigger>& d);

    void onStart() override;

    // Makes the offer; `player` is the van that entered the zone.
    void OnPlayerEnterTrigger(SceneObject& player);
    static WeatherType GetRandomWeather(WeatherType exclude);
    void ShowWeatherPanel(WeatherType weather);
    TimedSequence Ani();
    void HideAllPanels();
    void HideAllEffects();
    // Decline: handler of the offer panels.
    void CancelWeatherChange();
    TimedSequence ADLoad();
    // Accept: handler of the offer panels.
    void ApplyWeatherWithAd();
    TimedSequence Noin();
    void ApplyWeather(WeatherType weather);

    // A lead-in may start only while no offer has been made or is on its
    // way in this level; the first caller gets true, every later one false.
    bool claimLeadIn();
    bool answered() const { return answered_; }

private:
    void showEffects(WeatherType weather);
    void hideCameras();
    void releaseVans();
    bool leadInClaimed_ = false;
    // The offer's first answer (a decline, or the reward of an accept) wins;
    // any later one is ignored.
    bool answered_ = false;
    Warnings warnings_;
    // The published instances, or null with one warning per behaviour.
    GameManager* gameManager();
    WeatherController* weatherController();
};

}  // namespace vanride
