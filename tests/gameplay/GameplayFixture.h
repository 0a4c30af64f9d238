/*
 * Builds a gameplay scene in code and wires a GameManager to it, so that tests can press its
 * buttons as plain calls and watch the result on the game clock. SetUp resets the global state and
 * registers loaders that count scene loads; build() makes the objects and fills the manager's
 * fields; start() adds the first frame and notes its time in t0. Stored choices have to be written
 * before start(), because the first frame arms the level. After that the tests move the world's
 * clock on and look objects up by name, check the recorded ad requests, or compare positions and
 * turns through the helpers.
 */
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "gameplay/GameManager.h"
#include "menu/MainMenu.h"
#include "platform/Animator.h"
#include "platform/AudioListener.h"
#include "platform/AudioSource.h"
#include "platform/Camera.h"
#include "platform/Device.h"
#include "platform/RigidBody.h"
#include "platform/TextLabel.h"
#include "platform/VehicleCamera.h"
#include "platform/VehicleController.h"
#include "platform/VehicleRegistry.h"
#include "platform/VehicleSettings.h"
#include "support/TestWorld.h"
#include "support/ShippedContent.h"

namespace vanride::test {

// The follow camera's far clip as the designer saved it.
inline constexpr float kDesignerFarClip = 600;

// A gameplay scene built in code, saved the way the designer saves it: five
// level roots and four van rigs inactive, the cutscenes, controls and black
// panel shown, the follow camera, skip buttons, parking points, start button
// and fade panel hidden. The scene table loads "MainMenu" (1) and "GamePlay"
// (2) as empty scenes that count their loads.
class GameplayTest : public ::testing::Test {
protected:
    static constexpr int kVanBodies = 3;
    // Also the length of the string that pattern() gives for a rig's drivers: with 3, only the
    // last one shown reads "001".
    static constexpr int kDrivers = 3;
    static constexpr int kPaintButtons = 2;
    // expectDue allows this much lateness, so it must not be shorter than the step of one world
    // frame.
    static constexpr double kFrame = 1.0 / 60.0;

    TestWorld w;
    // Null until build() has run. The objects are made by the world's scene and the fixture
    // deletes none of them.
    GameManager* gm = nullptr;
    // Stays null when the options leave the registry out.
    VehicleRegistry* registry = nullptr;
    VehicleCamera* followCamera = nullptr;
    Camera* lens = nullptr;
    // The per-rig arrays share one index counted from 0, so entry 0 belongs to Player1 and entry 3
    // to Player4.
    std::array<SceneObject*, 4> rigs{};
    std::array<VehicleController*, 4> vans{};
    std::array<RigidBody*, 4> rigBodies{};
    // build() appends to these lists, as it does to wipers and tracks, so it may run only once per
    // test; a second run would leave six drivers per rig instead of three.
    std::array<std::vector<SceneObject*>, 4> vanBodies, drivers, paintButtons;
    std::array<SceneObject*, 5> levelRoots{}, startPoints{};
    std::array<Animator*, 5> doors{};
    std::array<SceneObject*, 4> pickCameras{};
    std::vector<Animator*> wipers;
    std::vector<const AudioClip*> tracks;
    AudioSource* indicator = nullptr;
    VehicleSettings settings;  // the test's own, so no run leaks into the next
    // Raised by the loaders below, so a test can tell one load from two even when the scene name
    // is the same.
    int menuLoads = 0;
    int gameplayLoads = 0;
    double t0 = 0;  // game time of the first frame, when the level is armed

    void SetUp() override {
        // The menu's choices outlive every scene and test.
        test::resetGameGlobals();
        // The volume is static and a pause sets it to 0, so without this a test could start muted
        // by an earlier one.
        AudioListener::setVolume(1);
        // The loader adds no objects, so after a load the names of the old scene can no longer be
        // looked up with shown().
        w.addScene(1, "MainMenu", [this](Scene&) {
            ++menuLoads;
            return true;
        });
        w.addScene(2, "GamePlay", [this](Scene&) {
            ++gameplayLoads;
            return true;
        });
    }

    void TearDown() override {
        test::resetGameGlobals();
        // Device is a single shared object, so a screen flag set during the test would outlast the
        // fixture.
        Device::instance().setScreenNeverSleep(false);
        AudioListener::setVolume(1);
    }

    // Name just the setting that differs, as in {.musicClips = 0}; the other keeps its default.
    struct Options {
        std::size_t musicClips = 3;
        bool withRegistry = true;
    };

    // Builds the scene and its manager for `levelNo`; the first frame (which
    // arms the level) is left to the caller.
    GameManager& build(int levelNo, Options options) {
        // Set before the manager is added, so the level is already chosen whenever the manager
        // reads it.
        MainMenu::levelNo = levelNo;
        Scene& scene = w.scene();

        // Start points under a moved and turned parent, so world and local differ.
        SceneObject& starts = w.object("StartPoints");
        starts.setPosition({100, 0, 50});
        starts.setRotation(Quat::euler(0, 90, 0));
        for (int i = 0; i < 5; ++i) {
            std::string label = "L" + std::to_string(i + 1);
            levelRoots[i] = &w.object("Level" + label, nullptr, false);
            startPoints[i] = &w.object("Start" + label, &starts);
            // Each start point has its own place and turn: the first is 10 along x and turned by
            // 15 degrees, the fifth 50 and 75. A van put at the wrong one therefore differs in
            // both.
            startPoints[i]->setLocalPosition({10.0f * static_cast<float>(i + 1), 1, -2});
            startPoints[i]->setLocalRotation(Quat::euler(0, 15.0f * static_cast<float>(i + 1), 5));
        }

        for (int r = 0; r < 4; ++r) {
            SceneObject& rig = w.object("Player" + std::to_string(r + 1), nullptr, false);
            rigs[r] = &rig;
            rigBodies[r] = &rig.add<RigidBody>();
            // The drag for driving; the pause tests expect 6 in its place and the resume tests
            // expect this figure again.
            rigBodies[r]->drag = 0.05f;
            vans[r] = &rig.add<VehicleController>();
            for (int i = 0; i < kVanBodies; ++i) vanBodies[r].push_back(&w.object("Van" + std::to_string(i), &rig));
            // Bodies and drivers start shown, so a rig's drivers read "111" until a hand-over
            // picks one of them.
            for (int i = 0; i < kDrivers; ++i) drivers[r].push_back(&w.object("Driver" + std::to_string(i), &rig));
            for (int i = 0; i < kPaintButtons; ++i)
                paintButtons[r].push_back(&w.object("Paint" + std::to_string(i), &rig, false));
            SceneObject& pick = w.object("PickCamera" + std::to_string(r + 1), nullptr, false);
            pick.add<Animator>();
            pickCameras[r] = &pick;
        }

        SceneObject& follow = w.object("FollowCamera", nullptr, false);
        followCamera = &follow.add<VehicleCamera>();
        // The lens sits on a child of the follow camera's object, not on the object that carries
        // VehicleCamera.
        lens = &w.object("Lens", &follow).add<Camera>();
        lens->farClip = kDesignerFarClip;

        // The registry refers to the follow camera, so that has to exist first.
        if (options.withRegistry) {
            registry = &w.object("Vehicles").add<VehicleRegistry>();
            registry->activeCamera = followCamera;
        }

        for (int i = 0; i < 5; ++i) doors[i] = &w.object("Door" + std::to_string(i)).add<Animator>();
        for (int i = 0; i < 2; ++i) wipers.push_back(&w.object("Wiper" + std::to_string(i)).add<Animator>());
        // The address of the scene's own clip is kept, so the music tests compare clips by
        // identity and not by name.
        for (std::size_t i = 0; i < options.musicClips; ++i)
            tracks.push_back(&scene.addClip({"Track" + std::to_string(i), "", 90}));
        indicator = &w.object("IndicatorSound").add<AudioSource>();
        auto& menuMusic = w.object("MenuMusic").add<AudioSource>();
        auto& score = w.object("MissionScore").add<TextLabel>();
        SceneObject& lGate = w.object("LGate");
        SceneObject& rGate = w.object("RGate");
        // The gates' animators start switched off, unlike the doors' and wipers', so a test can
        // see when one is enabled.
        for (SceneObject* gate : {&lGate, &rGate}) gate->add<Animator>().setEnabled(false);

        SceneObject& owner = w.object("GameManager");
        GameManager& m = owner.add<GameManager>();
        gm = &m;
        // Each row fills one field through its member pointer and gives the new object the field's
        // name, which is what makes shown("Controls") work. Fields that need a component or a list
        // are set one by one below.
        for (const auto& [name, field, active] : savedObjects()) m.*field = &w.object(name, nullptr, active);
        m.LGate = &lGate;
        m.RGate = &rGate;
        m.Player1 = rigs[0];
        m.Player2 = rigs[1];
        m.Player3 = rigs[2];
        m.Player4 = rigs[3];
        m.FollowCamera = &follow;
        m.MainMenuMusic = &menuMusic;
        m.indicatorSound = indicator;
        // The braces hold an iterator pair, so this copies the whole range in rig order rather
        // than making a list of two.
        m.Players = {vans.begin(), vans.end()};
        m.Selected_PassengerPlayer1 = vanBodies[0];
        m.Selected_PassengerPlayer2 = vanBodies[1];
        m.Selected_PassengerPlayer3 = vanBodies[2];
        m.Selected_PassengerPlayer4 = vanBodies[3];
        m.Selected_DriverPlayer1 = drivers[0];
        m.Selected_DriverPlayer2 = drivers[1];
        m.Selected_DriverPlayer3 = drivers[2];
        m.Selected_DriverPlayer4 = drivers[3];
        m.Player1_MatBtn = paintButtons[0];
        m.Player2_MatBtn = paintButtons[1];
        m.Player3_MatBtn = paintButtons[2];
        m.Player4_MatBtn = paintButtons[3];
        m.Wiper_Bus = wipers;
        m.CameraPlayer = followCamera;
        m.Levels = {levelRoots.begin(), levelRoots.end()};
        // Takes the start points of all five levels, in level order, and not only those of the
        // first.
        m.Lev1PlayerPos = {startPoints.begin(), startPoints.end()};
        m.PickCamera = {pickCameras.begin(), pickCameras.end()};
        m.BusGates = {doors.begin(), doors.end()};
        m.MissionScore = &score;
        // The manager gets a pointer to the fixture's member, so a test can change or read the
        // settings through `settings`.
        m.vehicleSettings = &settings;
        m.Bg_Music = tracks;
        return m;
    }
    // An overload stands in for a default argument because compilers commonly reject Options{} as
    // a default while the enclosing class is still being defined.
    GameManager& build(int levelNo) { return build(levelNo, Options{}); }

    // Builds and runs the first frame, which arms the level.
    void start(int levelNo, Options options) {
        build(levelNo, options);
        w.frame();
        // Read after the frame, so times counted from t0 start at the moment the level was armed.
        t0 = w.time();
    }
    void start(int levelNo) { start(levelNo, Options{}); }

    // The cast lets const helpers such as shown() reach scene(). The search covers the current
    // scene and gives null for an unknown name.
    SceneObject* find(const std::string& name) const { return const_cast<TestWorld&>(w).scene().find(name); }
    bool shown(const std::string& name) const {
        SceneObject* o = find(name);
        // A missing object fails the test and prints the name. Without this a misspelt name would
        // return false and quietly satisfy an EXPECT_FALSE.
        EXPECT_NE(o, nullptr) << name;
        // Reads the object's own flag, so a child of a hidden parent can still count as shown.
        return o && o->activeSelf();
    }
    std::string sceneName() { return w.scene().name(); }

    // Game times of the ad requests of one kind.
    std::vector<double> adTimes(AdOp op) {
        // Times come out in call order, so entry 0 is the earliest request of that kind.
        std::vector<double> out;
        for (const auto& c : w.ads().calls())
            if (c.op == op) out.push_back(c.time);
        return out;
    }
    // A wait of `after` seconds from `from` resumes on the first frame at or past it.
    static void expectDue(double actual, double due) {
        // For a due time of 2 seconds the accepted range runs from 2 to about 2.0167, one frame
        // later; the 1e-6 absorbs rounding in the summed frame times.
        EXPECT_GE(actual, due - 1e-6);
        EXPECT_LT(actual, due + kFrame + 1e-6);
    }
    static void expectNear(Vec3 a, Vec3 b) {
        EXPECT_NEAR(a.x, b.x, 1e-4);
        EXPECT_NEAR(a.y, b.y, 1e-4);
        EXPECT_NEAR(a.z, b.z, 1e-4);
    }
    static void expectNear(Quat a, Quat b) {
        // q and -q are the same turn.
        float d = std::abs(a.w * b.w + a.x * b.x + a.y * b.y + a.z * b.z);
        // For unit quaternions this product is the cosine of half the angle between the turns. A
        // shortfall of 1e-4 corresponds to about 1.6 degrees, so smaller differences pass.
        EXPECT_NEAR(d, 1.0f, 1e-4);
    }
    // Which elements are active, as a string of 0 and 1 ("010").
    static std::string pattern(const std::vector<SceneObject*>& objects) {
        std::string s;
        // Character i stands for element i and reads its own flag, whatever its parent's state.
        for (auto* o : objects) s += o->activeSelf() ? '1' : '0';
        return s;
    }

private:
    struct Saved {
        const char* name;  // the saved object is named as the field
        // A pointer to member, so one loop in build() can fill fields of the same type by table.
        SceneObject* GameManager::*field;
        bool active;
    };
    // One macro supplies both the name and the field of a row, so the two cannot drift apart; the
    // bool is the state before the first frame.
    static std::vector<Saved> savedObjects() {
        using G = GameManager;
        return {
            {VANRIDE_NAMED(G, MusicOnBtnL2), false},   {VANRIDE_NAMED(G, MusicOnBtn), true},
            {VANRIDE_NAMED(G, ParkingpointL5), false}, {VANRIDE_NAMED(G, TimelineL5P1), true},
            {VANRIDE_NAMED(G, SkipBtnL5), false},         {VANRIDE_NAMED(G, PasuedPanel), false},
            {VANRIDE_NAMED(G, Controls), true},            {VANRIDE_NAMED(G, ParkingpointL4), false},
            {VANRIDE_NAMED(G, TimelineL4P1), true},    {VANRIDE_NAMED(G, SkipBtnL4), false},
            {VANRIDE_NAMED(G, TimelineL3P1), true},    {VANRIDE_NAMED(G, SkipBtnL2), false},
            {VANRIDE_NAMED(G, SkipBtnL1), false},         {VANRIDE_NAMED(G, BlackPanel), true},
            {VANRIDE_NAMED(G, CompletePanel), false}, {VANRIDE_NAMED(G, ParkingpointL2), false},
            {VANRIDE_NAMED(G, TimelineL2P1), true},    {VANRIDE_NAMED(G, ParkingpointL1), false},
            {VANRIDE_NAMED(G, TimelineL1P1), true},    {VANRIDE_NAMED(G, BlackPanel20s), false},
            {VANRIDE_NAMED(G, BR_ind4), false},             {VANRIDE_NAMED(G, BL_ind4), false},
            {VANRIDE_NAMED(G, BR_ind3), false},             {VANRIDE_NAMED(G, BL_ind3), false},
            {VANRIDE_NAMED(G, LoadingPanel), false},   {VANRIDE_NAMED(G, Startenginbtn), false},
            {VANRIDE_NAMED(G, LIndBtnOn), true},          {VANRIDE_NAMED(G, LIndBtnOff), false},
            {VANRIDE_NAMED(G, RIndBtnOn), true},          {VANRIDE_NAMED(G, RIndBtnOff), false},
            {VANRIDE_NAMED(G, DoubleIndOnBtn), true}, {VANRIDE_NAMED(G, DoubleIndOffBtn), false},
            {VANRIDE_NAMED(G, BL_ind), false},               {VANRIDE_NAMED(G, BR_ind), false},
            {VANRIDE_NAMED(G, BL_ind2), false},             {VANRIDE_NAMED(G, BR_ind2), false},
            {VANRIDE_NAMED(G, AD_Pannel), false},         {VANRIDE_NAMED(G, Instruction_Bg), true},
        };
    }
};

}  // namespace vanride::test
