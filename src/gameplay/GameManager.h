#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "platform/Animator.h"
#include "platform/AudioClip.h"
#include "platform/AudioSource.h"
#include "platform/Behaviour.h"
#include "platform/Describe.h"
#include "platform/SceneObject.h"
#include "platform/TextLabel.h"
#include "platform/TimedSequence.h"
#include "platform/VehicleCamera.h"
#include "platform/VehicleController.h"
#include "platform/VehicleSettings.h"

namespace vanride {

// The controller of the "GamePlay" scene. It arms the level that
// MainMenu::levelNo names, runs its intro, the pause, restart, home and
// next-level controls, the background music and the van's cabin controls.
// The level scripts reach it through Instance.
//
// Level contents L1 to L5 are not the places of the level list: place 0 plays
// L2, 1 plays L3, 2 plays L1, 3 plays L4 and 4 plays L5. Names that carry a
// content number (Level1, SkipBtnL1, TimelineL1P1) follow the content.
class GameManager : public Behaviour {
public:
    // The manager of the loaded gameplay scene; null while there is none.
    static inline GameManager* Instance = nullptr;

    // Designer fields, in declaration order.
    SceneObject* MusicOnBtnL2 = nullptr;
    SceneObject* MusicOnBtn = nullptr;
    SceneObject* ParkingpointL5 = nullptr;
    SceneObject* TimelineL5P1 = nullptr;
    SceneObject* SkipBtnL5 = nullptr;
    SceneObject* PasuedPanel = nullptr;
    SceneObject* Controls = nullptr;
    SceneObject* ParkingpointL4 = nullptr;
    SceneObject* TimelineL4P1 = nullptr;
    SceneObject* SkipBtnL4 = nullptr;
    SceneObject* TimelineL3P1 = nullptr;
    SceneObject* SkipBtnL2 = nullptr;
    SceneObject* SkipBtnL1 = nullptr;
    SceneObject* BlackPanel = nullptr;
    SceneObject* CompletePanel = nullptr;
    SceneObject* ParkingpointL2 = nullptr;
    SceneObject* TimelineL2P1 = nullptr;
    SceneObject* ParkingpointL1 = nullptr;
    SceneObject* TimelineL1P1 = nullptr;
    SceneObject* BlackPanel20s = nullptr;
    SceneObject* BR_ind4 = nullptr;
    SceneObject* BL_ind4 = nullptr;
    SceneObject* BR_ind3 = nullptr;
    SceneObject* BL_ind3 = nullptr;
    SceneObject* Player4 = nullptr;
    SceneObject* Player3 = nullptr;
    SceneObject* LoadingPanel = nullptr;
    SceneObject* RGate = nullptr;
    SceneObject* LGate = nullptr;
    SceneObject* Startenginbtn = nullptr;
    SceneObject* Player2 = nullptr;
    SceneObject* Player1 = nullptr;
    SceneObject* FollowCamera = nullptr;
    SceneObject* LIndBtnOn = nullptr;
    SceneObject* LIndBtnOff = nullptr;
    SceneObject* RIndBtnOn = nullptr;
    SceneObject* RIndBtnOff = nullptr;
    SceneObject* DoubleIndOnBtn = nullptr;
    SceneObject* DoubleIndOffBtn = nullptr;
    SceneObject* BL_ind = nullptr;
    SceneObject* BR_ind = nullptr;
    SceneObject* BL_ind2 = nullptr;
    SceneObject* BR_ind2 = nullptr;
    AudioSource* MainMenuMusic = nullptr;
    AudioSource* indicatorSound = nullptr;
    std::vector<SceneObject*> PassengersSittinginBus;
    std::vector<SceneObject*> Bus2;
    std::vector<SceneObject*> Bus3;
    std::vector<SceneObject*> Bus4;
    std::vector<SceneObject*> Bus5;
    std::vector<VehicleController*> Players;
    std::vector<SceneObject*> Selected_PassengerPlayer1;
    std::vector<SceneObject*> Selected_PassengerPlayer2;
    std::vector<SceneObject*> Selected_PassengerPlayer3;
    std::vector<SceneObject*> Selected_PassengerPlayer4;
    std::vector<SceneObject*> Selected_DriverPlayer1;
    std::vector<SceneObject*> Selected_DriverPlayer2;
    std::vector<SceneObject*> Selected_DriverPlayer3;
    std::vector<SceneObject*> Selected_DriverPlayer4;
    std::vector<SceneObject*> Player1_MatBtn;
    std::vector<SceneObject*> Player2_MatBtn;
    std::vector<SceneObject*> Player3_MatBtn;
    std::vector<SceneObject*> Player4_MatBtn;
    std::vector<Animator*> Wiper_Bus;
    VehicleCamera* CameraPlayer = nullptr;
    std::vector<SceneObject*> Levels;
    std::vector<SceneObject*> Lev1PlayerPos;
    std::vector<SceneObject*> PickCamera;
    std::vector<Animator*> BusGates;
    TextLabel* MissionScore = nullptr;
    VehicleSettings* vehicleSettings = nullptr;
    SceneObject* AD_Pannel = nullptr;
    SceneObject* Instruction_Bg = nullptr;
    std::vector<const AudioClip*> Bg_Music;

    // Set by the code.
    AudioSource* bgMusicSource = nullptr;  // created in onCreate
    std::int32_t lastIndex = -1;           // the last music track played

    static void describe(Describe<GameManager>& d);

    void onCreate() override;
    void onStart() override;
    void onUpdate() override;
    void onDestroy() override;

    // The indicator lamps blink at this pace: lit for half a period, dark for
    // the other half, a tick of indicatorSound each time they light.
    static constexpr double kBlinkPeriod = 2.0 / 3.0;  // 1.5 blinks a second

    // Level bootstrap.
    void VanPlayer1();
    void VanPlayer2();
    void VanPlayer3();
    void VanPlayer4();
    void ActivateSelectedPassenger(const std::vector<SceneObject*>& passengerArray);

    // Level intros and their skips.
    TimedSequence Level1();
    TimedSequence Level2();
    TimedSequence Level3();
    TimedSequence Level4();
    TimedSequence Level5();
    void skipL1();
    void skipL2();
    void skipL4();
    void skipL5();
    TimedSequence skipLodL1();
    TimedSequence skipLodL2();
    TimedSequence skipLodL4();
    TimedSequence skipLodL5();

    // In-level menu controls and the background music.
    void Pause();
    TimedSequence pausee();
    void Resume();
    void Restart();
    TimedSequence reloading();
    void HomeBtn();
    TimedSequence Load();
    void NextLev();
    TimedSequence NLev();
    TimedSequence HLev();
    void OnClick_UnlockAndPlayNextLevel();
    // The name is taken by value: the sequence outlives the caller's string.
    TimedSequence LoadSceneWithDelay(std::string sceneName);
    void PlayRandomMusic();
    void PauseMusic();

    // Cabin controls.
    void LeftIndBtnOn();
    void LeftIndBtnOff();
    void RightIndBtnOn();
    void RightIndBtnOff();
    void DoubleIndBtnOn();
    void DoubleIndBtnOff();
    void WIperOn();
    void WIperOff();
    void SteerControlChange();
    void P1Dopen();
    void DoorOpen();
    void DoorClose();
    void PickCameraActive();
    void PickCameraBack();
    void RigibodyNone();
    void RigibodyInterpolate();
    void ActivateSelectedDriver(const std::vector<SceneObject*>& driverArray);
    void ChangeCamera(const std::vector<SceneObject*>& driverArray, bool state);

    // The end of content L3, called by its van's level script at the drop-off.
    void Level3End();
    TimedSequence DropL3();

private:
    using Intro = TimedSequence (GameManager::*)();
    using RigOperation = void (GameManager::*)();

    struct LevelEntry {
        std::size_t content;  // index into Levels and Lev1PlayerPos
        RigOperation rig;
        bool rigFirst;
        SceneObject* GameManager::*van;
        std::vector<SceneObject*> GameManager::*bodies;
        bool musicButtonL2;
        Intro intro;
    };
    static const LevelEntry kLevelTable[];
    void armLevel(const LevelEntry& level);
    void useRig(std::size_t index, float distance, float height);
    void skip(SceneObject* skipButton, Intro handOver);
    TimedSequence handOverAfterSkip(SceneObject* GameManager::*timeline, std::vector<SceneObject*> GameManager::*drivers,
                                    SceneObject* GameManager::*parking);
    void setPlayerDrag(float drag);
    // Whether the active follow camera shows rig k (1 to 4).
    bool rigActive(std::size_t k) const;
    void setDoors(bool open);
    // Marks lamps as lit (blinking) or dark; a change starts a blink at once.
    void setLamps(bool on, std::initializer_list<SceneObject*> lamps);
    void showBlink(bool lit, bool tick);
    void startIndicatorSound();
    void stopIndicatorSound();
    // Runs when a rewarded advert of OnClick_UnlockAndPlayNextLevel has been
    // watched, at the end of some later frame.
    static void nextLevelRewarded(std::int32_t next, std::uint64_t askedBy);

    // Tells this manager apart from the next gameplay scene's, which may sit
    // at the same address once this one is gone.
    static inline std::uint64_t serials_ = 0;
    std::uint64_t serial_ = 0;
    bool level3Ended_ = false;  // the level-3 end runs once per scene load
    std::vector<SceneObject*> litLamps_;  // the lamps that blink
    bool ticking_ = false;                // a tick sounds at each blink
    double blinkSince_ = 0;               // game time the blink started
    bool blinkLit_ = false;               // the lamps are lit in this half
};

}  // namespace vanride
