// The pick-up and drop-off sequences of CarPlayer. Each covers the screen,
// puts the van exactly on its placement point, shows the van's pick-up
// camera, opens the door, walks a passenger group, closes the door and gives
// the controls back or, at the level's last stop, completes the level.
#include <array>

#include "core/SceneRefs.h"
#include "gameplay/GameManager.h"
#include "levels/CarPlayer.h"

namespace vanride {

namespace {

constexpr float kDriving = 0.05f;  // drag of a van the player drives

}  // namespace

// The pick-ups that share every step (PickL1, PickL2, PickL4, PickL5).
struct CarPlayer::StandardPickUp {
    SceneObject* GameManager::*van;
    std::size_t point;                            // entry of Lev1PlayerPos
    AudioSource* CarPlayer::*voice;               // before the door's hiss, or none
    PassengerManager* CarPlayer::*group;          // walked once the door is open
    double walk;                                  // seconds given to the walk
    std::size_t pickCamera;                       // entry of GameManager::PickCamera
    std::array<SceneObject* CarPlayer::*, 2> shown;  // shown with the controls
    SceneObject* CarPlayer::*afterDrag;           // shown after the van is released
    bool quietensAtBlack;                         // stops the indicator and GPMSound under the cover
};

// The final drop-offs that share every step (DropL2, DropL4, DropL5, DropL1).
struct CarPlayer::FinalDropOff {
    bool engineAndSounds;  // the cover also stops the indicator and GPMSound
    SceneObject* GameManager::*van;
    std::size_t point;
    SceneObject* CarPlayer::*leaving;  // the passengers who get off, shown
    SceneObject* CarPlayer::*seated;   // the same passengers seated, hidden
    PassengerManager* CarPlayer::*group;
    double walk;
    double doorClosed;      // wait after the door closes
    bool closingCutscene;   // L1 plays its closing cutscene before completing
    std::int32_t unlock;    // the level list place unlocked, or kNoUnlock
};

// The door cycle of a stop: the pick-up camera comes on, the door opens with
// its hiss, the group walks in or out, the door shuts with its hiss and the
// camera swings back. The cues are the stop's own; null plays nothing.
struct CarPlayer::DoorCycle {
    PassengerManager* group = nullptr;
    double walkSeconds = 0;           // given to the walk
    double doorClosed = 1;            // waited after the door shuts
    bool cameraBack = true;           // false: the camera stays on behind the completion
    AudioSource* withCamera = nullptr;        // as the camera comes on
    AudioSource* withDoor = nullptr;          // as the door opens, before its hiss
    std::array<AudioSource*, 2> withWalk{};   // as the group starts to walk
    AudioSource* withCameraBack = nullptr;    // as the camera swings back
};

// The arrival at a stop: a second after the van comes in the screen goes
// black, the van is put exactly on its placement point under the cover, and
// the cover lifts with the follow camera off.
struct CarPlayer::Arrival {
    SceneObject* GameManager::*van = nullptr;
    std::size_t point = 0;       // entry of Lev1PlayerPos
    double cover = 1;            // seconds of black before the van is placed
    bool engineOff = false;      // the engine stops as the cover comes
    bool quieten = false;        // so do the indicator and GPMSound
    bool smoothBody = false;     // GameManager::RigibodyNone before the van is placed
};

namespace {

using C = CarPlayer;
using M = GameManager;

const C::StandardPickUp kPickL1{&M::Player1, 0, &C::LoBhai, &C::Level1Passengers, 15, 0,
                                {&C::CheckPointsL1, nullptr}, nullptr, false};
const C::StandardPickUp kPickL2{&M::Player2, 3, &C::LoBhai, &C::Level2Passengers, 10, 1,
                                {&C::CheckPointsL2, nullptr}, nullptr, false};
const C::StandardPickUp kPickL4{&M::Player4, 9, nullptr, &C::Level4Passengers, 13, 3,
                                {&C::CheckPointsL4, nullptr}, &C::PublickDataL4, false};
const C::StandardPickUp kPickL5{&M::Player2, 11, nullptr, &C::Level5Passengers, 9, 1,
                                {&C::CheckPointsL5, &C::AnimalsL5}, nullptr, true};

const C::FinalDropOff kDropL2{true, &M::Player2, 6, &C::DropPassengerL2, &C::SittingPesengerL2,
                              &C::Level2DPassengers, 8, 2.5, false, 1};
const C::FinalDropOff kDropL4{true, &M::Player4, 10, &C::DropPesengerL4, &C::SittingPesengerL4,
                              &C::Level4P2Passengers, 9, 2, false, 4};
const C::FinalDropOff kDropL5{false, &M::Player2, 13, &C::DropPesengerL5, &C::SittingPesengerL5,
                              &C::Level5DropPassengers, 8, 2, false, C::kNoUnlock};
const C::FinalDropOff kDropL1{true, &M::Player1, 2, &C::DropPesenger, &C::SittingPesenger,
                              &C::Level1P3Passengers, 9, 1, true, 3};

}  // namespace

TimedSequence CarPlayer::PickL1() { return standardPickUp(&kPickL1); }
TimedSequence CarPlayer::PickL2() { return standardPickUp(&kPickL2); }
TimedSequence CarPlayer::PickL4() { return standardPickUp(&kPickL4); }
TimedSequence CarPlayer::PickL5() { return standardPickUp(&kPickL5); }
TimedSequence CarPlayer::Pick2L2() { return shortPickUp(4, &CarPlayer::Level2P2Passengers, false); }
TimedSequence CarPlayer::Pick2L5() { return shortPickUp(12, &CarPlayer::Level5P2Passengers, true); }
TimedSequence CarPlayer::DropL2() { return finalDropOff(&kDropL2); }
TimedSequence CarPlayer::DropL4() { return finalDropOff(&kDropL4); }
TimedSequence CarPlayer::DropL5() { return finalDropOff(&kDropL5); }
TimedSequence CarPlayer::DropL1() { return finalDropOff(&kDropL1); }

TimedSequence CarPlayer::arrive(Arrival arrival) {
    co_await seconds(1);

    show(BlackPanel);
    if (arrival.engineOff) engineOff();
    if (arrival.quieten) {
        stopIndicatorSound();
        stop(GPMSound);
    }
    co_await seconds(arrival.cover);

    if (arrival.smoothBody) callManager(&GameManager::RigibodyNone);
    placeVan(arrival.van, arrival.point);
    co_await seconds(0.5);

    hide(BlackPanel);
    showFollowCamera(false);
}

TimedSequence CarPlayer::doorCycle(DoorCycle cycle) {
    callManager(&GameManager::PickCameraActive);
    play(cycle.withCamera);
    co_await seconds(5);

    callManager(&GameManager::DoorOpen);
    play(cycle.withDoor);
    play(PressureSound);
    co_await seconds(1);

    for (AudioSource* cue : cycle.withWalk) play(cue);
    walk(cycle.group);
    co_await seconds(cycle.walkSeconds);

    callManager(&GameManager::DoorClose);
    play(PressureSound);
    co_await seconds(cycle.doorClosed);

    if (!cycle.cameraBack) co_return;
    play(cycle.withCameraBack);
    callManager(&GameManager::PickCameraBack);
}

TimedSequence CarPlayer::standardPickUp(const StandardPickUp* stop_) {
    const StandardPickUp& s = *stop_;
    co_await arrive({.van = s.van, .point = s.point, .cover = 1.5, .quieten = s.quietensAtBlack, .smoothBody = true});
    DoorCycle door{.group = this->*s.group, .walkSeconds = s.walk, .withCamera = PeopleTalking};
    if (s.voice) door.withDoor = this->*s.voice;
    co_await doorCycle(door);
    co_await seconds(5);

    show(BlackPanel);
    hidePickCamera(s.pickCamera);
    co_await seconds(1);

    stop(PeopleTalking);
    show(Controls);
    hide(BlackPanel);
    for (SceneObject* CarPlayer::*shown : s.shown)
        if (shown) show(this->*shown);
    showFollowCamera(true);
    callManager(&GameManager::RigibodyInterpolate);
    setVanDrag(s.van, kDriving);
    if (s.afterDrag) show(this->*s.afterDrag);
}

// The pick-up with the bike cutscene.
TimedSequence CarPlayer::PickL3() {
    co_await arrive({.van = &GameManager::Player3, .point = 7, .smoothBody = true});
    show(TimelineL3P2);
    hide(PStandPasenger);
    co_await seconds(23.3);

    hide(TimelineL3P2);
    show(PStandPasenger);
    show(BusBike);
    hide(BikeUpD);
    co_await doorCycle({.group = Level3Passengers, .walkSeconds = 6});
    co_await seconds(5);

    show(BlackPanel);
    hidePickCamera(2);
    co_await seconds(1);

    hide(BlackPanel);
    show(Controls);
    show(SittingPesengerL3);
    showFollowCamera(true);
    callManager(&GameManager::RigibodyInterpolate);
    setVanDrag(&GameManager::Player3, kDriving);
    co_await seconds(1);

    play(GoatSound);
    show(ParkingpointL3P2);
}

// The back-door pick-up: a cutscene instead of the pick-up camera and door.
TimedSequence CarPlayer::Pick2L1() {
    co_await arrive({.van = &GameManager::Player1, .point = 1});
    show(BackdorTimeL);
    walk(Level1P2Passengers);
    co_await seconds(10);

    showFollowCamera(true);
    hide(BackdorTimeL);
    show(Controls);
    setVanDrag(&GameManager::Player1, kDriving);
}

// The short pick-up of rig 2 (Pick2L2, and Pick2L5, which also retunes the engine).
TimedSequence CarPlayer::shortPickUp(std::size_t point, PassengerManager* CarPlayer::*group, bool retune) {
    co_await arrive({.van = &GameManager::Player2, .point = point});
    co_await doorCycle({.group = this->*group,
                        .walkSeconds = 5,
                        .withWalk = {JaldiAio, BirdsSound},
                        .withCameraBack = BirdsSound});
    co_await seconds(5);

    hidePickCamera(1);
    showFollowCamera(true);
    show(Controls);
    play(GoatSound);
    if (retune) {
        setTorque(180);
        setTopSpeed(80);
    }
    setVanDrag(&GameManager::Player2, kDriving);
}

// The intermediate drop-off of L2: the level goes on afterwards.
TimedSequence CarPlayer::DropL2P1() {
    co_await arrive({.van = &GameManager::Player2, .point = 5});
    show(DropPesengerL2P1);
    hide(Sitp1);
    co_await doorCycle({.group = Level2P3PassengersD1, .walkSeconds = 4});
    co_await seconds(2);

    hide(DropPesengerL2P1);
    show(PStand);
    co_await seconds(3);

    hidePickCamera(1);
    show(Controls);
    showFollowCamera(true);
    setVanDrag(&GameManager::Player2, kDriving);
}

TimedSequence CarPlayer::finalDropOff(const FinalDropOff* stop_) {
    const FinalDropOff& s = *stop_;
    co_await arrive({.van = s.van, .point = s.point, .engineOff = true, .quieten = s.engineAndSounds});
    show(this->*s.leaving);
    hide(this->*s.seated);
    // The pick-up camera stays on behind the completion.
    co_await doorCycle({.group = this->*s.group,
                        .walkSeconds = s.walk,
                        .doorClosed = s.doorClosed,
                        .cameraBack = false,
                        .withCamera = PeopleTalking});

    stop(PeopleTalking);
    if (s.closingCutscene) {
        show(BlackPanel);
        co_await seconds(1);

        hide(BlackPanel);
        show(TimelineL1P2);
        co_await seconds(23);

        show(BlackPanel);
        co_await seconds(1);

        // The cover stays under the completion's panels.
        hide(TimelineL1P2);
    }
    co_await LevelComplete(s.unlock);
}

}  // namespace vanride
