#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/Warnings.h"
#include "platform/AudioSource.h"
#include "platform/Behaviour.h"
#include "platform/Describe.h"
#include "platform/SceneObject.h"
#include "platform/TextLabel.h"
#include "platform/TimedSequence.h"
#include "levels/PassengerManager.h"

namespace vanride {

class GameManager;
class VehicleController;

// The level script on each player van. It knows every trigger volume of the
// levels by its tag: stops hold the van and run a pick-up or drop-off, speed
// zones retune the engine, one-shot volumes play voices and set animals off,
// checkpoints toggle, tunnels keep the rain and snow effects off, water ends
// the level. Only the van of the running level is active, so only its script
// hears anything.
//
// Numbers in names (PickL1, "DropPersonL4", CheckPointsL5) are level
// contents, not places in the level list: place 0 plays L2, 1 L3, 2 L1, 3 L4
// and 4 L5. L1 to L4 are driven with Player1 to Player4, L5 with Player2.
class CarPlayer : public Behaviour {
public:
    // Designer fields, in declaration order.
    // Passenger groups, each walked by one stop sequence.
    PassengerManager* Level5DropPassengers = nullptr;
    PassengerManager* Level5P2Passengers = nullptr;
    PassengerManager* Level5Passengers = nullptr;
    PassengerManager* Level4P2Passengers = nullptr;
    PassengerManager* Level4Passengers = nullptr;
    PassengerManager* Level3Passengers = nullptr;
    PassengerManager* Level2DPassengers = nullptr;
    PassengerManager* Level2P3PassengersD1 = nullptr;
    PassengerManager* Level2P2Passengers = nullptr;
    PassengerManager* Level2Passengers = nullptr;
    PassengerManager* Level1Passengers = nullptr;
    PassengerManager* Level1P2Passengers = nullptr;
    PassengerManager* Level1P3Passengers = nullptr;

    // Level objects and panels.
    SceneObject* PublickDataL4 = nullptr;
    SceneObject* StandingPL4 = nullptr;
    SceneObject* AnimalsL31 = nullptr;
    SceneObject* CHeetahL4 = nullptr;
    SceneObject* PublicEnd = nullptr;
    SceneObject* AnimalsL21 = nullptr;
    SceneObject* StandingPL2 = nullptr;
    SceneObject* LoadingPanel = nullptr;
    SceneObject* PassengerL5P2 = nullptr;
    SceneObject* LastPassengerL5 = nullptr;
    SceneObject* AnimalsL5 = nullptr;
    SceneObject* StandingPL5 = nullptr;
    SceneObject* cheetahL5 = nullptr;
    SceneObject* TimelineL5P2 = nullptr;
    SceneObject* SittingPesengerL5 = nullptr;
    SceneObject* DropPesengerL5 = nullptr;
    SceneObject* ParkingpointL5P3 = nullptr;
    SceneObject* ParkingpointL5P2 = nullptr;
    SceneObject* CheckPointsL5 = nullptr;
    SceneObject* ParkingpointL5 = nullptr;
    SceneObject* DropPesengerL4 = nullptr;
    SceneObject* SittingPesengerL4 = nullptr;
    SceneObject* ParkingpointL4P2 = nullptr;
    SceneObject* TimelineL4P2 = nullptr;
    SceneObject* Gorilla2 = nullptr;
    SceneObject* CheckPointsL4 = nullptr;
    SceneObject* ParkingpointL4 = nullptr;
    SceneObject* BusBike = nullptr;
    SceneObject* BikeUpD = nullptr;
    SceneObject* ParkingpointL3P2 = nullptr;
    SceneObject* SittingPesengerL3 = nullptr;
    SceneObject* ParkStandingPL3 = nullptr;
    SceneObject* CheckPointsL3 = nullptr;
    SceneObject* TimelineL3P3 = nullptr;
    SceneObject* PStandPasenger = nullptr;
    SceneObject* TimelineL3P2 = nullptr;
    SceneObject* ParkingpointL3 = nullptr;
    SceneObject* HelicopterObG = nullptr;
    SceneObject* PStand = nullptr;
    SceneObject* HirnL2 = nullptr;
    SceneObject* WolfL2 = nullptr;
    SceneObject* DropPassengerL2 = nullptr;
    SceneObject* SittingPesengerL2 = nullptr;
    SceneObject* Sitp1 = nullptr;
    SceneObject* DropPesengerL2P1 = nullptr;
    SceneObject* DropP1L2 = nullptr;
    SceneObject* ParkingpointL2P2 = nullptr;
    SceneObject* PickP2L2 = nullptr;
    SceneObject* CowWalk = nullptr;
    SceneObject* Gorilla1 = nullptr;
    SceneObject* CheckPointsL2 = nullptr;
    SceneObject* ParkingpointL2 = nullptr;
    SceneObject* RBarrier2 = nullptr;
    SceneObject* LBarrier2 = nullptr;
    SceneObject* RBarrier = nullptr;
    SceneObject* LBarrier = nullptr;
    SceneObject* StandingP2 = nullptr;
    SceneObject* CompletePanel = nullptr;
    SceneObject* StandingPL1 = nullptr;
    SceneObject* SittingPesenger = nullptr;
    SceneObject* DropPesenger = nullptr;
    SceneObject* BackdorTimeL = nullptr;
    SceneObject* ZooData = nullptr;
    SceneObject* CheckPointsL1 = nullptr;
    SceneObject* TimelineL1P2 = nullptr;
    SceneObject* PickP2L1 = nullptr;
    SceneObject* ParkingpointL1P2 = nullptr;
    SceneObject* Controls = nullptr;
    SceneObject* ParkingpointL1P1 = nullptr;
    SceneObject* BlackPanel = nullptr;
    SceneObject* LevelFailPanel = nullptr;

    // Placement points of the stops, 0 to 13.
    std::vector<SceneObject*> Lev1PlayerPos;

    // Audio cues.
    AudioSource* MainMenuMusic = nullptr;
    AudioSource* GPMSound = nullptr;
    AudioSource* PoliceSciron = nullptr;
    AudioSource* BurgarRate = nullptr;
    AudioSource* SamosaSound = nullptr;
    AudioSource* BhaiYheStoph = nullptr;
    AudioSource* HelicopterSound = nullptr;
    AudioSource* Terminal = nullptr;
    AudioSource* DriverBhais = nullptr;
    AudioSource* JaldiAio = nullptr;
    AudioSource* pikpersnL2S = nullptr;
    AudioSource* CowSound = nullptr;
    AudioSource* BanderSound = nullptr;
    AudioSource* TigerSound = nullptr;
    AudioSource* AttentionZooSound = nullptr;
    AudioSource* FemailB = nullptr;
    AudioSource* ShakaLakaSound = nullptr;
    AudioSource* PressureSound = nullptr;
    AudioSource* PeopleTalking = nullptr;
    AudioSource* LoBhai = nullptr;
    AudioSource* BirdsSound = nullptr;
    AudioSource* RukoBhai = nullptr;
    AudioSource* WolfSound = nullptr;
    AudioSource* GoatSound = nullptr;

    // One-shot flags: set by the first entry they guard, never cleared.
    bool RukoBhaii = false;
    bool ShakaLakaa = false;
    bool Attentionzooo = false;
    bool WolfSoundd = false;
    bool TigerSoundd = false;
    bool BanderSoundd = false;
    bool HalicopterS = false;
    bool pikpersnL = false;
    bool DriverBhai = false;
    bool HirnwlkL = false;
    bool Terminall = false;

    TextLabel* MissionScore = nullptr;

    // Unlock index of a final drop-off that unlocks nothing.
    static constexpr std::int32_t kNoUnlock = -1;
    // Lev1PlayerPos entries the stops use (0 to 13).
    static constexpr std::size_t kPlacementPoints = 14;

    static void describe(Describe<CarPlayer>& d);

    void onStart() override;
    void onUpdate() override;  // the tunnel step
    void onTriggerEnter(SceneObject& volume) override;
    void onTriggerExit(SceneObject& volume) override;

    bool inTunnel() const { return isInTunnel; }

    // Pick-ups and drop-offs.
    TimedSequence PickL1();
    TimedSequence Pick2L1();
    TimedSequence DropL1();
    TimedSequence PickL2();
    TimedSequence Pick2L2();
    TimedSequence DropL2P1();
    TimedSequence DropL2();
    TimedSequence PickL3();
    TimedSequence PickL4();
    TimedSequence DropL4();
    TimedSequence PickL5();
    TimedSequence Pick2L5();
    TimedSequence DropL5();

    // Completion and failure.
    TimedSequence LevelComplete(std::int32_t unlockIndex);
    TimedSequence LevFail();

    // Cutscenes and voices.
    TimedSequence CutSene();
    TimedSequence CutSenel5();
    TimedSequence shaka();
    TimedSequence WolfS();
    TimedSequence Samons();
    TimedSequence Samonsl5();

    // Rows of the stop sequences that share their steps (defined with them).
    struct StandardPickUp;
    struct FinalDropOff;
    struct DoorCycle;
    struct Arrival;

    // The pieces of the level script that the dispatch table and the stop
    // sequences share. A step that needs GameManager::Instance is skipped
    // (with one warning) when there is none; the waits stay.
    GameManager* manager();
    VehicleController* vehicle() const;
    void setTorque(float torque);
    void setTopSpeed(float topSpeed);
    void engineOff();
    void setVanDrag(SceneObject* GameManager::*van, float drag);
    void placeVan(SceneObject* GameManager::*van, std::size_t point);
    void callManager(void (GameManager::*operation)());
    void showFollowCamera(bool on);
    void hidePickCamera(std::size_t entry);
    void stopIndicatorSound();
    void walk(PassengerManager* group);
    void checkpoint(SceneObject& volume);

    // What the shipped content must give the level script: the placement
    // points, checkpoints with two children, stop volumes under their markers.
    void checkContent(ContentReport& report) const;

private:
    TimedSequence standardPickUp(const StandardPickUp* stop);
    TimedSequence shortPickUp(std::size_t point, PassengerManager* CarPlayer::*group, bool retune);
    TimedSequence finalDropOff(const FinalDropOff* stop);
    // The steps every stop at the van's door shares, awaited by the stops.
    TimedSequence doorCycle(DoorCycle cycle);
    // The cover over the van's arrival at a stop, awaited by the stops.
    TimedSequence arrive(Arrival arrival);
    // The van's rain or snow effects in the weather of the moment: shown, or
    // hidden where they are active.
    void weatherEffects(bool on);

    bool isInTunnel = false;
    bool levelCompleted_ = false;  // the award is paid once per scene load
    Warnings warnings_;
};

}  // namespace vanride
