/*
 * Offers the player a change of weather when the trigger is entered: a random other weather is set
 * at once with its panel and effects, while Ani shows the level's camera and then returns to the
 * follow camera. CancelWeatherChange runs ADLoad, which brings previousWeather back;
 * ApplyWeatherWithAd asks for a rewarded advert, whose reward makes ApplyWeather keep and store
 * the offer. The flag triggered lets the offer start once, and answered_ lets one answer take
 * effect.
 */
#include "weather/PlayerWeatherTrigger.h"

#include <array>
#include <cstddef>

#include "core/PrefsKeys.h"
#include "core/SceneRefs.h"
#include "gameplay/GameManager.h"
#include "menu/MainMenu.h"
#include "platform/AdService.h"
#include "platform/Device.h"
#include "platform/Log.h"
#include "platform/PrefsStore.h"
#include "platform/RigidBody.h"
#include "platform/Time.h"
#include "weather/WeatherController.h"

namespace vanride {

namespace {

using PWT = PlayerWeatherTrigger;

// The level cameras by MainMenu::levelNo.
constexpr std::array<SceneObject* PWT::*, 5> kCameras{&PWT::TriggerCamL1, &PWT::TriggerCamL2, &PWT::TriggerCamL3,
                                                       &PWT::TriggerCamL4, &PWT::TriggerCamL5};
// The five sets of effect objects, each rain, snow, thunder.
constexpr std::array<std::array<SceneObject* PWT::*, 3>, 5> kEffectSets{{
    {&PWT::rainEffect, &PWT::snowEffect, &PWT::thunderEffect},
    {&PWT::rainEffectL2, &PWT::snowEffectL2, &PWT::thunderEffectL2},
    {&PWT::rainEffectL3, &PWT::snowEffectL3, &PWT::thunderEffectL3},
    {&PWT::rainEffectL4, &PWT::snowEffectL4, &PWT::thunderEffectL4},
    {&PWT::rainEffectL5, &PWT::snowEffectL5, &PWT::thunderEffectL5},
}};

// For a level with one camera Ani lasts 10 + 1.2 + 1.8 = 13 seconds, with the black panel up for
// the last 3, across the change of camera.
constexpr double kCameraSeconds = 10;
constexpr double kBlackBeforeReturn = 1.2;
constexpr double kBlackAfterReturn = 1.8;
constexpr double kAdPanelSeconds = 2;
constexpr double kNoInternetSeconds = 3;
constexpr float kReleasedDrag = 0.01f;

}  // namespace

void PlayerWeatherTrigger::describe(Describe<PlayerWeatherTrigger>& d) {
    VANRIDE_FIELD(d, TriggerCamL1);
    VANRIDE_FIELD(d, TriggerCamL2);
    VANRIDE_FIELD(d, TriggerCamL3);
    VANRIDE_FIELD(d, TriggerCamL4);
    VANRIDE_FIELD(d, TriggerCamL5);
    VANRIDE_FIELD(d, dayPanel);
    VANRIDE_FIELD(d, rainPanel);
    VANRIDE_FIELD(d, snowPanel);
    VANRIDE_FIELD(d, thunderPanel);
    VANRIDE_FIELD(d, rainEffect);
    VANRIDE_FIELD(d, snowEffect);
    VANRIDE_FIELD(d, thunderEffect);
    VANRIDE_FIELD(d, rainEffectL2);
    VANRIDE_FIELD(d, snowEffectL2);
    VANRIDE_FIELD(d, thunderEffectL2);
    VANRIDE_FIELD(d, rainEffectL3);
    VANRIDE_FIELD(d, snowEffectL3);
    VANRIDE_FIELD(d, thunderEffectL3);
    VANRIDE_FIELD(d, rainEffectL4);
    VANRIDE_FIELD(d, snowEffectL4);
    VANRIDE_FIELD(d, thunderEffectL4);
    VANRIDE_FIELD(d, rainEffectL5);
    VANRIDE_FIELD(d, snowEffectL5);
    VANRIDE_FIELD(d, thunderEffectL5);

    VANRIDE_HANDLER(d, CancelWeatherChange);
    VANRIDE_HANDLER(d, ApplyWeatherWithAd);
}

// May return null. Callers test for that and skip the steps that need the manager, so the rest of
// a sequence still runs.
GameManager* PlayerWeatherTrigger::gameManager() {
    return warnings_.published(GameManager::Instance, "PlayerWeatherTrigger", "GameManager.Instance",
                               "its panels, cameras and vans are left alone.");
}

WeatherController* PlayerWeatherTrigger::weatherController() {
    return warnings_.published(WeatherController::instance, "PlayerWeatherTrigger", "WeatherController.instance",
                               "the weather is left as it is.");
}

void PlayerWeatherTrigger::onStart() {
    auto stored = static_cast<WeatherType>(PrefsStore::instance().getInt(keys::SelectedWeather, 0));
    // The weather controller warns about a stored number that is no weather
    // and shows Sunny; the offer goes by the same rule.
    if (!isWeather(stored)) stored = WeatherType::Sunny;
    currentWeather = stored;
    // Stands in as the weather to exclude and to return to when no weather controller is there at
    // the time of the offer.
    previousWeather = stored;
}

// The first caller gets true and later ones false. Entering the trigger also takes the claim, so
// no lead-in can begin once the offer is made.
bool PlayerWeatherTrigger::claimLeadIn() {
    if (triggered || leadInClaimed_) return false;
    leadInClaimed_ = true;
    return true;
}

void PlayerWeatherTrigger::OnPlayerEnterTrigger(SceneObject& /*player*/) {
    Log::info("Weatheeeeeeeeeeeeeeeeeeeeer");
    if (triggered) return;
    // Set before the offer is built, so that entering again neither draws another weather nor
    // starts a second Ani.
    triggered = true;
    leadInClaimed_ = true;

    WeatherController* weather = weatherController();
    // Read before SetWeather puts the offer in place, as this is what a cancel returns to.
    if (weather) previousWeather = weather->currentWeather;
    pendingWeather = GetRandomWeather(previousWeather);
    if (weather) weather->SetWeather(pendingWeather);
    ShowWeatherPanel(pendingWeather);
    startSequence(Ani());
}

// Draws until the result differs from `exclude`: with Rain excluded, a draw of Rain is thrown away
// and a following Snow is returned. It needs at least two weathers, or the loop might not end.
WeatherType PlayerWeatherTrigger::GetRandomWeather(WeatherType exclude) {
    WeatherType weather;
    do {
        weather = static_cast<WeatherType>(Random::range(0, kWeatherCount));
    } while (weather == exclude);
    return weather;
}

// Everything is hidden first, so that one panel and one kind of effect remain. activePanel
// remembers the panel for ADLoad and ApplyWeather, which hide it without asking which weather was
// offered.
void PlayerWeatherTrigger::ShowWeatherPanel(WeatherType weather) {
    HideAllPanels();
    HideAllEffects();
    switch (weather) {
        case WeatherType::Sunny: activePanel = dayPanel; break;
        case WeatherType::Rain: activePanel = rainPanel; break;
        case WeatherType::Snow: activePanel = snowPanel; break;
        case WeatherType::Thunder: activePanel = thunderPanel; break;
        default: activePanel = nullptr; break;
    }
    showEffects(weather);
    show(activePanel);
}

// `kind` is the place within each row of kEffectSets, so the two must keep the same order: Snow
// gives 1 and shows snowEffect to snowEffectL5, whatever the level. Nothing is hidden here;
// callers run HideAllEffects first.
void PlayerWeatherTrigger::showEffects(WeatherType weather) {
    std::size_t kind;
    switch (weather) {
        case WeatherType::Rain: kind = 0; break;
        case WeatherType::Snow: kind = 1; break;
        case WeatherType::Thunder: kind = 2; break;
        default: return;  // Sunny has no effect objects
    }
    for (const auto& set : kEffectSets) show(this->*set[kind]);
}

TimedSequence PlayerWeatherTrigger::Ani() {
    // levelNo counts from 0: a value of 2 shows TriggerCamL3 for 10 seconds. If it becomes 3
    // during that wait, the next test matches and TriggerCamL4 follows for 10 more; a change to a
    // lower number is not picked up. A number outside 0 to 4 goes straight to the black panel.
    for (std::size_t k = 0; k < kCameras.size(); ++k) {
        // Read afresh at each test, as a next-level press may change it.
        if (MainMenu::levelNo == static_cast<std::int32_t>(k)) {
            show(this->*kCameras[k]);
            co_await seconds(kCameraSeconds);
        }
    }
    // The manager is looked up anew after each wait, so no pointer to it is held across one.
    if (GameManager* gm = gameManager()) show(gm->BlackPanel);
    co_await seconds(kBlackBeforeReturn);
    // The switch to the follow camera happens behind the black panel. All five cameras are hidden,
    // since the loop may have shown more than one.
    hideCameras();
    if (GameManager* gm = gameManager()) show(gm->FollowCamera);
    releaseVans();
    co_await seconds(kBlackAfterReturn);
    if (GameManager* gm = gameManager()) hide(gm->BlackPanel);
}

void PlayerWeatherTrigger::HideAllPanels() {
    hide(dayPanel);
    hide(rainPanel);
    hide(snowPanel);
    hide(thunderPanel);
}

void PlayerWeatherTrigger::HideAllEffects() {
    for (const auto& set : kEffectSets)
        for (auto member : set) hide(this->*member);
}

void PlayerWeatherTrigger::hideCameras() {
    for (auto camera : kCameras) hide(this->*camera);
}

// Sets the drag on all four vans without asking which one is being driven. A van that is missing
// or has no RigidBody is passed over.
void PlayerWeatherTrigger::releaseVans() {
    GameManager* gm = gameManager();
    if (!gm) return;
    for (SceneObject* van : {gm->Player2, gm->Player1, gm->Player3, gm->Player4})
        if (auto* body = van ? van->get<RigidBody>() : nullptr) body->drag = kReleasedDrag;
}

// ---------------------------------------------------------------------------
// The answers

void PlayerWeatherTrigger::CancelWeatherChange() {
    if (!triggered || answered_) return;
    // Set before the two-second panel rather than after it, so a reward that arrives during the
    // wait finds the offer already answered.
    answered_ = true;
    startSequence(ADLoad());
}

TimedSequence PlayerWeatherTrigger::ADLoad() {
    if (GameManager* gm = gameManager()) show(gm->AD_Pannel);
    co_await seconds(kAdPanelSeconds);
    GameManager* gm = gameManager();
    if (gm) hide(gm->AD_Pannel);
    // There is no wait after this call: the steps below run on in the same pass and do not depend
    // on the advert being shown.
    if (auto* ads = AdService::instance()) ads->showInterstitial();
    hide(activePanel);
    if (gm) hide(gm->BlackPanel);
    hideCameras();
    releaseVans();
    if (gm) show(gm->FollowCamera);
    // The preferences are not written on a cancel, so the stored choice stays as it was.
    if (WeatherController* weather = weatherController()) weather->SetWeather(previousWeather);
    if (gm) show(gm->Controls);
    HideAllEffects();
}

void PlayerWeatherTrigger::ApplyWeatherWithAd() {
    // answered_ is not set here but when the reward comes. An advert that ends without one leaves
    // the offer open, and the player can try again or cancel.
    if (!triggered || answered_) return;
    if (!Device::instance().internetReachable()) startSequence(Noin());
    if (auto* ads = AdService::instance()) {
        // Captured by value, so the reward applies the weather that was on offer when the button
        // was pressed.
        WeatherType offered = pendingWeather;
        ads->showRewarded([this, offered] {
            // A decline, or the reward of an earlier advert, came first.
            if (answered_) return;
            answered_ = true;
            ApplyWeather(offered);
        });
    }
}

TimedSequence PlayerWeatherTrigger::Noin() {
    WeatherController* weather = weatherController();
    SceneObject* panel = weather ? weather->NoInternet_Pannel : nullptr;
    show(panel);
    co_await seconds(kNoInternetSeconds);
    hide(panel);
}

// Clears the offer's panel and cameras itself instead of leaving that to Ani, so the player gets
// the controls and the follow camera back as soon as the reward comes.
void PlayerWeatherTrigger::ApplyWeather(WeatherType weather) {
    hide(activePanel);
    currentWeather = weather;
    if (WeatherController* controller = weatherController()) controller->SetWeather(weather);
    HideAllEffects();
    showEffects(weather);
    GameManager* gm = gameManager();
    if (gm) hide(gm->BlackPanel);
    hideCameras();
    releaseVans();
    if (gm) {
        show(gm->Controls);
        show(gm->FollowCamera);
    }
    PrefsStore& store = PrefsStore::instance();
    // Stored as the enum's number, which onStart reads back and checks with isWeather. It is saved
    // at once rather than left for a later save.
    store.setInt(keys::SelectedWeather, static_cast<std::int32_t>(weather));
    store.save();
}

}  // namespace vanride
