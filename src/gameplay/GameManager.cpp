/*
 * Runs one gameplay level: it arms the van, camera, passengers and intro for MainMenu::levelNo,
 * then answers the on-screen buttons. onStart() picks a row of kLevelTable and armLevel() works
 * through it, ending with a timed intro that hands over to the follow camera; a skip stops that
 * intro and starts a shorter hand-over. Leaving a level goes through a timed sequence that covers
 * the wait with the loading panel before a scene is loaded. Lamp buttons change a shared list of
 * lit lamps, which onUpdate() blinks. Door and pick-up camera calls act on the rig the active
 * camera follows.
 */
#include "gameplay/GameManager.h"

#include <cmath>

#include <iterator>
#include <string>
#include <utility>

#include "core/PrefsKeys.h"
#include "core/SceneRefs.h"
#include "core/SoundSettings.h"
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

// Activates the element at the stored index and deactivates all others; an
// index outside the array leaves every element hidden.
void showOnly(const std::vector<SceneObject*>& items, std::int32_t selected) {
    // With four items, a selection of 2 shows the third and hides the others, while 7 or -1 hides
    // all four. Unset entries are passed over but keep their place in the count.
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (!items[i]) continue;
        items[i]->setActive(selected >= 0 && static_cast<std::size_t>(selected) == i);
    }
}

// Weak devices: the far clip is shortened at or below this much memory.
constexpr int kWeakDeviceMemoryMB = 4000;
constexpr float kWeakDeviceFarClip = 150;

// Indices as SceneManager::loadScene() counts scenes; they must follow the game's scene order.
// LoadSceneWithDelay() goes by scene name instead.
constexpr int kMenuSceneIndex = 1;
constexpr int kGameplaySceneIndex = 2;

// Banner slots of the ad service's configured list.
constexpr int kDrivingBanner = 0;
constexpr int kSecondBanner = 1;
constexpr int kLoadingBanner = 2;

constexpr float kMusicVolume = 0.3f;
// Pausing does not stop the clock here: the higher drag slows the van down while the timed
// sequences go on running.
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

// The level list's places (MainMenu::levelNo) in the order the menu shows
// them, each with the content it plays: the list's first level is content
// L2, driven with rig 2. Each row: content index, rig, whether the rig is
// taken before the content is shown, the van and its passenger bodies, the
// second music button, the intro.
const GameManager::LevelEntry GameManager::kLevelTable[] = {
    {1, &GameManager::VanPlayer2, true, &GameManager::Player2, &GameManager::Selected_PassengerPlayer2, false,
     &GameManager::Level2},
    {2, &GameManager::VanPlayer3, true, &GameManager::Player3, &GameManager::Selected_PassengerPlayer3, true,
     &GameManager::Level3},
    {0, &GameManager::VanPlayer1, false, &GameManager::Player1, &GameManager::Selected_PassengerPlayer1, false,
     &GameManager::Level1},
    {3, &GameManager::VanPlayer4, false, &GameManager::Player4, &GameManager::Selected_PassengerPlayer4, false,
     &GameManager::Level4},
    {4, &GameManager::VanPlayer2, true, &GameManager::Player2, &GameManager::Selected_PassengerPlayer2, true,
     &GameManager::Level5},
};

void GameManager::describe(Describe<GameManager>& d) {
    VANRIDE_FIELD(d, MusicOnBtnL2);
    VANRIDE_FIELD(d, MusicOnBtn);
    VANRIDE_FIELD(d, ParkingpointL5);
    VANRIDE_FIELD(d, TimelineL5P1);
    VANRIDE_FIELD(d, SkipBtnL5);
    VANRIDE_FIELD(d, PasuedPanel);
    VANRIDE_FIELD(d, Controls);
    VANRIDE_FIELD(d, ParkingpointL4);
    VANRIDE_FIELD(d, TimelineL4P1);
    VANRIDE_FIELD(d, SkipBtnL4);
    VANRIDE_FIELD(d, TimelineL3P1);
    VANRIDE_FIELD(d, SkipBtnL2);
    VANRIDE_FIELD(d, SkipBtnL1);
    VANRIDE_FIELD(d, BlackPanel);
    VANRIDE_FIELD(d, CompletePanel);
    VANRIDE_FIELD(d, ParkingpointL2);
    VANRIDE_FIELD(d, TimelineL2P1);
    VANRIDE_FIELD(d, ParkingpointL1);
    VANRIDE_FIELD(d, TimelineL1P1);
    VANRIDE_FIELD(d, BlackPanel20s);
    VANRIDE_FIELD(d, BR_ind4);
    VANRIDE_FIELD(d, BL_ind4);
    VANRIDE_FIELD(d, BR_ind3);
    VANRIDE_FIELD(d, BL_ind3);
    VANRIDE_FIELD(d, Player4);
    VANRIDE_FIELD(d, Player3);
    VANRIDE_FIELD(d, LoadingPanel);
    VANRIDE_FIELD(d, RGate);
    VANRIDE_FIELD(d, LGate);
    VANRIDE_FIELD(d, Startenginbtn);
    VANRIDE_FIELD(d, Player2);
    VANRIDE_FIELD(d, Player1);
    VANRIDE_FIELD(d, FollowCamera);
    VANRIDE_FIELD(d, LIndBtnOn);
    VANRIDE_FIELD(d, LIndBtnOff);
    VANRIDE_FIELD(d, RIndBtnOn);
    VANRIDE_FIELD(d, RIndBtnOff);
    VANRIDE_FIELD(d, DoubleIndOnBtn);
    VANRIDE_FIELD(d, DoubleIndOffBtn);
    VANRIDE_FIELD(d, BL_ind);
    VANRIDE_FIELD(d, BR_ind);
    VANRIDE_FIELD(d, BL_ind2);
    VANRIDE_FIELD(d, BR_ind2);
    VANRIDE_FIELD(d, MainMenuMusic);
    VANRIDE_FIELD(d, indicatorSound);
    VANRIDE_FIELD(d, PassengersSittinginBus);
    VANRIDE_FIELD(d, Bus2);
    VANRIDE_FIELD(d, Bus3);
    VANRIDE_FIELD(d, Bus4);
    VANRIDE_FIELD(d, Bus5);
    VANRIDE_FIELD(d, Players);
    VANRIDE_FIELD(d, Selected_PassengerPlayer1);
    VANRIDE_FIELD(d, Selected_PassengerPlayer2);
    VANRIDE_FIELD(d, Selected_PassengerPlayer3);
    VANRIDE_FIELD(d, Selected_PassengerPlayer4);
    VANRIDE_FIELD(d, Selected_DriverPlayer1);
    VANRIDE_FIELD(d, Selected_DriverPlayer2);
    VANRIDE_FIELD(d, Selected_DriverPlayer3);
    VANRIDE_FIELD(d, Selected_DriverPlayer4);
    VANRIDE_FIELD(d, Player1_MatBtn);
    VANRIDE_FIELD(d, Player2_MatBtn);
    VANRIDE_FIELD(d, Player3_MatBtn);
    VANRIDE_FIELD(d, Player4_MatBtn);
    VANRIDE_FIELD(d, Wiper_Bus);
    VANRIDE_FIELD(d, CameraPlayer);
    VANRIDE_FIELD(d, Levels);
    VANRIDE_FIELD(d, Lev1PlayerPos);
    VANRIDE_FIELD(d, PickCamera);
    VANRIDE_FIELD(d, BusGates);
    VANRIDE_FIELD(d, MissionScore);
    VANRIDE_FIELD(d, vehicleSettings);
    VANRIDE_FIELD(d, AD_Pannel);
    VANRIDE_FIELD(d, Instruction_Bg);
    VANRIDE_FIELD(d, Bg_Music);
    // The stops show and hide the pick-up camera of rig k at index k - 1.
    d.check([](const GameManager& g, ContentReport& r) { r.atLeast("PickCamera", g.PickCamera.size(), 4); });

    // There is no skip for level 3, whose intro lasts seven seconds and shows no skip button.
    VANRIDE_HANDLER(d, skipL1);
    VANRIDE_HANDLER(d, skipL2);
    VANRIDE_HANDLER(d, skipL4);
    VANRIDE_HANDLER(d, skipL5);
    VANRIDE_HANDLER(d, Pause);
    VANRIDE_HANDLER(d, Resume);
    VANRIDE_HANDLER(d, Restart);
    VANRIDE_HANDLER(d, HomeBtn);
    VANRIDE_HANDLER(d, NextLev);
    VANRIDE_HANDLER(d, OnClick_UnlockAndPlayNextLevel);
    VANRIDE_HANDLER(d, LeftIndBtnOn);
    VANRIDE_HANDLER(d, LeftIndBtnOff);
    VANRIDE_HANDLER(d, RightIndBtnOn);
    VANRIDE_HANDLER(d, RightIndBtnOff);
    VANRIDE_HANDLER(d, DoubleIndBtnOn);
    VANRIDE_HANDLER(d, DoubleIndBtnOff);
    VANRIDE_HANDLER(d, WIperOn);
    VANRIDE_HANDLER(d, WIperOff);
    VANRIDE_HANDLER(d, SteerControlChange);
    VANRIDE_HANDLER(d, P1Dopen);
}

// ---------------------------------------------------------------------------
// Level bootstrap

void GameManager::onCreate() {
    // Gives this manager a number no earlier one had in this run. nextLevelRewarded() compares it,
    // since a pointer alone could match a new manager that reuses the old address.
    serial_ = ++serials_;
    Instance = this;
    auto& music = object().add<AudioSource>();
    music.loop = true;
    // The source has no clip yet; PlayRandomMusic() chooses one and starts it.
    music.playOnCreate = false;
    music.volume = kMusicVolume;
    music.music = true;  // the music slider's
    bgMusicSource = &music;
    // Applied last, when the new source is already marked as music.
    SoundSettings::applyStored();
}

void GameManager::onDestroy() {
    // The next gameplay scene's manager may already have published itself.
    if (Instance == this) Instance = nullptr;
}

void GameManager::onStart() {
    Log::info(std::to_string(MainMenu::levelNo));
    Device::instance().setScreenNeverSleep(true);
    // The limit is inclusive: a device reporting exactly 4000 gets the short far clip.
    if (Device::instance().systemMemoryMB() <= kWeakDeviceMemoryMB && FollowCamera) {
        if (auto* camera = FollowCamera->getInChildren<Camera>()) camera->farClip = kWeakDeviceFarClip;
    }
    // Comes before the level check, so the driving banner is up even when no level is armed.
    bannerOnly(kDrivingBanner);

    // No level of the list: the scene stays as the designer saved it.
    if (MainMenu::levelNo < 0 || static_cast<std::size_t>(MainMenu::levelNo) >= std::size(kLevelTable)) return;
    // A levelNo of 2 takes the third row: content 0, rig 1, Player1 and the Level1 intro. The
    // table, not the number itself, decides what is played.
    armLevel(kLevelTable[static_cast<std::size_t>(MainMenu::levelNo)]);
}

// Applies one table row to this manager. The row holds pointers to members, so this->* reads the
// fields and calls the methods of the current instance.
void GameManager::armLevel(const LevelEntry& level) {
    SceneObject* van = this->*level.van;
    // Whether the rig or the content goes first is set by the row, so keep both branches. The
    // first row calls VanPlayer2() and then shows Levels[1]; the third shows Levels[0] and then
    // calls VanPlayer1().
    if (level.rigFirst) {
        (this->*level.rig)();
        show(at(Levels, level.content));
    } else {
        show(at(Levels, level.content));
        (this->*level.rig)();
    }
    // The van is moved while it is still to be shown below, so it appears at the start place at
    // once. If either object is unset, it stays where the scene put it.
    if (SceneObject* start = at(Lev1PlayerPos, level.content); start && van) {
        van->setPosition(start->position());
        van->setRotation(start->rotation());
    }
    show(van);
    if (level.musicButtonL2) {
        hide(MusicOnBtn);
        show(MusicOnBtnL2);
    }
    ActivateSelectedPassenger(this->*level.bodies);
    // Started last, when van, camera target and passengers are in place; the intro then runs on
    // over later frames.
    startSequence((this->*level.intro)());
}

// Gives the registry and the follow camera the same controller. rigActive() later compares the
// active camera's target with Players, so setting one without the other would leave doors and
// pick-up cameras without an active rig.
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

// A player who has never chosen gets index 0, the first body.
void GameManager::ActivateSelectedPassenger(const std::vector<SceneObject*>& passengerArray) {
    showOnly(passengerArray, PrefsStore::instance().getInt(keys::SelectedCharacter, 0));
}

// ---------------------------------------------------------------------------
// Level intros and skips

TimedSequence GameManager::Level1() {
    co_await realSeconds(10);
    show(SkipBtnL1);
    co_await realSeconds(26.4);
    // One second of black hides the cut from the intro timeline to the follow camera.
    show(BlackPanel20s);
    co_await realSeconds(1);
    show(FollowCamera);
    hide(TimelineL1P1);
    hide(SkipBtnL1);
    ActivateSelectedDriver(Selected_DriverPlayer1);
    hide(BlackPanel20s);
    show(ParkingpointL1);
    // The start button comes last, once the driver's view and the parking point are ready.
    show(Startenginbtn);
}

// The same steps as Level1() on a shorter clock: the skip button at 7 s, black at 27.4 s,
// hand-over at 28.4 s.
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

// Black at 6 s and hand-over at 7 s. This level has no skip button to manage and shows no parking
// point.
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

// The skip button shows at 2 s, black at 15 s, and the hand-over comes at 16 s.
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
    // Must come before startSequence() below. Left running, the intro would bring back the black
    // panel and repeat the hand-over later; stopped afterwards, the new hand-over would be stopped
    // with it.
    stopAllSequences();
    hide(Instruction_Bg);
    hide(BlackPanel);
    // Covers the cut; the hand-over takes it away one second later.
    show(BlackPanel20s);
    hide(skipButton);
    startSequence((this->*handOver)());
}

void GameManager::skipL1() { skip(SkipBtnL1, &GameManager::skipLodL1); }
void GameManager::skipL2() { skip(SkipBtnL2, &GameManager::skipLodL2); }
void GameManager::skipL4() { skip(SkipBtnL4, &GameManager::skipLodL4); }
void GameManager::skipL5() { skip(SkipBtnL5, &GameManager::skipLodL5); }

// After a skip, a second of black, then the level's own objects take over
// (the fields are read then, not when the skip is pressed). Level 5 orders
// its hand-over differently and keeps its own.
TimedSequence GameManager::handOverAfterSkip(SceneObject* GameManager::*timeline,
                                             std::vector<SceneObject*> GameManager::*drivers,
                                             SceneObject* GameManager::*parking) {
    co_await seconds(1);
    hide(BlackPanel20s);
    hide(BlackPanel);
    show(FollowCamera);
    hide(this->*timeline);
    ActivateSelectedDriver(this->*drivers);
    show(this->*parking);
    show(Startenginbtn);
    // Kept as the last step, so no part of the hand-over can be lost when the sequences are
    // stopped.
    stopAllSequences();
}

// Not a coroutine itself: it passes on the sequence that handOverAfterSkip() makes, and skip()
// starts it.
TimedSequence GameManager::skipLodL1() {
    return handOverAfterSkip(&GameManager::TimelineL1P1, &GameManager::Selected_DriverPlayer1,
                             &GameManager::ParkingpointL1);
}

TimedSequence GameManager::skipLodL2() {
    return handOverAfterSkip(&GameManager::TimelineL2P1, &GameManager::Selected_DriverPlayer2,
                             &GameManager::ParkingpointL2);
}

TimedSequence GameManager::skipLodL4() {
    return handOverAfterSkip(&GameManager::TimelineL4P1, &GameManager::Selected_DriverPlayer4,
                             &GameManager::ParkingpointL4);
}

// Puts the driver in place before the follow camera is shown. BlackPanel needs no hiding here
// because skip() has already done it.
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
    // Sets all four rigs, not just the one being driven, so the caller need not know which is
    // active.
    for (SceneObject* rig : {Player1, Player2, Player3, Player4}) {
        if (!rig) continue;
        if (auto* body = rig->get<RigidBody>()) body->drag = drag;
    }
}

// Mutes the game, takes the controls away and slows the van, with the loading panel standing in
// until pausee() brings up the pause menu.
void GameManager::Pause() {
    AudioListener::setVolume(0);
    show(LoadingPanel);
    hide(Controls);
    setPlayerDrag(kPausedDrag);
    startSequence(pausee());
    bannerOnly(kLoadingBanner);
}

// The interstitial is asked for at 2 s, behind the loading panel, and the pause menu replaces that
// panel at 4 s.
TimedSequence GameManager::pausee() {
    co_await seconds(2);
    interstitial();
    co_await seconds(2);
    hide(LoadingPanel);
    show(PasuedPanel);
}

// Puts back what Pause() changed: volume, controls, drag and banner. The loading panel is already
// gone, because pausee() hides it before showing the menu.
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

// Six seconds in all, with the interstitial halfway, under the loading panel that Restart() put
// up.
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

// The same timing as reloading(), but it ends in the menu scene.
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
    // 4 is the last row of kLevelTable, so this limit has to move if rows are added. Coming from
    // 3, levelNo becomes 4 and that level loads; coming from 4 it becomes 5 and the menu loads.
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

// Goes one of three ways: an unlocked next level loads directly, a locked one is offered for a
// rewarded advert, and after the last level the main menu loads. With five Levels, levelNo 3 gives
// next 4, which is still a level, while levelNo 4 gives 5 and ends the run. If the level is locked
// and there is no ad service, nothing changes.
void GameManager::OnClick_UnlockAndPlayNextLevel() {
    const std::int32_t next = MainMenu::levelNo + 1;
    if (next < static_cast<std::int32_t>(Levels.size())) {
        if (PrefsStore::instance().getInt(keys::levels(next), 0) == 1) {
            // levelNo moves only when the level is really going to load; on the advert route that
            // is left to nextLevelRewarded().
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
    // Saved at once, so the earned unlock does not depend on a later save.
    prefs.save();
    GameManager* manager = Instance;
    // Only the manager that asked may change level. Without this test a late reward would pull the
    // player out of a scene entered since, or call through a null Instance.
    if (!manager || manager->serial_ != askedBy) return;
    Log::info("Next Level " + std::to_string(next) + " unlocked. Loading Gameplay...");
    MainMenu::levelNo = next;
    manager->startSequence(manager->LoadSceneWithDelay("GamePlay"));
}

// The name is taken by value because the sequence reads it after the wait, when a caller's
// temporary string would be gone.
TimedSequence GameManager::LoadSceneWithDelay(std::string sceneName) {
    show(LoadingPanel);
    if (auto* ads = AdService::instance()) {
        ads->hideAllBanners();
        // Two banners are wanted together here; bannerOnly() would hide the first on showing the
        // second.
        ads->showBanner(kDrivingBanner);
        ads->showBanner(kSecondBanner);
    }
    co_await seconds(4);
    SceneManager::loadScene(sceneName);
}

// Plays a random clip, never the same one twice running when there is a choice. With three clips
// and lastIndex 1, a draw of 1 is repeated until 0 or 2 comes up. With a single clip the n > 1
// test ends the loop, which would otherwise spin forever.
void GameManager::PlayRandomMusic() {
    const auto n = static_cast<int>(Bg_Music.size());
    // Nothing to pick from or to play on; this also keeps an empty range away from the random
    // draw.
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

// The lamps blink as a real indicator does: every lit lamp lights and darkens
// together (the hazard lights both sides at once), and a press starts the
// blink afresh, lit, with its tick.
void GameManager::setLamps(bool on, std::initializer_list<SceneObject*> lamps) {
    // Each lamp is taken out of the list before it may be added again, so a lamp that is already
    // lit is never held twice. A lamp switched off leaves the list and goes dark at once, since
    // showBlink() no longer reaches it.
    for (SceneObject* lamp : lamps) {
        if (!lamp) continue;
        std::erase(litLamps_, lamp);
        if (on) litLamps_.push_back(lamp);
        else hide(lamp);
    }
    // A call that only switches lamps off restarts the blink too. LeftIndBtnOn() makes two calls
    // in a row, and the lamps still lit simply begin again from the second.
    blinkSince_ = Time::time();
    showBlink(true, false);  // the press's own tick is startIndicatorSound's
}

// Records the phase first, so onUpdate() can tell when it next changes. The sound plays only on a
// change to lit, while ticking_ is set and some lamp is in the list.
void GameManager::showBlink(bool lit, bool tick) {
    blinkLit_ = lit;
    for (SceneObject* lamp : litLamps_) setShown(lamp, lit);
    if (lit && tick && ticking_ && !litLamps_.empty()) play(indicatorSound);
}

void GameManager::onUpdate() {
    if (litLamps_.empty()) return;
    // The phase comes from the time since the press, so uneven frames do not add up to drift. At
    // 2.75 periods the remainder is 0.75 of a period and the lamps are dark; at 3.25 it is 0.25
    // and they are lit. showBlink() runs only when the phase flips, giving one tick per flash.
    const double into = std::fmod(Time::time() - blinkSince_, kBlinkPeriod);
    const bool lit = into < kBlinkPeriod / 2;
    if (lit != blinkLit_) showBlink(lit, true);
}

// Plays the first tick itself, as setLamps() lights the lamps silently; ticking_ then lets the
// later flashes sound.
void GameManager::startIndicatorSound() {
    ticking_ = true;
    play(indicatorSound);
}

// Clearing the flag keeps later flashes silent, and stop() cuts off a tick still playing.
void GameManager::stopIndicatorSound() {
    ticking_ = false;
    stop(indicatorSound);
}

// The lamps of all four rigs switch together; only the active rig shows.
void GameManager::LeftIndBtnOn() {
    hide(LIndBtnOn);
    show(LIndBtnOff);
    // Left, right and hazard exclude one another: the left lamps go on, the right ones go off, and
    // the other two controls return to their "on" buttons.
    setLamps(true, {BL_ind, BL_ind2, BL_ind3, BL_ind4});
    setLamps(false, {BR_ind, BR_ind2, BR_ind3, BR_ind4});
    show(RIndBtnOn);
    hide(RIndBtnOff);
    show(DoubleIndOnBtn);
    hide(DoubleIndOffBtn);
    startIndicatorSound();
}

// The right and hazard buttons need no change, because LeftIndBtnOn() already reset them.
void GameManager::LeftIndBtnOff() {
    show(LIndBtnOn);
    hide(LIndBtnOff);
    setLamps(false, {BL_ind, BL_ind2, BL_ind3, BL_ind4});
    stopIndicatorSound();
}

// The mirror of LeftIndBtnOn(); a change to one side's steps belongs in the other as well.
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

// All eight lamps go through a single setLamps() call, so a side that was already blinking starts
// again in step with the other.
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
    // Switches between 2 and 0; any other value, such as 1, goes to 2 first.
    vehicleSettings->steeringControlType = vehicleSettings->steeringControlType == 2 ? 0 : 2;
}

// The gates move by having their animators switched on, and nothing here switches them off again.
void GameManager::P1Dopen() {
    for (SceneObject* gate : {LGate, RGate}) {
        if (!gate) continue;
        if (auto* animator = gate->get<Animator>()) animator->setEnabled(true);
    }
}

// k is the rig number, 1 to 4; a 0 would wrap round in k - 1. Rig 2 is active when the active
// camera's target is Players[1]. Before useRig() has set a vehicle, or without an active camera,
// no rig counts as active.
bool GameManager::rigActive(std::size_t k) const {
    auto* registry = VehicleRegistry::instance();
    if (!registry || !registry->activePlayerVehicle || !registry->activeCamera) return false;
    VehicleController* rig = at(Players, k - 1);
    return rig && registry->activeCamera->target == rig;
}

void GameManager::setDoors(bool open) {
    auto drive = [open](Animator* doors) {
        if (!doors) return;
        // The two flags are always set as opposites, so the animator never sees both or neither
        // after a call.
        doors->setBool("Open", open);
        doors->setBool("Close", !open);
    };
    for (std::size_t k = 1; k <= 4; ++k) {
        if (!rigActive(k)) continue;
        // Rig 2 drives BusGates[1]; rig 4 drives BusGates[3] and, below, BusGates[4], so the list
        // carries one entry more than there are rigs.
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

// Does not hide the camera: it sets the "Back" flag on the camera's animator and leaves the rest
// to the animation.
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

// Does more than its name says: it starts a random track, turns on smoothing for the active van
// and brings up that rig's paint buttons.
void GameManager::RigibodyInterpolate() {
    PlayRandomMusic();
    RigibodyNone();
    // Holds the button lists by pointer, so building the table copies no vectors.
    const std::pair<SceneObject*, const std::vector<SceneObject*>*> rigs[] = {
        {Player1, &Player1_MatBtn}, {Player2, &Player2_MatBtn}, {Player3, &Player3_MatBtn}, {Player4, &Player4_MatBtn}};
    for (const auto& [rig, paintButtons] : rigs) {
        // Goes by what is active in the scene, not by rigActive(), so the camera's target plays no
        // part here.
        if (!rig || !rig->activeInHierarchy()) continue;
        for (SceneObject* button : *paintButtons) show(button);
    }
}

// Uses the driver's own key, apart from the passenger choice read in ActivateSelectedPassenger();
// both fall back to 0.
void GameManager::ActivateSelectedDriver(const std::vector<SceneObject*>& driverArray) {
    showOnly(driverArray, PrefsStore::instance().getInt(keys::SelectedDriver, 0));
}

// Switches just the chosen driver body and leaves the others as they are, unlike
// ActivateSelectedDriver(), which sets every entry. An empty list or a stored index past its end
// gives a warning and no change.
void GameManager::ChangeCamera(const std::vector<SceneObject*>& driverArray, bool state) {
    const std::int32_t selected = PrefsStore::instance().getInt(keys::SelectedDriver, 0);
    if (selected < 0 || static_cast<std::size_t>(selected) >= driverArray.size()) {
        Log::warning("SelectedDriver index out of range in ChangeCamera.");
        return;
    }
    if (SceneObject* driver = driverArray[static_cast<std::size_t>(selected)]) driver->setActive(state);
}

}  // namespace vanride
