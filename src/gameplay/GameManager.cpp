#include "gameplay/GameManager.h"

#include <string>
#include <utility>

#include "core/PrefsKeys.h"
#include "menu/MainMenu.h"
#include "platform/AdService.h"
#include "platform/AudioListener.h"
#include "platform/Camera.h"
#include "platform/Device.h"
#include "platform/Log.h"
#include "platform/PrefsStore.h"
#include "platform/RigidBody.h"
#include "platform/SceneManager.h"
#include "platform/Time.h"
#include "platform/VehicleRegistry.h"

namespace vanride {

namespace {

// The designer sets every reference, but a scene saved with a hole in it
// must cost a missing effect, not the game.
void show(SceneObject* o) {
    if (o) o->setActive(true);
}
void hide(SceneObject* o) {
    if (o) o->setActive(false);
}

template <class T>
T* at(const std::vector<T*>& items, std::size_t index) {
    return index < items.size() ? items[index] : nullptr;
}

// Activates the element at the stored index and deactivates all others; an
// index outside the array leaves every element hidden.
void showOnly(const std::vector<SceneObject*>& items, std::int32_t selected) {
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (!items[i]) continue;
        items[i]->setActive(selected >= 0 && static_cast<std::size_t>(selected) == i);
    }
}

// Weak devices: the far clip is shortened at or below this much memory.
constexpr int kWeakDeviceMemoryMB = 4000;
constexpr float kWeakDeviceFarClip = 150;

constexpr int kMenuSceneIndex = 1;
constexpr int kGameplaySceneIndex = 2;

// Banner slots of the ad service's configured list.
constexpr int kDrivingBanner = 0;
constexpr int kSecondBanner = 1;
constexpr int kLoadingBanner = 2;

constexpr float kMusicVolume = 0.3f;
constexpr float kPausedDrag = 6;
constexpr float kDrivingDrag = 0.05f;

// Hides every banner first so that only the slot asked for is left.
void bannerOnly(int slot) {
    if (auto* ads = AdService::instance()) {
        ads->hideAllBanners();
        ads->showBanner(slot);
    }
}

void interstitial() {
    if (auto* ads = AdService::instance()) ads->showInterstitial();
}

}  // namespace

void GameManager::describe(Describe<GameManager>& d) {
    d.field("MusicOnBtnL2", &GameManager::MusicOnBtnL2);
    d.field("MusicOnBtn", &GameManager::MusicOnBtn);
    d.field("ParkingpointL5", &GameManager::ParkingpointL5);
    d.field("TimelineL5P1", &GameManager::TimelineL5P1);
    d.field("SkipBtnL5", &GameManager::SkipBtnL5);
    d.field("PasuedPanel", &GameManager::PasuedPanel);
    d.field("Controls", &GameManager::Controls);
    d.field("ParkingpointL4", &GameManager::ParkingpointL4);
    d.field("TimelineL4P1", &GameManager::TimelineL4P1);
    d.field("SkipBtnL4", &GameManager::SkipBtnL4);
    d.field("TimelineL3P1", &GameManager::TimelineL3P1);
    d.field("SkipBtnL2", &GameManager::SkipBtnL2);
    d.field("SkipBtnL1", &GameManager::SkipBtnL1);
    d.field("BlackPanel", &GameManager::BlackPanel);
    d.field("CompletePanel", &GameManager::CompletePanel);
    d.field("ParkingpointL2", &GameManager::ParkingpointL2);
    d.field("TimelineL2P1", &GameManager::TimelineL2P1);
    d.field("ParkingpointL1", &GameManager::ParkingpointL1);
    d.field("TimelineL1P1", &GameManager::TimelineL1P1);
    d.field("BlackPanel20s", &GameManager::BlackPanel20s);
    d.field("BR_ind4", &GameManager::BR_ind4);
    d.field("BL_ind4", &GameManager::BL_ind4);
    d.field("BR_ind3", &GameManager::BR_ind3);
    d.field("BL_ind3", &GameManager::BL_ind3);
    d.field("Player4", &GameManager::Player4);
    d.field("Player3", &GameManager::Player3);
    d.field("LoadingPanel", &GameManager::LoadingPanel);
    d.field("RGate", &GameManager::RGate);
    d.field("LGate", &GameManager::LGate);
    d.field("Startenginbtn", &GameManager::Startenginbtn);
    d.field("Player2", &GameManager::Player2);
    d.field("Player1", &GameManager::Player1);
    d.field("FollowCamera", &GameManager::FollowCamera);
    d.field("LIndBtnOn", &GameManager::LIndBtnOn);
    d.field("LIndBtnOff", &GameManager::LIndBtnOff);
    d.field("RIndBtnOn", &GameManager::RIndBtnOn);
    d.field("RIndBtnOff", &GameManager::RIndBtnOff);
    d.field("DoubleIndOnBtn", &GameManager::DoubleIndOnBtn);
    d.field("DoubleIndOffBtn", &GameManager::DoubleIndOffBtn);
    d.field("BL_ind", &GameManager::BL_ind);
    d.field("BR_ind", &GameManager::BR_ind);
    d.field("BL_ind2", &GameManager::BL_ind2);
    d.field("BR_ind2", &GameManager::BR_ind2);
    d.field("MainMenuMusic", &GameManager::MainMenuMusic);
    d.field("indicatorSound", &GameManager::indicatorSound);
    d.field("PassengersSittinginBus", &GameManager::PassengersSittinginBus);
    d.field("Bus2", &GameManager::Bus2);
    d.field("Bus3", &GameManager::Bus3);
    d.field("Bus4", &GameManager::Bus4);
    d.field("Bus5", &GameManager::Bus5);
    d.field("Players", &GameManager::Players);
    d.field("Selected_PassengerPlayer1", &GameManager::Selected_PassengerPlayer1);
    d.field("Selected_PassengerPlayer2", &GameManager::Selected_PassengerPlayer2);
    d.field("Selected_PassengerPlayer3", &GameManager::Selected_PassengerPlayer3);
    d.field("Selected_PassengerPlayer4", &GameManager::Selected_PassengerPlayer4);
    d.field("Selected_DriverPlayer1", &GameManager::Selected_DriverPlayer1);
    d.field("Selected_DriverPlayer2", &GameManager::Selected_DriverPlayer2);
    d.field("Selected_DriverPlayer3", &GameManager::Selected_DriverPlayer3);
    d.field("Selected_DriverPlayer4", &GameManager::Selected_DriverPlayer4);
    d.field("Player1_MatBtn", &GameManager::Player1_MatBtn);
    d.field("Player2_MatBtn", &GameManager::Player2_MatBtn);
    d.field("Player3_MatBtn", &GameManager::Player3_MatBtn);
    d.field("Player4_MatBtn", &GameManager::Player4_MatBtn);
    d.field("Wiper_Bus", &GameManager::Wiper_Bus);
    d.field("CameraPlayer", &GameManager::CameraPlayer);
    d.field("Levels", &GameManager::Levels);
    d.field("Lev1PlayerPos", &GameManager::Lev1PlayerPos);
    d.field("PickCamera", &GameManager::PickCamera);
    d.field("BusGates", &GameManager::BusGates);
    d.field("MissionScore", &GameManager::MissionScore);
    d.field("vehicleSettings", &GameManager::vehicleSettings);
    d.field("AD_Pannel", &GameManager::AD_Pannel);
    d.field("Instruction_Bg", &GameManager::Instruction_Bg);
    d.field("Bg_Music", &GameManager::Bg_Music);
    // The stops show and hide the pick-up camera of rig k at index k - 1.
    d.check([](const GameManager& g, ContentReport& r) { r.atLeast("PickCamera", g.PickCamera.size(), 4); });

    d.handler("skipL1", &GameManager::skipL1);
    d.handler("skipL2", &GameManager::skipL2);
    d.handler("skipL4", &GameManager::skipL4);
    d.handler("skipL5", &GameManager::skipL5);
    d.handler("Pause", &GameManager::Pause);
    d.handler("Resume", &GameManager::Resume);
    d.handler("Restart", &GameManager::Restart);
    d.handler("HomeBtn", &GameManager::HomeBtn);
    d.handler("NextLev", &GameManager::NextLev);
    d.handler("OnClick_UnlockAndPlayNextLevel", &GameManager::OnClick_UnlockAndPlayNextLevel);
    d.handler("LeftIndBtnOn", &GameManager::LeftIndBtnOn);
    d.handler("LeftIndBtnOff", &GameManager::LeftIndBtnOff);
    d.handler("RightIndBtnOn", &GameManager::RightIndBtnOn);
    d.handler("RightIndBtnOff", &GameManager::RightIndBtnOff);
    d.handler("DoubleIndBtnOn", &GameManager::DoubleIndBtnOn);
    d.handler("DoubleIndBtnOff", &GameManager::DoubleIndBtnOff);
    d.handler("WIperOn", &GameManager::WIperOn);
    d.handler("WIperOff", &GameManager::WIperOff);
    d.handler("SteerControlChange", &GameManager::SteerControlChange);
    d.handler("P1Dopen", &GameManager::P1Dopen);
}

// ---------------------------------------------------------------------------
// Level bootstrap

void GameManager::onCreate() {
    serial_ = ++serials_;
    Instance = this;
    auto& music = object().add<AudioSource>();
    music.loop = true;
    music.playOnCreate = false;
    music.volume = kMusicVolume;
    bgMusicSource = &music;
}

void GameManager::onDestroy() {
    // The next gameplay scene's manager may already have published itself.
    if (Instance == this) Instance = nullptr;
}

void GameManager::onStart() {
    Log::info(std::to_string(MainMenu::levelNo));
    Device::instance().setScreenNeverSleep(true);
    if (Device::instance().systemMemoryMB() <= kWeakDeviceMemoryMB && FollowCamera) {
        if (auto* camera = FollowCamera->getInChildren<Camera>()) camera->farClip = kWeakDeviceFarClip;
    }
    bannerOnly(kDrivingBanner);

    switch (MainMenu::levelNo) {
        case 0:
            armLevel(1, &GameManager::VanPlayer2, true, Player2, Selected_PassengerPlayer2, false,
                     &GameManager::Level2);
            break;
        case 1:
            armLevel(2, &GameManager::VanPlayer3, true, Player3, Selected_PassengerPlayer3, true,
                     &GameManager::Level3);
            break;
        case 2:
            armLevel(0, &GameManager::VanPlayer1, false, Player1, Selected_PassengerPlayer1, false,
                     &GameManager::Level1);
            break;
        case 3:
            armLevel(3, &GameManager::VanPlayer4, false, Player4, Selected_PassengerPlayer4, false,
                     &GameManager::Level4);
            break;
        case 4:
            armLevel(4, &GameManager::VanPlayer2, true, Player2, Selected_PassengerPlayer2, true,
                     &GameManager::Level5);
            break;
        default:
            // No level of the list: the scene stays as the designer saved it.
            break;
    }
}

void GameManager::armLevel(std::size_t content, RigOperation rig, bool rigFirst, SceneObject* van,
                           const std::vector<SceneObject*>& bodies, bool musicButtonL2, Intro intro) {
    if (rigFirst) {
        (this->*rig)();
        show(at(Levels, content));
    } else {
        show(at(Levels, content));
        (this->*rig)();
    }
    if (SceneObject* start = at(Lev1PlayerPos, content); start && van) {
        van->setPosition(start->position());
        van->setRotation(start->rotation());
    }
    show(van);
    if (musicButtonL2) {
        hide(MusicOnBtn);
        show(MusicOnBtnL2);
    }
    ActivateSelectedPassenger(bodies);
    startSequence((this->*intro)());
}

void GameManager::useRig(std::size_t index, float distance, float height) {
    VehicleController* van = at(Players, index);
    if (auto* registry = VehicleRegistry::instance()) registry->activePlayerVehicle = van;
    if (CameraPlayer) {
        CameraPlayer->target = van;
        CameraPlayer->distance = distance;
        CameraPlayer->height = height;
    }
}

void GameManager::VanPlayer1() { useRig(0, 10.8f, 3); }
void GameManager::VanPlayer2() { useRig(1, 9.5f, 2.5f); }
void GameManager::VanPlayer3() { useRig(2, 8.9f, 2.5f); }
void GameManager::VanPlayer4() { useRig(3, 10.8f, 3); }

void GameManager::ActivateSelectedPassenger(const std::vector<SceneObject*>& passengerArray) {
    showOnly(passengerArray, PrefsStore::instance().getInt(keys::SelectedCharacter, 0));
}

// ---------------------------------------------------------------------------
// Level intros and skips

TimedSequence GameManager::Level1() {
    co_await realSeconds(10);
    show(SkipBtnL1);
    co_await realSeconds(26.4);
    show(BlackPanel20s);
    co_await realSeconds(1);
    show(FollowCamera);
    hide(TimelineL1P1);
    hide(SkipBtnL1);
    ActivateSelectedDriver(Selected_DriverPlayer1);
    hide(BlackPanel20s);
    show(ParkingpointL1);
    show(Startenginbtn);
}

TimedSequence GameManager::Level2() {
    co_await realSeconds(7);
    show(SkipBtnL2);
    co_await realSeconds(20.4);
    show(BlackPanel20s);
    co_await realSeconds(1);
    show(FollowCamera);
    hide(TimelineL2P1);
    hide(BlackPanel20s);
    hide(SkipBtnL2);
    ActivateSelectedDriver(Selected_DriverPlayer2);
    show(ParkingpointL2);
    show(Startenginbtn);
}

TimedSequence GameManager::Level3() {
    co_await seconds(6);
    show(BlackPanel20s);
    co_await seconds(1);
    show(FollowCamera);
    hide(TimelineL3P1);
    hide(BlackPanel20s);
    ActivateSelectedDriver(Selected_DriverPlayer3);
    show(Startenginbtn);
}

TimedSequence GameManager::Level4() {
    co_await seconds(2);
    show(SkipBtnL4);
    co_await seconds(13);
    show(BlackPanel20s);
    co_await seconds(1);
    show(FollowCamera);
    hide(TimelineL4P1);
    hide(BlackPanel20s);
    hide(SkipBtnL4);
    ActivateSelectedDriver(Selected_DriverPlayer4);
    show(ParkingpointL4);
    show(Startenginbtn);
}

TimedSequence GameManager::Level5() {
    co_await seconds(2);
    show(SkipBtnL5);
    co_await seconds(13);
    show(BlackPanel20s);
    co_await seconds(1);
    show(FollowCamera);
    hide(TimelineL5P1);
    hide(BlackPanel20s);
    hide(SkipBtnL5);
    // L5 is driven with rig 2.
    ActivateSelectedDriver(Selected_DriverPlayer2);
    show(ParkingpointL5);
    show(Startenginbtn);
}

void GameManager::skip(SceneObject* skipButton, Intro handOver) {
    // The advert is the price of skipping, but the skip never waits for it.
    if (auto* ads = AdService::instance()) ads->showRewarded([] {});
    stopAllSequences();
    hide(Instruction_Bg);
    hide(BlackPanel);
    show(BlackPanel20s);
    hide(skipButton);
    startSequence((this->*handOver)());
}

void GameManager::skipL1() { skip(SkipBtnL1, &GameManager::skipLodL1); }
void GameManager::skipL2() { skip(SkipBtnL2, &GameManager::skipLodL2); }
void GameManager::skipL4() { skip(SkipBtnL4, &GameManager::skipLodL4); }
void GameManager::skipL5() { skip(SkipBtnL5, &GameManager::skipLodL5); }

TimedSequence GameManager::skipLodL1() {
    co_await seconds(1);
    hide(BlackPanel20s);
    hide(BlackPanel);
    show(FollowCamera);
    hide(TimelineL1P1);
    ActivateSelectedDriver(Selected_DriverPlayer1);
    show(ParkingpointL1);
    show(Startenginbtn);
    stopAllSequences();
}

TimedSequence GameManager::skipLodL2() {
    co_await seconds(1);
    hide(BlackPanel20s);
    hide(BlackPanel);
    show(FollowCamera);
    hide(TimelineL2P1);
    ActivateSelectedDriver(Selected_DriverPlayer2);
    show(ParkingpointL2);
    show(Startenginbtn);
    stopAllSequences();
}

TimedSequence GameManager::skipLodL4() {
    co_await seconds(1);
    hide(BlackPanel20s);
    hide(BlackPanel);
    show(FollowCamera);
    hide(TimelineL4P1);
    ActivateSelectedDriver(Selected_DriverPlayer4);
    show(ParkingpointL4);
    show(Startenginbtn);
    stopAllSequences();
}

TimedSequence GameManager::skipLodL5() {
    co_await seconds(1);
    hide(BlackPanel20s);
    hide(TimelineL5P1);
    ActivateSelectedDriver(Selected_DriverPlayer2);
    show(FollowCamera);
    show(ParkingpointL5);
    show(Startenginbtn);
    stopAllSequences();
}

// ---------------------------------------------------------------------------
// In-level menu controls

void GameManager::setPlayerDrag(float drag) {
    for (SceneObject* rig : {Player1, Player2, Player3, Player4}) {
        if (!rig) continue;
        if (auto* body = rig->get<RigidBody>()) body->drag = drag;
    }
}

void GameManager::Pause() {
    AudioListener::setVolume(0);
    show(LoadingPanel);
    hide(Controls);
    setPlayerDrag(kPausedDrag);
    startSequence(pausee());
    bannerOnly(kLoadingBanner);
}

TimedSequence GameManager::pausee() {
    co_await seconds(2);
    interstitial();
    co_await seconds(2);
    hide(LoadingPanel);
    show(PasuedPanel);
}

void GameManager::Resume() {
    AudioListener::setVolume(1);
    show(Controls);
    hide(PasuedPanel);
    setPlayerDrag(kDrivingDrag);
    bannerOnly(kDrivingBanner);
}

void GameManager::Restart() {
    show(LoadingPanel);
    hide(CompletePanel);
    hide(PasuedPanel);
    PauseMusic();
    bannerOnly(kLoadingBanner);
    startSequence(reloading());
}

TimedSequence GameManager::reloading() {
    co_await seconds(3);
    interstitial();
    co_await seconds(3);
    // MainMenu::levelNo is untouched, so the same level starts again.
    SceneManager::loadScene(kGameplaySceneIndex);
}

void GameManager::HomeBtn() {
    hide(PasuedPanel);
    hide(CompletePanel);
    show(LoadingPanel);
    PauseMusic();
    startSequence(Load());
}

TimedSequence GameManager::Load() {
    bannerOnly(kLoadingBanner);
    co_await seconds(3);
    interstitial();
    co_await seconds(3);
    SceneManager::loadScene(kMenuSceneIndex);
}

void GameManager::NextLev() {
    // The store is not asked: finishing a level already unlocked the next.
    MainMenu::levelNo += 1;
    bannerOnly(kLoadingBanner);
    show(LoadingPanel);
    if (MainMenu::levelNo <= 4)
        startSequence(NLev());
    else
        startSequence(HLev());
}

TimedSequence GameManager::NLev() {
    co_await seconds(6);
    SceneManager::loadScene(kGameplaySceneIndex);
}

TimedSequence GameManager::HLev() {
    co_await seconds(6);
    SceneManager::loadScene(kMenuSceneIndex);
}

void GameManager::OnClick_UnlockAndPlayNextLevel() {
    const std::int32_t next = MainMenu::levelNo + 1;
    if (next < static_cast<std::int32_t>(Levels.size())) {
        if (PrefsStore::instance().getInt(keys::levels(next), 0) == 1) {
            MainMenu::levelNo = next;
            startSequence(LoadSceneWithDelay("GamePlay"));
        } else if (auto* ads = AdService::instance()) {
            // The reward comes at the end of a later frame, when this scene
            // may be gone: carry the level and who asked, not this.
            ads->showRewarded([next, askedBy = serial_] { nextLevelRewarded(next, askedBy); });
        }
        return;
    }
    Log::info("Last level finished. Returning to MainMenu...");
    startSequence(LoadSceneWithDelay("MainMenu"));
}

void GameManager::nextLevelRewarded(std::int32_t next, std::uint64_t askedBy) {
    // The player watched the advert: the unlock is his even if the scene
    // that asked has gone meanwhile.
    auto& prefs = PrefsStore::instance();
    prefs.setInt(keys::levels(next), 1);
    prefs.save();
    GameManager* manager = Instance;
    if (!manager || manager->serial_ != askedBy) return;
    Log::info("Next Level " + std::to_string(next) + " unlocked. Loading Gameplay...");
    MainMenu::levelNo = next;
    manager->startSequence(manager->LoadSceneWithDelay("GamePlay"));
}

TimedSequence GameManager::LoadSceneWithDelay(std::string sceneName) {
    show(LoadingPanel);
    if (auto* ads = AdService::instance()) {
        ads->hideAllBanners();
        ads->showBanner(kDrivingBanner);
        ads->showBanner(kSecondBanner);
    }
    co_await seconds(4);
    SceneManager::loadScene(sceneName);
}

void GameManager::PlayRandomMusic() {
    const auto n = static_cast<int>(Bg_Music.size());
    if (n == 0 || !bgMusicSource) return;
    int r = Random::range(0, n);
    while (r == lastIndex && n > 1) r = Random::range(0, n);
    lastIndex = r;
    bgMusicSource->clip = Bg_Music[static_cast<std::size_t>(r)];
    bgMusicSource->volume = kMusicVolume;
    bgMusicSource->play();
}

void GameManager::PauseMusic() {
    if (bgMusicSource && bgMusicSource->isPlaying()) bgMusicSource->pause();
}

// ---------------------------------------------------------------------------
// Cabin controls

void GameManager::setLamps(bool on, std::initializer_list<SceneObject*> lamps) {
    for (SceneObject* lamp : lamps) {
        if (lamp) lamp->setActive(on);
    }
}

void GameManager::startIndicatorSound() {
    if (indicatorSound) indicatorSound->play();
}

void GameManager::stopIndicatorSound() {
    if (indicatorSound) indicatorSound->stop();
}

// The lamps of all four rigs switch together; only the active rig shows.
void GameManager::LeftIndBtnOn() {
    hide(LIndBtnOn);
    show(LIndBtnOff);
    setLamps(true, {BL_ind, BL_ind2, BL_ind3, BL_ind4});
    setLamps(false, {BR_ind, BR_ind2, BR_ind3, BR_ind4});
    show(RIndBtnOn);
    hide(RIndBtnOff);
    show(DoubleIndOnBtn);
    hide(DoubleIndOffBtn);
    startIndicatorSound();
}

void GameManager::LeftIndBtnOff() {
    show(LIndBtnOn);
    hide(LIndBtnOff);
    setLamps(false, {BL_ind, BL_ind2, BL_ind3, BL_ind4});
    stopIndicatorSound();
}

void GameManager::RightIndBtnOn() {
    hide(RIndBtnOn);
    show(RIndBtnOff);
    setLamps(true, {BR_ind, BR_ind2, BR_ind3, BR_ind4});
    setLamps(false, {BL_ind, BL_ind2, BL_ind3, BL_ind4});
    show(LIndBtnOn);
    hide(LIndBtnOff);
    show(DoubleIndOnBtn);
    hide(DoubleIndOffBtn);
    startIndicatorSound();
}

void GameManager::RightIndBtnOff() {
    show(RIndBtnOn);
    hide(RIndBtnOff);
    setLamps(false, {BR_ind, BR_ind2, BR_ind3, BR_ind4});
    stopIndicatorSound();
}

void GameManager::DoubleIndBtnOn() {
    setLamps(true, {BL_ind, BR_ind, BL_ind2, BR_ind2, BR_ind3, BR_ind4, BL_ind3, BL_ind4});
    hide(DoubleIndOnBtn);
    show(DoubleIndOffBtn);
    startIndicatorSound();
}

void GameManager::DoubleIndBtnOff() {
    setLamps(false, {BL_ind, BR_ind, BL_ind2, BR_ind2, BR_ind3, BR_ind4, BL_ind3, BL_ind4});
    show(DoubleIndOnBtn);
    hide(DoubleIndOffBtn);
    stopIndicatorSound();
}

void GameManager::WIperOn() {
    for (Animator* wiper : Wiper_Bus)
        if (wiper) wiper->setTrigger("W1");
}

void GameManager::WIperOff() {
    for (Animator* wiper : Wiper_Bus)
        if (wiper) wiper->setTrigger("W2");
}

void GameManager::SteerControlChange() {
    // Only this run's mode: the settings screen owns the stored choice.
    if (!vehicleSettings) return;
    vehicleSettings->steeringControlType = vehicleSettings->steeringControlType == 2 ? 0 : 2;
}

void GameManager::P1Dopen() {
    for (SceneObject* gate : {LGate, RGate}) {
        if (!gate) continue;
        if (auto* animator = gate->get<Animator>()) animator->setEnabled(true);
    }
}

bool GameManager::rigActive(std::size_t k) const {
    auto* registry = VehicleRegistry::instance();
    if (!registry || !registry->activePlayerVehicle || !registry->activeCamera) return false;
    VehicleController* rig = at(Players, k - 1);
    return rig && registry->activeCamera->target == rig;
}

void GameManager::setDoors(bool open) {
    auto drive = [open](Animator* doors) {
        if (!doors) return;
        doors->setBool("Open", open);
        doors->setBool("Close", !open);
    };
    for (std::size_t k = 1; k <= 4; ++k) {
        if (!rigActive(k)) continue;
        drive(at(BusGates, k - 1));
        // Rig 4 has a second door.
        if (k == 4) drive(at(BusGates, 4));
    }
}

void GameManager::DoorOpen() { setDoors(true); }
void GameManager::DoorClose() { setDoors(false); }

void GameManager::PickCameraActive() {
    for (std::size_t k = 1; k <= 4; ++k)
        if (rigActive(k)) show(at(PickCamera, k - 1));
}

void GameManager::PickCameraBack() {
    for (std::size_t k = 1; k <= 4; ++k) {
        if (!rigActive(k)) continue;
        if (SceneObject* camera = at(PickCamera, k - 1)) {
            if (auto* animator = camera->get<Animator>()) animator->setBool("Back", true);
        }
    }
}

void GameManager::RigibodyNone() {
    // Despite the name the body ends up interpolated too: the van is never
    // switched back to unsmoothed motion during a level.
    if (auto* registry = VehicleRegistry::instance(); registry && registry->activePlayerVehicle) {
        if (auto* body = registry->activePlayerVehicle->body()) body->interpolation = Interpolation::Interpolate;
    }
}

void GameManager::RigibodyInterpolate() {
    PlayRandomMusic();
    RigibodyNone();
    const std::pair<SceneObject*, const std::vector<SceneObject*>*> rigs[] = {
        {Player1, &Player1_MatBtn}, {Player2, &Player2_MatBtn}, {Player3, &Player3_MatBtn}, {Player4, &Player4_MatBtn}};
    for (const auto& [rig, paintButtons] : rigs) {
        if (!rig || !rig->activeInHierarchy()) continue;
        for (SceneObject* button : *paintButtons) show(button);
    }
}

void GameManager::ActivateSelectedDriver(const std::vector<SceneObject*>& driverArray) {
    showOnly(driverArray, PrefsStore::instance().getInt(keys::SelectedDriver, 0));
}

void GameManager::ChangeCamera(const std::vector<SceneObject*>& driverArray, bool state) {
    const std::int32_t selected = PrefsStore::instance().getInt(keys::SelectedDriver, 0);
    if (selected < 0 || static_cast<std::size_t>(selected) >= driverArray.size()) {
        Log::warning("SelectedDriver index out of range in ChangeCamera.");
        return;
    }
    if (SceneObject* driver = driverArray[static_cast<std::size_t>(selected)]) driver->setActive(state);
}

}  // namespace vanride
