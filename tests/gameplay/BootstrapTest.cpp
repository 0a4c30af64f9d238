/*
 * Checks what the gameplay scene has set up once its first frame has run, and what is registered
 * for the scene loader to bind. The parameterised suites write preferences or device memory first,
 * then build the scene for a level number and compare rigs, bodies, camera, buttons and log with a
 * table row. That order matters, because the tests expect the values to be picked up during the
 * start. Later tests follow the static manager pointer across scene changes, and read class
 * registrations through a catalog that merely stores them.
 */
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "GameplayFixture.h"
#include "core/PrefsKeys.h"
#include "support/ScriptedAdService.h"
#include "gameplay/GameplayClasses.h"
#include "menu/MenuClasses.h"

namespace vanride::test {
namespace {

// --- Arming the level of the list ------------------------------------------

struct ArmRow {
    // Number handed to build(). It is not an index into roots or rigs: 0 arms content 1 with rig
    // 1, while 2 arms content 0 with rig 0.
    int levelNo;
    int content;  // 0 = L1 ... 4 = L5: the level root and start point
    int rig;      // 0 = Player1 ... 3 = Player4
    // Expected follow camera framing. It goes with the rig rather than the level: both rows with
    // rig 1 use 9.5 and 2.5, and rigs 0 and 3 share 10.8 and 3.
    float distance;
    float height;
    // Exactly one of the two music buttons is visible after arming; true picks MusicOnBtnL2, as
    // for level numbers 1 and 4.
    bool musicButtonL2;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of ArmRow.
// Without it a failing row would be printed as raw bytes.
void PrintTo(const ArmRow& r, std::ostream* os) { *os << "levelNo " << r.levelNo; }

class ArmingTest : public GameplayTest, public ::testing::WithParamInterface<ArmRow> {};

// Splits the start in two, build() and then one frame, so that it can show the arming happens in
// the frame and not during creation.
TEST_P(ArmingTest, ArmsTheRootRigStartPointBodiesAndIntroOfItsRow) {
    const ArmRow row = GetParam();
    // Index 1 differs from the result for an absent key, so the body pattern below proves that the
    // stored choice was read.
    w.prefs().setInt(keys::SelectedCharacter, 1);
    build(row.levelNo);

    // Nothing is armed before the first frame.
    EXPECT_FALSE(rigs[row.rig]->activeSelf());
    w.frame();

    // All roots and rigs are compared, not just the expected one, so a second one left active
    // fails too.
    for (int i = 0; i < 5; ++i) EXPECT_EQ(levelRoots[i]->activeSelf(), i == row.content) << "root " << i;
    for (int r = 0; r < 4; ++r) EXPECT_EQ(rigs[r]->activeSelf(), r == row.rig) << "rig " << r;
    expectNear(rigs[row.rig]->position(), startPoints[row.content]->position());
    expectNear(rigs[row.rig]->rotation(), startPoints[row.content]->rotation());

    // The checks after this dereference the registry, so a missing one has to end the test here.
    ASSERT_NE(registry, nullptr);
    EXPECT_EQ(registry->activePlayerVehicle, vans[row.rig]);
    EXPECT_EQ(followCamera->target, vans[row.rig]);
    EXPECT_FLOAT_EQ(followCamera->distance, row.distance);
    EXPECT_FLOAT_EQ(followCamera->height, row.height);

    // The pattern has one digit per body, 1 for a visible one. Stored index 1 therefore gives
    // "010".
    EXPECT_EQ(pattern(vanBodies[row.rig]), "010");
    EXPECT_EQ(shown("MusicOnBtn"), !row.musicButtonL2);
    EXPECT_EQ(shown("MusicOnBtnL2"), row.musicButtonL2);
    EXPECT_EQ(w.log().matching(std::to_string(row.levelNo)).size(), 1u);

    // The intro of the row's content is what runs: at its end only that
    // content's cutscene has gone.
    EXPECT_EQ(gm->runningSequenceCount(), 1u);
    // Nobody presses a skip button, so the simulated time must outlast the whole intro in each
    // row.
    w.runFor(40);
    // Timeline names count from 1 while content counts from 0: content 1 must have hidden
    // TimelineL2P1 and left the other four visible.
    for (int i = 0; i < 5; ++i) {
        std::string timeline = "TimelineL" + std::to_string(i + 1) + "P1";
        EXPECT_EQ(shown(timeline), i != row.content) << timeline;
    }
    // These two appear through the intro; the out-of-list test below waits equally long without
    // one and finds both hidden.
    EXPECT_TRUE(shown("Startenginbtn"));
    EXPECT_TRUE(shown("FollowCamera"));
}

// Five levels share four rigs: the last row pairs content 4 with rig 1 again, so a rig index
// derived from the content would fail there.
INSTANTIATE_TEST_SUITE_P(LevelList, ArmingTest,
                         ::testing::Values(ArmRow{0, 1, 1, 9.5f, 2.5f, false}, ArmRow{1, 2, 2, 8.9f, 2.5f, true},
                                           ArmRow{2, 0, 0, 10.8f, 3, false}, ArmRow{3, 3, 3, 10.8f, 3, false},
                                           ArmRow{4, 4, 1, 9.5f, 2.5f, true}));

class OutOfListTest : public GameplayTest, public ::testing::WithParamInterface<int> {};

// A number without a level must leave the scene as built, yet not cut the start short: the banner
// is still requested and the number is logged.
TEST_P(OutOfListTest, ArmsNothingAndOnlyLogsTheValue) {
    const int levelNo = GetParam();
    start(levelNo);
    for (int i = 0; i < 5; ++i) EXPECT_FALSE(levelRoots[i]->activeSelf());
    for (int r = 0; r < 4; ++r) {
        EXPECT_FALSE(rigs[r]->activeSelf());
        // All three bodies stay visible because the body choice is applied just to a rig that gets
        // armed.
        EXPECT_EQ(pattern(vanBodies[r]), "111");
    }
    EXPECT_EQ(registry->activePlayerVehicle, nullptr);
    EXPECT_EQ(followCamera->target, nullptr);
    EXPECT_TRUE(shown("MusicOnBtn"));
    EXPECT_FALSE(shown("MusicOnBtnL2"));
    EXPECT_EQ(gm->runningSequenceCount(), 0u);
    EXPECT_TRUE(w.log().contains(std::to_string(levelNo)));
    // The rest of the start still happens.
    EXPECT_EQ(w.ads().bannerSlots(), std::vector<int>{0});
    // Waiting as long as the arming test does rules out an intro that starts late or was not
    // counted as running.
    w.runFor(40);
    EXPECT_FALSE(shown("FollowCamera"));
    EXPECT_FALSE(shown("Startenginbtn"));
}

// The first value past the end of the five-level list, and one below its beginning.
INSTANTIATE_TEST_SUITE_P(Values, OutOfListTest, ::testing::Values(5, -1));

// --- Van body choice ---------------------------------------------------------

struct BodyRow {
    // Stored body index. A negative value is never written, so the test sees the behaviour of a
    // missing key.
    int stored;  // -1: key absent
    const char* shownBodies;
};

class VanBodyTest : public GameplayTest, public ::testing::WithParamInterface<BodyRow> {};

// Level number 3 arms rig index 3, so that van's bodies change while those of rig 0 must not.
TEST_P(VanBodyTest, ShowsOnlyTheChosenBody) {
    if (GetParam().stored >= 0) w.prefs().setInt(keys::SelectedCharacter, GetParam().stored);
    start(3);
    EXPECT_EQ(pattern(vanBodies[3]), GetParam().shownBodies);
    // The other rigs keep what the designer saved.
    EXPECT_EQ(pattern(vanBodies[0]), "111");
}

// A missing key acts like index 0 and gives "100". Index 3 is one past the last body, so none
// matches and all are hidden: "000".
INSTANTIATE_TEST_SUITE_P(Stored, VanBodyTest,
                         ::testing::Values(BodyRow{-1, "100"}, BodyRow{2, "001"}, BodyRow{3, "000"}));

// --- Device and adverts at start --------------------------------------------

struct MemoryRow {
    int memoryMB;
    float farClip;
};

class WeakDeviceTest : public GameplayTest, public ::testing::WithParamInterface<MemoryRow> {};

TEST_P(WeakDeviceTest, ShortensTheFollowCameraFarClipAtOrBelow4000MB) {
    // The memory size has to be in place before the start, which is when the far clip is chosen.
    Device::instance().setSystemMemoryMB(GetParam().memoryMB);
    start(0);
    EXPECT_FLOAT_EQ(lens->farClip, GetParam().farClip);
}

// 4000 and 4001 sit on either side of the limit: the first is shortened to 150, the second keeps
// the designer's value. 1024 shows that the shortened value does not shrink further with less
// memory.
INSTANTIATE_TEST_SUITE_P(Memory, WeakDeviceTest,
                         ::testing::Values(MemoryRow{4000, 150}, MemoryRow{4001, kDesignerFarClip},
                                           MemoryRow{1024, 150}));

TEST_F(GameplayTest, StartShowsTheDrivingBannerAndKeepsTheScreenAwake) {
    build(0);
    // Creating the scene must not call the ad service; both calls belong to the first frame.
    EXPECT_TRUE(w.ads().calls().empty());
    w.frame();
    // The size is asserted because the next lines index into the calls. The order counts as well:
    // hiding all banners after showing one would remove the new banner.
    ASSERT_EQ(w.ads().calls().size(), 2u);
    EXPECT_EQ(w.ads().calls()[0].op, AdOp::HideAllBanners);
    EXPECT_EQ(w.ads().calls()[1].op, AdOp::ShowBanner);
    EXPECT_EQ(w.ads().calls()[1].slot, 0);
    EXPECT_TRUE(Device::instance().screenNeverSleeps());
}

// The service is removed before the start, and the recorder stays empty. Level number 2 maps to
// root 0 and rig 0, which must be armed regardless.
TEST_F(GameplayTest, StartWithoutAdServiceArmsTheLevelAllTheSame) {
    w.withoutAds();
    start(2);
    EXPECT_TRUE(w.ads().calls().empty());
    EXPECT_TRUE(levelRoots[0]->activeSelf());
    EXPECT_TRUE(rigs[0]->activeSelf());
}

// --- Published instance and music player ------------------------------------

TEST_F(GameplayTest, PublishesItselfAndMakesTheMusicPlayerWhenCreated) {
    // Clearing the pointer first shows that build() itself sets it. No frame is run here, so
    // everything below must already happen on creation.
    GameManager::Instance = nullptr;
    build(0);
    EXPECT_EQ(GameManager::Instance, gm);
    ASSERT_NE(gm->bgMusicSource, nullptr);
    // The audio source sits on the manager's own object. It is set to loop but stays silent until
    // something starts it.
    EXPECT_EQ(&gm->bgMusicSource->object(), find("GameManager"));
    EXPECT_TRUE(gm->bgMusicSource->loop);
    EXPECT_FALSE(gm->bgMusicSource->playOnCreate);
    EXPECT_FALSE(gm->bgMusicSource->isPlaying());
    EXPECT_FLOAT_EQ(gm->bgMusicSource->volume, 0.3f);
    EXPECT_EQ(gm->lastIndex, -1);
}

TEST_F(GameplayTest, TheInstanceGoesWithItsScene) {
    start(0);
    gm->HomeBtn();
    // The scene change is delayed, so time has to pass before the scene name is checked. The
    // assertion keeps the pointer check from running in the old scene.
    w.runFor(6.1);
    ASSERT_EQ(sceneName(), "MainMenu");
    EXPECT_EQ(GameManager::Instance, nullptr);
}

// Covers the handover between two managers: the old one going away must not clear the pointer that
// the new one has published.
TEST_F(GameplayTest, TheNextGameplaySceneReplacesTheInstance) {
    GameManager* next = nullptr;
    // This callback builds the replacement scene when it is loaded. It captures next by reference,
    // so next stays null until then and the later null check proves that the load ran it.
    w.addScene(2, "GamePlay", [&](Scene& scene) {
        next = &scene.create("GameManager").add<GameManager>();
        return true;
    });
    start(0);
    gm->Restart();
    w.runFor(6.1);
    ASSERT_EQ(sceneName(), "GamePlay");
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(GameManager::Instance, next);
}

// --- Registration ------------------------------------------------------------

class RecordingCatalog : public Catalog {
public:
    void addClass(ClassSpec spec) override { classes.push_back(std::move(spec)); }
    std::vector<ClassSpec> classes;
};

TEST(GameplayClassesTest, RegistersGameManagerWithItsFieldsInDeclarationOrder) {
    RecordingCatalog catalog;
    addGameplayClasses(catalog);
    // GameManager, then the van paint.
    ASSERT_EQ(catalog.classes.size(), 2u);
    EXPECT_EQ(catalog.classes[1].name, "ApplyPlayerMaterial");
    const ClassSpec& spec = catalog.classes[0];
    EXPECT_EQ(spec.name, "GameManager");

    // Each field is named as its member and binds that member, in
    // declaration order: the names come from the members themselves.
    test::TestWorld world;
    // A live object is needed because each field's accessor is compared by the address it returns
    // for this instance.
    GameManager& gm = world.object("GameManager").add<GameManager>();
    using Bound = std::pair<std::string, const void*>;
    // Turns a member pointer of any type into a name and an untyped address, so fields of
    // different types fit one list. VANRIDE_NAMED supplies both arguments.
    auto at = [&gm]<class M>(const char* name, M GameManager::*member) { return Bound{name, &(gm.*member)}; };
    using G = GameManager;
    // The vectors are compared element by element, so a missing, extra or moved field fails, and
    // so does a name bound to another member. A new field must be inserted here at its declared
    // position.
    const std::vector<Bound> expected = {
        at(VANRIDE_NAMED(G, MusicOnBtnL2)), at(VANRIDE_NAMED(G, MusicOnBtn)), at(VANRIDE_NAMED(G, ParkingpointL5)),
        at(VANRIDE_NAMED(G, TimelineL5P1)), at(VANRIDE_NAMED(G, SkipBtnL5)), at(VANRIDE_NAMED(G, PasuedPanel)),
        at(VANRIDE_NAMED(G, Controls)), at(VANRIDE_NAMED(G, ParkingpointL4)), at(VANRIDE_NAMED(G, TimelineL4P1)),
        at(VANRIDE_NAMED(G, SkipBtnL4)), at(VANRIDE_NAMED(G, TimelineL3P1)), at(VANRIDE_NAMED(G, SkipBtnL2)),
        at(VANRIDE_NAMED(G, SkipBtnL1)), at(VANRIDE_NAMED(G, BlackPanel)), at(VANRIDE_NAMED(G, CompletePanel)),
        at(VANRIDE_NAMED(G, ParkingpointL2)), at(VANRIDE_NAMED(G, TimelineL2P1)),
        at(VANRIDE_NAMED(G, ParkingpointL1)), at(VANRIDE_NAMED(G, TimelineL1P1)),
        at(VANRIDE_NAMED(G, BlackPanel20s)), at(VANRIDE_NAMED(G, BR_ind4)), at(VANRIDE_NAMED(G, BL_ind4)),
        at(VANRIDE_NAMED(G, BR_ind3)), at(VANRIDE_NAMED(G, BL_ind3)), at(VANRIDE_NAMED(G, Player4)),
        at(VANRIDE_NAMED(G, Player3)), at(VANRIDE_NAMED(G, LoadingPanel)), at(VANRIDE_NAMED(G, RGate)),
        at(VANRIDE_NAMED(G, LGate)), at(VANRIDE_NAMED(G, Startenginbtn)), at(VANRIDE_NAMED(G, Player2)),
        at(VANRIDE_NAMED(G, Player1)), at(VANRIDE_NAMED(G, FollowCamera)), at(VANRIDE_NAMED(G, LIndBtnOn)),
        at(VANRIDE_NAMED(G, LIndBtnOff)), at(VANRIDE_NAMED(G, RIndBtnOn)), at(VANRIDE_NAMED(G, RIndBtnOff)),
        at(VANRIDE_NAMED(G, DoubleIndOnBtn)), at(VANRIDE_NAMED(G, DoubleIndOffBtn)), at(VANRIDE_NAMED(G, BL_ind)),
        at(VANRIDE_NAMED(G, BR_ind)), at(VANRIDE_NAMED(G, BL_ind2)), at(VANRIDE_NAMED(G, BR_ind2)),
        at(VANRIDE_NAMED(G, MainMenuMusic)), at(VANRIDE_NAMED(G, indicatorSound)),
        at(VANRIDE_NAMED(G, PassengersSittinginBus)), at(VANRIDE_NAMED(G, Bus2)), at(VANRIDE_NAMED(G, Bus3)),
        at(VANRIDE_NAMED(G, Bus4)), at(VANRIDE_NAMED(G, Bus5)), at(VANRIDE_NAMED(G, Players)),
        at(VANRIDE_NAMED(G, Selected_PassengerPlayer1)), at(VANRIDE_NAMED(G, Selected_PassengerPlayer2)),
        at(VANRIDE_NAMED(G, Selected_PassengerPlayer3)), at(VANRIDE_NAMED(G, Selected_PassengerPlayer4)),
        at(VANRIDE_NAMED(G, Selected_DriverPlayer1)), at(VANRIDE_NAMED(G, Selected_DriverPlayer2)),
        at(VANRIDE_NAMED(G, Selected_DriverPlayer3)), at(VANRIDE_NAMED(G, Selected_DriverPlayer4)),
        at(VANRIDE_NAMED(G, Player1_MatBtn)), at(VANRIDE_NAMED(G, Player2_MatBtn)),
        at(VANRIDE_NAMED(G, Player3_MatBtn)), at(VANRIDE_NAMED(G, Player4_MatBtn)), at(VANRIDE_NAMED(G, Wiper_Bus)),
        at(VANRIDE_NAMED(G, CameraPlayer)), at(VANRIDE_NAMED(G, Levels)), at(VANRIDE_NAMED(G, Lev1PlayerPos)),
        at(VANRIDE_NAMED(G, PickCamera)), at(VANRIDE_NAMED(G, BusGates)), at(VANRIDE_NAMED(G, MissionScore)),
        at(VANRIDE_NAMED(G, vehicleSettings)), at(VANRIDE_NAMED(G, AD_Pannel)), at(VANRIDE_NAMED(G, Instruction_Bg)),
        at(VANRIDE_NAMED(G, Bg_Music))};
    std::vector<Bound> bound;
    for (const auto& f : spec.fields) bound.push_back({f.name, f.member(&gm)});
    EXPECT_EQ(bound, expected);

    auto field = [&](const std::string& name) -> const FieldSpec& {
        return *std::find_if(spec.fields.begin(), spec.fields.end(), [&](const FieldSpec& f) { return f.name == name; });
    };
    EXPECT_EQ(field("Players").kind, FieldKind::Component);
    EXPECT_TRUE(field("Players").array);
    EXPECT_EQ(field("Wiper_Bus").kind, FieldKind::Component);
    EXPECT_EQ(field("indicatorSound").kind, FieldKind::Component);
    EXPECT_EQ(field("Bg_Music").kind, FieldKind::AudioClip);
    EXPECT_EQ(field("vehicleSettings").kind, FieldKind::Global);
    EXPECT_EQ(field("Levels").kind, FieldKind::Object);

    std::vector<std::string> handlers;
    for (const auto& h : spec.handlers) handlers.push_back(h.name);
    for (const char* button :
         {"Pause", "Resume", "Restart", "HomeBtn", "NextLev", "OnClick_UnlockAndPlayNextLevel", "skipL1", "skipL2",
          "skipL4", "skipL5", "LeftIndBtnOn", "LeftIndBtnOff", "RightIndBtnOn", "RightIndBtnOff", "DoubleIndBtnOn",
          "DoubleIndBtnOff", "WIperOn", "WIperOff", "SteerControlChange", "P1Dopen"})
        EXPECT_NE(std::find(handlers.begin(), handlers.end(), button), handlers.end()) << button;
}

// The whole list is compared, so adding or reordering a menu class means updating it.
TEST(MenuClassesTest, RegistersMainMenu) {
    RecordingCatalog catalog;
    addMenuClasses(catalog);
    std::vector<std::string> names;
    for (const auto& c : catalog.classes) names.push_back(c.name);
    EXPECT_EQ(names, (std::vector<std::string>{"MainMenu", "VehicleSelection", "DriverSelection",
                                                   "ProfileSelection", "DailyRewardScript", "WeatherSelectorMainMenu"}));
}

TEST_F(GameplayTest, AHandlerBoundByNameReachesTheManager) {
    RecordingCatalog catalog;
    addGameplayClasses(catalog);
    // A reference into the catalog, which therefore has to outlive the iterator found below.
    const auto& handlers = catalog.classes[0].handlers;
    auto pause = std::find_if(handlers.begin(), handlers.end(), [](const HandlerSpec& h) { return h.name == "Pause"; });
    ASSERT_NE(pause, handlers.end());
    start(0);
    // Invoked with the object and an empty argument list. Muted audio and the visible panel show
    // that the call reached this scene's manager.
    pause->invoke(*gm, {});
    EXPECT_EQ(AudioListener::volume(), 0.0f);
    EXPECT_TRUE(shown("LoadingPanel"));
}

}  // namespace
}  // namespace vanride::test
