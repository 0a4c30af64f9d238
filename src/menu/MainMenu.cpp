#include "menu/MainMenu.h"

#include <fmt/format.h>

#include <string>

#include "core/PrefsKeys.h"
#include "core/Saturating.h"
#include "core/SceneRefs.h"
#include "core/SoundSettings.h"
#include "menu/DriverSelection.h"
#include "menu/VehicleSelection.h"
#include "platform/AdService.h"
#include "platform/AudioListener.h"
#include "platform/Device.h"
#include "platform/Log.h"
#include "platform/PrefsStore.h"
#include "platform/VehicleSettings.h"

namespace vanride {

namespace {

// Banner slot of the menu screens in the ad service's configured list.
constexpr int kMenuBanner = 3;

// Devices with at most this much memory get the lighter quality level.
constexpr int kWeakDeviceMemoryMB = 4000;
constexpr int kLowQuality = 1;
constexpr int kHighQuality = 2;

// Adverts of the level-advert button that unlock the whole list.
constexpr int kAdsForAllLevels = 2;

constexpr double kNoInternetDelay = 0.5;
constexpr double kNoInternetShown = 3;

// Steering modes of the vehicle package.
constexpr int kTouchButtons = 0;
constexpr int kSteeringWheel = 2;

// Hides every banner first so that only the menu's slot is left.
void banner() {
    if (auto* ads = AdService::instance()) {
        ads->hideAllBanners();
        ads->showBanner(kMenuBanner);
    }
}

void interstitial() {
    if (auto* ads = AdService::instance()) ads->showInterstitial();
}

bool unlocked(int level) { return PrefsStore::instance().getInt(keys::levels(level), 0) == 1; }

// The profile panel saves all four choices at once. A first run that ended
// between its first save and that one (a kill, a crash, a quit) left the
// panel marked as shown but no profile: such a store asks again.
bool profileComplete(const PrefsStore& store) {
    for (std::string_view key : {keys::PlayerName, keys::PlayerGender, keys::SelectedFace, keys::SelectedCountry})
        if (!store.hasKey(key)) return false;
    return true;
}

// One panel change of the menu: what it hides, what it shows, and the
// adverts it asks for afterwards.
struct PanelChange {
    std::initializer_list<SceneObject* MainMenu::*> hides;
    std::initializer_list<SceneObject* MainMenu::*> shows;
    bool banner = false;
    bool interstitial = false;
};

void apply(MainMenu& m, const PanelChange& change) {
    for (auto field : change.hides) hide(m.*field);
    for (auto field : change.shows) show(m.*field);
    if (change.banner) banner();
    if (change.interstitial) interstitial();
}

void openLink(std::string_view which, const std::string& url) {
    if (url.empty()) {
        Log::warning(fmt::format("MainMenu: no address set for the {} link", which));
        return;
    }
    Device::instance().openUrl(url);
}

}  // namespace

void LevelButton::describe(Describe<LevelButton>& d) {
    VANRIDE_FIELD(d, levelBtn);
    VANRIDE_FIELD(d, lockImage);
}

void MainMenu::describe(Describe<MainMenu>& d) {
    VANRIDE_FIELD(d, levelButtons);
    VANRIDE_FIELD(d, Vehicle_Script);
    VANRIDE_FIELD(d, NamePanel);
    VANRIDE_FIELD(d, ProfillePanel);
    VANRIDE_FIELD(d, DailyRewardPanel);
    VANRIDE_FIELD(d, LoadingPanel);
    VANRIDE_FIELD(d, MainMenuPanel);
    VANRIDE_FIELD(d, Character_Selection);
    VANRIDE_FIELD(d, Driver_Selection);
    VANRIDE_FIELD(d, ModePanel);
    VANRIDE_FIELD(d, LevelPanel);
    VANRIDE_FIELD(d, ExitPanel);
    VANRIDE_FIELD(d, SettingPanel);
    VANRIDE_FIELD(d, No_internet);
    VANRIDE_FIELD(d, Main_Cam);
    VANRIDE_FIELD(d, Driver_Cam);
    VANRIDE_FIELD(d, Charac_Cam);
    VANRIDE_FIELD(d, Ad_Pannel);
    VANRIDE_FIELD(d, TotalScore);
    VANRIDE_FIELD(d, BCS);
    VANRIDE_FIELD(d, bg);
    VANRIDE_FIELD(d, SoundSlider);
    VANRIDE_FIELD(d, MusicSlider);
    VANRIDE_FIELD(d, SteeringBtn);
    VANRIDE_FIELD(d, TouchBtn);
    VANRIDE_FIELD(d, AD_btnLevel);
    VANRIDE_FIELD(d, adLevelProgressText);
    VANRIDE_FIELD(d, privacyPolicyUrl);
    VANRIDE_FIELD(d, rateUsUrl);
    VANRIDE_FIELD(d, moreGamesUrl);

    d.check([](const MainMenu& m, ContentReport& r) {
        r.notBoundInScene("AD_btnLevel", m.AD_btnLevel);
        r.webAddress("privacyPolicyUrl", m.privacyPolicyUrl);
        r.webAddress("rateUsUrl", m.rateUsUrl);
        r.webAddress("moreGamesUrl", m.moreGamesUrl);
    });

    VANRIDE_HANDLER(d, PlayBtn);
    VANRIDE_HANDLER(d, ModeBackBtn);
    VANRIDE_HANDLER(d, levels);
    VANRIDE_HANDLER(d, OnAD_btnLevelClicked);
    VANRIDE_HANDLER(d, settingbtn);
    VANRIDE_HANDLER(d, SettingsaveBtn);
    VANRIDE_HANDLER(d, SteeringControl);
    VANRIDE_HANDLER(d, ScreenTouch);
    VANRIDE_HANDLER(d, SoundSliderUI);
    VANRIDE_HANDLER(d, MusicSliderUI);
    VANRIDE_HANDLER(d, DailyReward);
    VANRIDE_HANDLER(d, DailyRSaveBtn);
    VANRIDE_HANDLER(d, NameSaveBtn);
    VANRIDE_HANDLER(d, ExitBtn);
    VANRIDE_HANDLER(d, Nobtn);
    VANRIDE_HANDLER(d, GameQuit);
    VANRIDE_HANDLER(d, privacypolicy);
    VANRIDE_HANDLER(d, rateusbtn);
    VANRIDE_HANDLER(d, moregame);
}

// Published as soon as the menu exists, so that no screen of the scene can
// reach for it before the start sequence has run.
void MainMenu::onCreate() { Instance = this; }

void MainMenu::onDestroy() {
    if (Instance == this) Instance = nullptr;
}

void MainMenu::onStart() {
    Instance = this;
    AudioListener::setVolume(1);
    // The sliders open where the player left them.
    SoundSettings::applyStored();
    if (SoundSlider) SoundSlider->setValueWithoutNotify(AudioListener::soundVolume());
    if (MusicSlider) MusicSlider->setValueWithoutNotify(AudioListener::musicVolume());
    showSteeringChoice();
    banner();

    PrefsStore& store = PrefsStore::instance();
    if (store.getInt(keys::ProfilePanel, 0) == 0 || !profileComplete(store)) {
        hide(MainMenuPanel);
        show(ProfillePanel);
        store.setInt(keys::ProfilePanel, 1);
    }

    hide(ModePanel);
    hide(LevelPanel);
    hide(ExitPanel);
    hide(SettingPanel);

    Device& device = Device::instance();
    device.setQualityLevel(device.systemMemoryMB() <= kWeakDeviceMemoryMB ? kLowQuality : kHighQuality);

    if (store.getInt(keys::levels(0), 0) == 0) {
        store.setInt(keys::levels(0), 1);
        store.save();
    }

    for (std::size_t n = 0; n < levelButtons.size(); ++n) {
        setInteractable(levelButtons[n].levelBtn, true);
        setShown(levelButtons[n].lockImage, !unlocked(static_cast<int>(n)));
    }

    const std::string cash = std::to_string(store.getInt(keys::TotalCash, 0));
    setText(TotalScore, cash);
    if (Vehicle_Script) {
        if (auto* vans = Vehicle_Script->get<VehicleSelection>()) setText(vans->totalCoinsText, cash);
        if (auto* drivers = Vehicle_Script->get<DriverSelection>()) setText(drivers->totalCoinsText, cash);
    }

    // A scene that starts again must not register the handler twice.
    if (AD_btnLevel && !adButtonRegistered_) {
        adButtonRegistered_ = true;
        AD_btnLevel->addClickHandler([this] { OnAD_btnLevelClicked(); });
    }
    UpdateAD_btnLevelState();
}

void MainMenu::UpdateAD_btnLevelState() {
    PrefsStore& store = PrefsStore::instance();
    std::size_t n = 0;
    while (n < levelButtons.size() && store.getInt(keys::levels(static_cast<int>(n)), 0) != 0) ++n;
    if (AD_btnLevel) AD_btnLevel->object().setActive(n < levelButtons.size());
    if (adLevelProgressText)
        adLevelProgressText->text = std::to_string(store.getInt(keys::LevelAdsWatched, 0)) + "/2";
}

void MainMenu::levels(std::int32_t levels) {
    const bool isUnlocked = unlocked(levels);
    levelNo = levels;
    if (isUnlocked) {
        Log::info("Level " + std::to_string(levels) + " already unlocked. Proceeding...");
        return;
    }
    if (auto* ads = AdService::instance()) ads->showRewarded([this, levels] { UnlockLevel(levels); });
}

void MainMenu::UnlockLevel(std::int32_t levelIndex) {
    PrefsStore& store = PrefsStore::instance();
    store.setInt(keys::levels(levelIndex), 1);
    store.save();
    if (levelIndex >= 0 && static_cast<std::size_t>(levelIndex) < levelButtons.size())
        hide(levelButtons[static_cast<std::size_t>(levelIndex)].lockImage);
    Log::info("Level " + std::to_string(levelIndex) + " unlocked after ad.");
    UpdateAD_btnLevelState();
}

void MainMenu::OnAD_btnLevelClicked() {
    if (!Device::instance().internetReachable()) {
        startSequence(ShowNoInternetPanel());
        return;
    }
    auto* ads = AdService::instance();
    if (!ads) return;
    ads->showRewarded([this] {
        PrefsStore& store = PrefsStore::instance();
        const std::int32_t count = addToStoredInt(store, keys::LevelAdsWatched, 1);
        Log::info("Level Ads watched count: " + std::to_string(count));
        if (count >= kAdsForAllLevels) {
            for (std::size_t n = 0; n < levelButtons.size(); ++n) {
                store.setInt(keys::levels(static_cast<int>(n)), 1);
                hide(levelButtons[n].lockImage);
            }
            store.save();
            Log::info("🔥 All levels unlocked!");
        }
        UpdateAD_btnLevelState();
    });
}

TimedSequence MainMenu::ShowNoInternetPanel() {
    co_await seconds(kNoInternetDelay);
    show(No_internet);
    co_await seconds(kNoInternetShown);
    hide(No_internet);
}

void MainMenu::PlayBtn() {
    apply(*this, {{&MainMenu::MainMenuPanel, &MainMenu::Main_Cam}, {&MainMenu::Driver_Selection, &MainMenu::Driver_Cam}});
}
void MainMenu::ModeBackBtn() {
    apply(*this, {{&MainMenu::ModePanel, &MainMenu::Main_Cam}, {&MainMenu::Character_Selection, &MainMenu::Charac_Cam}});
}
void MainMenu::ExitBtn() { apply(*this, {{&MainMenu::MainMenuPanel}, {&MainMenu::ExitPanel}, true}); }
void MainMenu::Nobtn() { apply(*this, {{&MainMenu::ExitPanel}, {&MainMenu::MainMenuPanel}, true}); }
void MainMenu::settingbtn() { apply(*this, {{&MainMenu::MainMenuPanel}, {&MainMenu::SettingPanel}, true}); }
void MainMenu::SettingsaveBtn() { apply(*this, {{&MainMenu::SettingPanel}, {&MainMenu::MainMenuPanel}, true, true}); }
void MainMenu::DailyReward() { apply(*this, {{&MainMenu::MainMenuPanel}, {&MainMenu::DailyRewardPanel}, true}); }
void MainMenu::DailyRSaveBtn() {
    apply(*this, {{&MainMenu::DailyRewardPanel}, {&MainMenu::MainMenuPanel}, true, true});
}
void MainMenu::NameSaveBtn() { apply(*this, {{&MainMenu::NamePanel}, {&MainMenu::MainMenuPanel}, true, true}); }

void MainMenu::GameQuit() { Device::instance().quit(); }

void MainMenu::SteeringControl() {
    PrefsStore::instance().setInt(keys::control, 0);
    VehicleSettings::global().steeringControlType = kSteeringWheel;
    showSteeringChoice();
}

void MainMenu::ScreenTouch() {
    PrefsStore::instance().setInt(keys::control, 1);
    VehicleSettings::global().steeringControlType = kTouchButtons;
    showSteeringChoice();
}

// The settings show the steering mode in use as the chosen button.
void MainMenu::showSteeringChoice() {
    const int mode = VehicleSettings::global().steeringControlType;
    setSelected(SteeringBtn, mode == kSteeringWheel);
    setSelected(TouchBtn, mode == kTouchButtons);
}

// The sliders set the engine's sound and music volumes, which every source
// of their kind is heard at, here and in the levels, and keep them in the
// store for the next start. The sources keep their own volumes: those are
// the mix.
void MainMenu::SoundSliderUI() {
    if (!SoundSlider) return;
    AudioListener::setSoundVolume(SoundSlider->value());
    PrefsStore::instance().setFloat(keys::SoundVolume, SoundSlider->value());
}

void MainMenu::MusicSliderUI() {
    if (!MusicSlider) return;
    AudioListener::setMusicVolume(MusicSlider->value());
    PrefsStore::instance().setFloat(keys::MusicVolume, MusicSlider->value());
}

void MainMenu::privacypolicy() { openLink("privacy-policy", privacyPolicyUrl); }
void MainMenu::rateusbtn() { openLink("rate-us", rateUsUrl); }
void MainMenu::moregame() { openLink("more-games", moreGamesUrl); }

}  // namespace vanride
