/*
 * Runs the menu's weather choice, from the press of a weather button to the load of the gameplay
 * scene. SelectWeather brings up Next for an unlocked weather and otherwise asks for a rewarded
 * advert, whose reward calls unlock. OnAdButtonClicked is the second way: it counts adverts and
 * opens all the locked weathers together. Both write unlock keys to PrefsStore, and later checks
 * read them from there, so the store and not the fields decides what is locked. LoadGameplayScene
 * checks the level, saves the weather and starts the timed load.
 */
#include "weather/WeatherSelectorMainMenu.h"

#include <fmt/format.h>

#include <string>

#include "core/PrefsKeys.h"
#include "core/Saturating.h"
#include "core/SceneRefs.h"
#include "menu/MainMenu.h"
#include "platform/AdService.h"
#include "platform/Device.h"
#include "platform/Log.h"
#include "platform/PrefsStore.h"
#include "platform/SceneManager.h"

namespace vanride {

namespace {

// Banner slot of the loading panels in the ad service's configured list.
constexpr int kLoadingBanner = 2;
// UpdateAdButtonState spells this number out in its "/2" text, so the two must change together.
constexpr int kAdsForAllWeathers = 2;
// Together these waits put 2.3 seconds between the press of Next and the start of the load; the
// activation delay adds at least half a second more.
constexpr double kBeforeInterstitial = 0.8;
constexpr double kAfterInterstitial = 1.5;
constexpr double kActivationDelay = 0.5;
constexpr double kNoInternetDelay = 0.5;
constexpr double kNoInternetShown = 3;

// The unlock key of each weather that has one.
std::string_view unlockKeyOf(WeatherType weather) {
    switch (weather) {
        case WeatherType::Rain: return keys::RainUnlocked;
        case WeatherType::Snow: return keys::SnowUnlocked;
        case WeatherType::Thunder: return keys::ThunderUnlocked;
        case WeatherType::Sunny: break;
    }
    return {};
}

// A key that was never written reads as 0 and so counts as locked; only exactly 1 unlocks.
bool keySet(std::string_view key) { return PrefsStore::instance().getInt(key, 0) == 1; }

}  // namespace

void WeatherSelectorMainMenu::describe(Describe<WeatherSelectorMainMenu>& d) {
    using W = WeatherSelectorMainMenu;
    VANRIDE_FIELD(d, sunnyButton);
    VANRIDE_FIELD(d, rainButton);
    VANRIDE_FIELD(d, snowButton);
    VANRIDE_FIELD(d, thunderButton);
    VANRIDE_FIELD(d, nextButton);
    VANRIDE_FIELD(d, adButton);
    VANRIDE_FIELD(d, sunnySelector);
    VANRIDE_FIELD(d, rainSelector);
    VANRIDE_FIELD(d, snowSelector);
    VANRIDE_FIELD(d, thunderSelector);
    VANRIDE_FIELD(d, rainAdText);
    VANRIDE_FIELD(d, snowAdText);
    VANRIDE_FIELD(d, thunderAdText);
    VANRIDE_FIELD(d, adProgressText);
    VANRIDE_FIELD(d, gameplaySceneName);
    VANRIDE_FIELD(d, lockedNote);
    d.check([](const W& s, ContentReport& r) {
        // onStart attaches the handlers of these six buttons in code, so one bound in the scene as
        // well would make a single press act twice.
        r.notBoundInScene("sunnyButton", s.sunnyButton);
        r.notBoundInScene("rainButton", s.rainButton);
        r.notBoundInScene("snowButton", s.snowButton);
        r.notBoundInScene("thunderButton", s.thunderButton);
        r.notBoundInScene("nextButton", s.nextButton);
        r.notBoundInScene("adButton", s.adButton);
    });
    VANRIDE_HANDLER(d, UpdateAdButtonState);
    VANRIDE_HANDLER(d, OnAdButtonClicked);
    VANRIDE_HANDLER(d, LoadGameplayScene);
}

// The step goes into the warning to tell what was skipped. Callers must test the result for null.
MainMenu* WeatherSelectorMainMenu::menu(std::string_view step) {
    if (MainMenu::Instance) return MainMenu::Instance;
    Log::warning(fmt::format("WeatherSelectorMainMenu: MainMenu.Instance is missing; {} skipped", step));
    return nullptr;
}

// Sunny is tested first because it has no unlock key to look up.
bool WeatherSelectorMainMenu::available(WeatherType weather) {
    return weather == WeatherType::Sunny || keySet(unlockKeyOf(weather));
}

void WeatherSelectorMainMenu::onStart() {
    // These fields are a snapshot for the advert labels below; unlocks earned later go to the
    // store and do not update them.
    rainUnlocked = keySet(keys::RainUnlocked);
    snowUnlocked = keySet(keys::SnowUnlocked);
    thunderUnlocked = keySet(keys::ThunderUnlocked);
    showSelector(WeatherType::Sunny);
    setShown(rainAdText, !rainUnlocked);
    setShown(snowAdText, !snowUnlocked);
    setShown(thunderAdText, !thunderUnlocked);

    // Click handlers add up, so a second onStart without this guard would run each press twice.
    if (!registered_) {
        registered_ = true;
        auto wire = [](Button* b, std::function<void()> handler) {
            if (b) b->addClickHandler(std::move(handler));
        };
        wire(sunnyButton, [this] { SelectWeather(WeatherType::Sunny, true, nullptr, {}); });
        wire(rainButton, [this] { SelectWeather(WeatherType::Rain, false, rainAdText, keys::RainUnlocked); });
        wire(snowButton, [this] { SelectWeather(WeatherType::Snow, false, snowAdText, keys::SnowUnlocked); });
        wire(thunderButton, [this] { SelectWeather(WeatherType::Thunder, false, thunderAdText, keys::ThunderUnlocked); });
        wire(nextButton, [this] { LoadGameplayScene(); });
        wire(adButton, [this] { OnAdButtonClicked(); });
    }
    UpdateAdButtonState();
    // Sunny is highlighted, but no choice has been made yet. Until a weather button is pressed,
    // weatherSelected stays false and LoadGameplayScene leaves the stored weather untouched.
    selectedWeather = WeatherType::Sunny;
    weatherSelected = false;
}

void WeatherSelectorMainMenu::UpdateAdButtonState() {
    PrefsStore& store = PrefsStore::instance();
    const std::int32_t watched = store.getInt(keys::AdBtnAdsWatched, 0);
    if (adProgressText) adProgressText->text = std::to_string(watched) + "/2";
    // The keys are read rather than the advert count, because weathers can also be unlocked one by
    // one: after three single unlocks the button goes away even at "0/2".
    const bool allUnlocked = keySet(keys::RainUnlocked) && keySet(keys::SnowUnlocked) && keySet(keys::ThunderUnlocked);
    setShown(adButton, !allUnlocked);
    if (adProgressText) adProgressText->object().setActive(!allUnlocked);
}

void WeatherSelectorMainMenu::showSelector(WeatherType weather) {
    setShown(sunnySelector, weather == WeatherType::Sunny);
    setShown(rainSelector, weather == WeatherType::Rain);
    setShown(snowSelector, weather == WeatherType::Snow);
    setShown(thunderSelector, weather == WeatherType::Thunder);
}

// The unlock of a weather, by its advert or without a service. Next comes
// back only if the choice on the screen may be played now: a reward that
// arrives after the player picked another locked weather leaves Next hidden.
void WeatherSelectorMainMenu::unlock(WeatherType, SceneObject* adTextImage, std::string_view unlockKey) {
    // The key is written first because both available() and UpdateAdButtonState read it back from
    // the store.
    PrefsStore::instance().setInt(unlockKey, 1);
    setShown(adTextImage, false);
    if (available(selectedWeather)) setShown(nextButton, true);
    UpdateAdButtonState();
}

void WeatherSelectorMainMenu::SelectWeather(WeatherType weather, bool isSunny, SceneObject* adTextImage,
                                            std::string_view unlockKey) {
    // The choice is recorded and highlighted even when it is locked, so that unlock can later tell
    // whether the reward belongs to what is on the screen.
    selectedWeather = weather;
    weatherSelected = true;
    showSelector(weather);
    if (isSunny) {
        setShown(nextButton, true);
        Log::info("Weather selected: Sunny");
        return;
    }
    if (keySet(unlockKey)) {
        setShown(nextButton, true);
        Log::info(fmt::format("Weather selected: {} (Already Unlocked)", weatherName(weather)));
        return;
    }
    // Next is hidden before the advert is requested, so the locked weather cannot be started with
    // it while the reward is pending.
    setShown(nextButton, false);
    if (!Device::instance().internetReachable()) {
        Log::info("No internet connection detected.");
        startSequence(ShowNoInternetPanel());
        return;
    }
    // The reward arrives after this function may have returned, and a string_view does not own its
    // text, so the callback carries a copy.
    const std::string key(unlockKey);
    if (auto* ads = AdService::instance()) {
        ads->showRewarded([this, weather, adTextImage, key] {
            Log::info("Rewarded Ad completed, unlocking weather.");
            unlock(weather, adTextImage, key);
        });
        return;
    }
    Log::warning(fmt::format("WeatherSelectorMainMenu: the ad service is missing; {} is unlocked without an advert",
                             weatherName(weather)));
    unlock(weather, adTextImage, key);
}

void WeatherSelectorMainMenu::OnAdButtonClicked() {
    if (!Device::instance().internetReachable()) {
        startSequence(ShowNoInternetPanel());
        return;
    }
    auto* ads = AdService::instance();
    if (!ads) {
        Log::warning("WeatherSelectorMainMenu: the ad service is missing; the rewarded advert cannot be shown");
        return;
    }
    // The count grows only when a reward arrives. The first takes it from 0 to 1 and the text to
    // "1/2"; the second makes it 2 and writes all three keys.
    ads->showRewarded([this] {
        PrefsStore& store = PrefsStore::instance();
        const std::int32_t count = addToStoredInt(store, keys::AdBtnAdsWatched, 1);
        Log::info("Ad_Btn watched count: " + std::to_string(count));
        if (count >= kAdsForAllWeathers) {
            store.setInt(keys::RainUnlocked, 1);
            store.setInt(keys::SnowUnlocked, 1);
            store.setInt(keys::ThunderUnlocked, 1);
            setShown(rainAdText, false);
            setShown(snowAdText, false);
            setShown(thunderAdText, false);
            Log::info("All weathers unlocked!");
        }
        // This comes after the keys are written, so the second reward hides the button at once.
        UpdateAdButtonState();
    });
}

// A press on a locked level also sets the chosen level, and the scene leads
// on to this screen from every level button; a locked level is not played
// without its advert.
void WeatherSelectorMainMenu::onEnable() {
    if (lockedNote) hide(&lockedNote->object());
}

void WeatherSelectorMainMenu::LoadGameplayScene() {
    // Level numbers start at 0 here, while the note adds one for the player: level 0 is announced
    // as "Level 1".
    const std::int32_t level = MainMenu::levelNo;
    if (PrefsStore::instance().getInt(keys::levels(level), 0) != 1) {
        Log::warning(fmt::format("WeatherSelectorMainMenu: level {} is locked; it is not started", level));
        if (lockedNote) {
            lockedNote->text = fmt::format("Level {} is still locked: watch its advert first.", level + 1);
            show(&lockedNote->object());
        }
        return;
    }
    if (lockedNote) hide(&lockedNote->object());
    // This has to be stored before the load starts, since WeatherController reads it in its
    // onStart.
    if (weatherSelected) PrefsStore::instance().setInt(keys::SelectedWeather, static_cast<std::int32_t>(selectedWeather));
    startSequence(LoadSceneCoroutine());
}

TimedSequence WeatherSelectorMainMenu::LoadSceneCoroutine() {
    if (MainMenu* m = menu("the loading panel")) setShown(m->LoadingPanel, true);
    if (auto* ads = AdService::instance()) ads->showBanner(kLoadingBanner);
    co_await seconds(kBeforeInterstitial);
    // The service is looked up again after the wait instead of keeping a pointer across it, as it
    // may have changed meanwhile.
    if (auto* ads = AdService::instance()) ads->showInterstitial();
    co_await seconds(kAfterInterstitial);
    auto load = SceneManager::loadSceneAsync(gameplaySceneName);
    // Activation is held back right after the load begins; otherwise the scene could switch as
    // soon as it was ready.
    load->allowSceneActivation = false;
    // The scene switches once it is ready, but no earlier than half a second
    // after its load began.
    while (!load->isDone()) {
        co_await seconds(kActivationDelay);
        load->allowSceneActivation = true;
    }
}

TimedSequence WeatherSelectorMainMenu::ShowNoInternetPanel() {
    co_await seconds(kNoInternetDelay);
    MainMenu* m = menu("the no-internet notice");
    if (m) setShown(m->No_internet, true);
    co_await seconds(kNoInternetShown);
    // The menu may have been destroyed or replaced during the three seconds, so m is used only if
    // it is still the published instance.
    if (m && MainMenu::Instance == m) setShown(m->No_internet, false);
}

}  // namespace vanride
