// The real "GamePlay" scene file, loaded the way the game loads it, with the
// real GameManager and the buttons as the designer wired them.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/PrefsKeys.h"
#include "engine/content/Content.h"
#include "engine/content/JsonText.h"
#include "gameplay/GameManager.h"
#include "menu/MainMenu.h"
#include "platform/Animator.h"
#include "platform/AudioSource.h"
#include "platform/Button.h"
#include "platform/Camera.h"
#include "platform/MeshRenderer.h"
#include "platform/RigidBody.h"
#include "platform/VehicleCamera.h"
#include "platform/VehicleController.h"
#include "platform/VehicleRegistry.h"
#include "platform/VehicleSettings.h"
#include "support/ShippedContent.h"

namespace vanride {
namespace {

// Plays the shipped gameplay scene through a whole level start and its buttons, and checks what is
// shown, where the van stands and when each step falls due. A test picks a level with play, which
// loads the scene, runs the first frame and sets t0; at then moves the clock to a time after t0,
// and press clicks a button through its wired handlers. Timed steps are checked twice, kEarly
// before and kLate after the due time, so a step that comes too soon fails as well as one that
// comes too late. MainMenu::levelNo and the prefs outlive a scene load, so rows of a table must
// set what they depend on.
constexpr double kEarly = 0.05;  // just before a due time
// At 1/60 s a frame this is three frames, room enough for a step that lands on the frame after its
// due time.
constexpr double kLate = 0.05;   // just after it (a frame is 1/60 s)

// The shipped scenes replace the test world's own scene 2 with the game's.
class GamePlayContentTest : public test::ShippedContentTest {
protected:
    double t0 = 0;  // game time after the first frame, when the level is armed

    // Loads "GamePlay" for the level at `levelNo` and runs the first frame.
    void play(int levelNo) {
        // Set before the load, because the first frame already arms the level it names.
        MainMenu::levelNo = levelNo;
        ASSERT_TRUE(w.engine().scenes().loadNow(kGameplayIndex));
        ASSERT_EQ(w.scene().name(), "GamePlay");
        w.frame();
        t0 = w.time();
    }
    void at(double seconds) { w.runUntil(t0 + seconds); }

    template <class T>
    T* component(const std::string& path) {
        SceneObject* o = find(path);
        T* c = o ? o->get<T>() : nullptr;
        // Only records the failure, since a function that returns a value cannot use ASSERT; the
        // result may be null, and a caller that goes on to use it should assert it first.
        EXPECT_NE(c, nullptr) << path;
        return c;
    }
    // A press of the player on the button at `path`.
    void press(const std::string& path) {
        auto* button = component<Button>(path);
        ASSERT_NE(button, nullptr);
        // Without this check a button with no handler would click without effect, and the failure
        // would show up later as some unrelated wrong state.
        ASSERT_GT(button->clickHandlerCount(), 0u) << path << " is not wired";
        button->click();
    }
    // A missing body gives NAN, which equals no expected drag, so the comparison in the caller
    // fails without a null being dereferenced.
    float rigDrag(int rig) {
        auto* body = component<RigidBody>("Vans/Player" + std::to_string(rig));
        return body ? body->drag : NAN;
    }
};

// Returns the first entry of that name, or null. An entry without a name counts as an empty one.
// The pointer leads into the list, so the parsed document has to outlive it.
const nlohmann::ordered_json* childNamed(const nlohmann::ordered_json& list, const std::string& name) {
    for (const auto& o : list)
        if (o.value("name", "") == name) return &o;
    return nullptr;
}

TEST_F(GamePlayContentTest, TheSceneIsCleanAndBindsEveryManagerField) {
    std::ostringstream report;
    EXPECT_EQ(checkContent(VANRIDE_CONTENT_DIR, classes, report), 0);
    // The whole report is compared, so a single extra message fails the test even if the returned
    // count is 0.
    EXPECT_EQ(report.str(), "content ok: 3 scenes\n");

    std::ifstream in(std::string(VANRIDE_CONTENT_DIR) + "/GamePlay.json");
    std::stringstream text;
    text << in.rdbuf();
    std::vector<std::string> faults;
    auto root = JsonText::parse(text.str(), "GamePlay.json", faults);
    ASSERT_TRUE(root) << (faults.empty() ? "" : faults.front());
    const auto* managers = childNamed((*root)["objects"], "Managers");
    ASSERT_NE(managers, nullptr);
    const auto* owner = childNamed(managers->at("children"), "GameManager");
    ASSERT_NE(owner, nullptr);
    // Stays null unless the object has a GameManager component with a "fields" entry; it points
    // into root, which lives to the end of the test.
    const nlohmann::ordered_json* fields = nullptr;
    for (const auto& c : owner->at("components"))
        if (auto f = c.find("fields"); c.value("type", "") == "GameManager" && f != c.end()) fields = &*f;
    ASSERT_NE(fields, nullptr);

    // Every field the manager declares is set, and none to a hole.
    const ClassSpec* described = classes.find("GameManager");
    ASSERT_NE(described, nullptr);
    // Comparing two sets catches both directions: a declared field the file leaves out, and a name
    // in the file that the class does not declare.
    std::set<std::string> declared, bound;
    for (const auto& f : described->fields) declared.insert(f.name);
    for (auto it = fields->begin(); it != fields->end(); ++it) {
        bound.insert(it.key());
        EXPECT_FALSE(it.value().is_null()) << it.key();
        // For a list, being set is not enough: it must have entries, and none of them may be null.
        if (it.value().is_array()) {
            EXPECT_FALSE(it.value().empty()) << it.key();
            for (const auto& e : it.value()) EXPECT_FALSE(e.is_null()) << it.key();
        }
    }
    EXPECT_EQ(bound, declared);

    // What the code relies on beyond "set": one entry per rig, level and door.
    play(-1);  // no level: the scene stays as saved
    GameManager* gm = GameManager::Instance;
    ASSERT_NE(gm, nullptr);
    EXPECT_EQ(gm, component<GameManager>("Managers/GameManager"));
    EXPECT_EQ(gm->Players.size(), 4u);
    EXPECT_EQ(gm->Levels.size(), 5u);
    EXPECT_EQ(gm->Lev1PlayerPos.size(), 5u);
    EXPECT_EQ(gm->PickCamera.size(), 4u);
    EXPECT_EQ(gm->BusGates.size(), 5u);
    EXPECT_EQ(gm->Bg_Music.size(), 3u);
    // Compares addresses: the manager must hold the one global settings object, the same one the
    // steering button is checked against further down.
    EXPECT_EQ(gm->vehicleSettings, &VehicleSettings::global());
    for (int r = 1; r <= 4; ++r) {
        EXPECT_FLOAT_EQ(rigDrag(r), 0.05f);
        EXPECT_FALSE(shown("Vans/Player" + std::to_string(r)));
    }
    for (int n = 1; n <= 5; ++n) EXPECT_FALSE(shown("Levels/Level" + std::to_string(n)));
    auto* registry = VehicleRegistry::instance();
    ASSERT_NE(registry, nullptr);
    EXPECT_EQ(registry->activeCamera, gm->CameraPlayer);
    EXPECT_EQ(&gm->CameraPlayer->object(), gm->FollowCamera);
    auto* lens = gm->FollowCamera->getInChildren<Camera>();
    ASSERT_NE(lens, nullptr);
    EXPECT_FLOAT_EQ(lens->farClip, 1000);
}

// One row of the level table. The place in the list is not the content number: place 0 plays
// content 2 and place 2 plays content 1. The rig has the content's number except for content 5,
// which is driven with rig 2.
struct ArmRow {
    int levelNo;
    int content;  // Level<content>
    int rig;      // Player<rig>
    bool musicButtonL2;
};

TEST_F(GamePlayContentTest, ArmsTheChosenLevelAndVanAtItsStart) {
    const std::vector<ArmRow> rows = {
        {0, 2, 2, false}, {1, 3, 3, true}, {2, 1, 1, false}, {3, 4, 4, false}, {4, 5, 2, true},
    };
    // Written once, as it holds for each row: van body 2 is the third child under Bodies, hence
    // the pattern "0010" below.
    w.prefs().setInt(keys::SelectedCharacter, 2);
    for (const ArmRow& row : rows) {
        SCOPED_TRACE("levelNo " + std::to_string(row.levelNo));
        play(row.levelNo);
        const std::string level = "Levels/Level" + std::to_string(row.content);
        const std::string van = "Vans/Player" + std::to_string(row.rig);
        // Each level and each rig is looked at, so a second one left on fails as well as the right
        // one missing.
        for (int n = 1; n <= 5; ++n) EXPECT_EQ(shown("Levels/Level" + std::to_string(n)), n == row.content) << n;
        for (int r = 1; r <= 4; ++r) EXPECT_EQ(shown("Vans/Player" + std::to_string(r)), r == row.rig) << r;
        EXPECT_TRUE(shown(level + "/TimelineL" + std::to_string(row.content) + "P1"));

        SceneObject* start = find(level + "/StartPoint");
        SceneObject* rig = find(van);
        ASSERT_TRUE(start && rig);
        Vec3 p = rig->position(), s = start->position();
        EXPECT_NEAR(p.x, s.x, 1e-3);
        EXPECT_NEAR(p.y, s.y, 1e-3);
        EXPECT_NEAR(p.z, s.z, 1e-3);
        // Keeps the position check meaningful: with a start point at the origin, a van that was
        // never moved could pass.
        EXPECT_GT(std::abs(s.x) + std::abs(s.z), 1.0f);  // the saved van stood elsewhere
        Quat q = rig->rotation(), r = start->rotation();
        // q and -q are the same rotation, so the absolute dot product is compared with 1.
        EXPECT_NEAR(std::abs(q.w * r.w + q.x * r.x + q.y * r.y + q.z * r.z), 1.0f, 1e-4);

        EXPECT_EQ(pattern(van + "/Bodies"), "0010");
        auto* controller = component<VehicleController>(van);
        ASSERT_NE(VehicleRegistry::instance(), nullptr);
        EXPECT_EQ(VehicleRegistry::instance()->activePlayerVehicle, controller);
        EXPECT_EQ(component<VehicleCamera>("FollowCamera")->target, controller);
        // Exactly one of the two music buttons is on screen, the L2 one for places 1 and 4 of the
        // list.
        EXPECT_EQ(shown("UI/Controls/MusicOnBtnL2"), row.musicButtonL2);
        EXPECT_EQ(shown("UI/Controls/MusicOnBtn"), !row.musicButtonL2);
        // Each row loads the scene again, so Instance must have moved on to the new scene's
        // manager.
        EXPECT_EQ(GameManager::Instance, component<GameManager>("Managers/GameManager"));
    }
}

// Nearly all parts of the handover are read at 28.35 s and again at 28.45 s, which pins them to
// the same tenth of a second: camera, start button, black panel, intro timeline and driver.
TEST_F(GamePlayContentTest, TheFirstLevelsIntroHandsTheVanOverAt28_4Seconds) {
    w.prefs().setInt(keys::SelectedDriver, 3);
    play(0);  // content L2 on rig 2
    EXPECT_FALSE(shown("UI/SkipBtnL2"));
    at(7 + kLate);
    EXPECT_TRUE(shown("UI/SkipBtnL2"));

    at(28.4 - kEarly);
    EXPECT_FALSE(shown("FollowCamera"));
    EXPECT_FALSE(shown("UI/Controls/Startenginbtn"));
    EXPECT_TRUE(shown("UI/BlackPanel20s"));
    EXPECT_TRUE(shown("Levels/Level2/TimelineL2P1"));
    // No driver sits in the van while the intro runs; after the handover it is driver 3, the
    // fourth child, so "0000" becomes "0001".
    EXPECT_EQ(pattern("Vans/Player2/Drivers"), "0000");

    at(28.4 + kLate);
    EXPECT_TRUE(shown("FollowCamera"));
    EXPECT_TRUE(shown("UI/Controls/Startenginbtn"));
    EXPECT_FALSE(shown("UI/BlackPanel20s"));
    EXPECT_FALSE(shown("UI/SkipBtnL2"));
    EXPECT_FALSE(shown("Levels/Level2/TimelineL2P1"));
    EXPECT_TRUE(shown("Levels/Level2/ParkingpointL2"));
    EXPECT_EQ(pattern("Vans/Player2/Drivers"), "0001");
}

// One intro with a skip button: showsAt is the time after t0 at which the button appears, content
// names the level folder and rig the van whose driver is checked.
struct SkipRow {
    int levelNo;
    const char* button;
    double showsAt;
    int content;
    int rig;
};

TEST_F(GamePlayContentTest, EachSkipButtonCutsItsIntroToASecond) {
    const std::vector<SkipRow> rows = {
        {0, "UI/SkipBtnL2", 7, 2, 2},
        {2, "UI/SkipBtnL1", 10, 1, 1},
        {3, "UI/SkipBtnL4", 2, 4, 4},
        {4, "UI/SkipBtnL5", 2, 5, 2},
    };
    w.prefs().setInt(keys::SelectedDriver, 1);
    for (const SkipRow& row : rows) {
        SCOPED_TRACE(row.button);
        const std::string level = "Levels/Level" + std::to_string(row.content);
        const std::string label = "L" + std::to_string(row.content);
        play(row.levelNo);
        at(row.showsAt + kLate);
        ASSERT_TRUE(shown(row.button));
        // Clicked within 0.05 s of appearing, long before an intro would end by itself. For
        // content 2 that is 7.05 s, so the van is handed over at about 8.05 s instead of 28.4 s.
        press(row.button);
        EXPECT_FALSE(shown(row.button));
        EXPECT_TRUE(shown("UI/BlackPanel20s"));
        EXPECT_FALSE(shown("UI/Controls/Instruction_Bg"));

        // Read after the click but before another frame runs, as press here does not move the
        // clock; the second is counted from the click itself.
        const double pressed = w.time();
        w.runUntil(pressed + 1 - kEarly);
        EXPECT_FALSE(shown("FollowCamera"));
        w.runUntil(pressed + 1 + kLate);
        EXPECT_TRUE(shown("FollowCamera"));
        EXPECT_TRUE(shown("UI/Controls/Startenginbtn"));
        EXPECT_FALSE(shown("UI/BlackPanel20s"));
        EXPECT_FALSE(shown(level + "/Timeline" + label + "P1"));
        EXPECT_TRUE(shown(level + "/Parkingpoint" + label));
        EXPECT_EQ(pattern("Vans/Player" + std::to_string(row.rig) + "/Drivers"), "0100");
        // Nothing of the cut intro may still be waiting, or its remaining steps would run later
        // while the player is already driving.
        EXPECT_EQ(GameManager::Instance->runningSequenceCount(), 0u);
    }
}

TEST_F(GamePlayContentTest, PauseShowsThePausePanelAfterFourSecondsAndResumeDrivesOn) {
    play(0);
    at(30);  // past the intro
    press("UI/Controls/PauseBtn");
    const double pressed = w.time();
    EXPECT_TRUE(shown("UI/LoadingPanel"));
    EXPECT_FALSE(shown("UI/Controls"));
    // Pausing raises the drag of all four rigs, the hidden ones too, and resuming must put each
    // back to its saved 0.05.
    for (int r = 1; r <= 4; ++r) EXPECT_FLOAT_EQ(rigDrag(r), 6);

    // The loading panel stands in between: at 3.95 s the pause panel is still hidden, at 4.05 s it
    // has replaced the loading panel.
    w.runUntil(pressed + 4 - kEarly);
    EXPECT_FALSE(shown("UI/PasuedPanel"));
    w.runUntil(pressed + 4 + kLate);
    EXPECT_TRUE(shown("UI/PasuedPanel"));
    EXPECT_FALSE(shown("UI/LoadingPanel"));

    press("UI/PasuedPanel/ResumeBtn");
    EXPECT_FALSE(shown("UI/PasuedPanel"));
    EXPECT_TRUE(shown("UI/Controls"));
    for (int r = 1; r <= 4; ++r) EXPECT_FLOAT_EQ(rigDrag(r), 0.05f);
}

// One panel button and its outcome: delay is the time from the press to the scene load, and
// levelNoAfter is the list place once that load is done. Starting from place 0, only the two
// buttons for the next level move it to 1.
struct PanelRow {
    const char* button;
    bool nextUnlocked;  // the store already holds the next level's flag
    double delay;
    const char* scene;
    int levelNoAfter;
};

TEST_F(GamePlayContentTest, PanelButtonsLoadTheirSceneOnTime) {
    const std::vector<PanelRow> rows = {
        {"UI/PasuedPanel/HomeBtn", false, 6, "MainMenu", 0},
        {"UI/PasuedPanel/RestartBtn", false, 6, "GamePlay", 0},
        {"UI/PasuedPanel/NextLevelBtn", true, 4, "GamePlay", 1},
        {"UI/CompletePanel/NextBtn", false, 6, "GamePlay", 1},
        {"UI/CompletePanel/RestartBtn", false, 6, "GamePlay", 0},
        {"UI/CompletePanel/HomeBtn", false, 6, "MainMenu", 0},
    };
    for (const PanelRow& row : rows) {
        SCOPED_TRACE(row.button);
        // The flag is written in both cases, since the store is kept from row to row and the
        // unlock of the third row would otherwise reach the ones after it.
        w.prefs().setInt(keys::levels(1), row.nextUnlocked ? 1 : 0);
        play(0);
        at(30);
        const std::string button = row.button;
        // The start of the path decides how the panel is opened: the pause panel comes up through
        // its button and the 4 s wait, the complete panel is switched on directly.
        if (button.rfind("UI/PasuedPanel/", 0) == 0) {
            press("UI/Controls/PauseBtn");
            w.runFor(4 + kLate);
            ASSERT_TRUE(shown("UI/PasuedPanel"));
        } else {
            // The level script's completion shows this panel.
            find("UI/CompletePanel")->setActive(true);
        }
        // A restart loads a scene of the same name, so the name alone cannot show that anything
        // was loaded; the generation can.
        const auto generation = w.engine().scenes().generation();
        press(button);
        const double pressed = w.time();
        EXPECT_TRUE(shown("UI/LoadingPanel"));

        w.runUntil(pressed + row.delay - kEarly);
        // For a delay of 6 s the generation is still the same at 5.95 s and has to be higher at
        // 6.05 s.
        EXPECT_EQ(w.engine().scenes().generation(), generation);
        w.runUntil(pressed + row.delay + kLate);
        EXPECT_GT(w.engine().scenes().generation(), generation);
        EXPECT_EQ(w.scene().name(), row.scene);
        EXPECT_EQ(MainMenu::levelNo, row.levelNoAfter);
        if (std::string(row.scene) == "MainMenu") {
            // With the gameplay scene gone its manager is gone too, so Instance must not keep
            // pointing at it.
            EXPECT_EQ(GameManager::Instance, nullptr);
        }
    }
}

TEST_F(GamePlayContentTest, CabinButtonsWorkTheVansEquipment) {
    play(2);  // content L1 on rig 1
    const std::string lamps = "Vans/Player1/Indicators/";
    auto* tick = component<AudioSource>("Audio/IndicatorSound");
    ASSERT_NE(tick, nullptr);

    press("UI/Controls/LIndBtnOn");
    EXPECT_TRUE(shown(lamps + "BL"));
    EXPECT_FALSE(shown(lamps + "BR"));
    EXPECT_FALSE(shown("UI/Controls/LIndBtnOn"));
    EXPECT_TRUE(shown("UI/Controls/LIndBtnOff"));
    EXPECT_TRUE(tick->isPlaying());

    // Pressed while the left indicator is still on: the right one must take over, put out the left
    // lamp and bring back the left On button.
    press("UI/Controls/RIndBtnOn");
    EXPECT_FALSE(shown(lamps + "BL"));
    EXPECT_TRUE(shown(lamps + "BR"));
    EXPECT_TRUE(shown("UI/Controls/LIndBtnOn"));
    EXPECT_TRUE(shown("UI/Controls/RIndBtnOff"));
    press("UI/Controls/RIndBtnOff");
    EXPECT_FALSE(shown(lamps + "BR"));
    EXPECT_TRUE(shown("UI/Controls/RIndBtnOn"));
    EXPECT_FALSE(tick->isPlaying());

    press("UI/Controls/DoubleIndOnBtn");
    EXPECT_TRUE(shown("UI/Controls/DoubleIndOffBtn"));
    // Asks activeSelf because three of the four vans are hidden, and a lamp under a hidden parent
    // is never active in the hierarchy, whatever its own switch says.
    for (int r = 1; r <= 4; ++r)
        for (const char* side : {"BL", "BR"})
            EXPECT_TRUE(find("Vans/Player" + std::to_string(r) + "/Indicators/" + side)->activeSelf()) << r << side;
    press("UI/Controls/DoubleIndOffBtn");
    EXPECT_TRUE(shown("UI/Controls/DoubleIndOnBtn"));
    for (int r = 1; r <= 4; ++r)
        for (const char* side : {"BL", "BR"})
            EXPECT_FALSE(find("Vans/Player" + std::to_string(r) + "/Indicators/" + side)->activeSelf()) << r << side;

    // The shown van's wiper sweeps its windscreen until it is switched off.
    SceneObject* shownWiper = nullptr;
    // Only the wiper of the van on screen is active in the hierarchy, and the search stops at the
    // first one found.
    for (int r = 1; r <= 4 && !shownWiper; ++r)
        if (SceneObject* o = find("Vans/Player" + std::to_string(r) + "/Wiper"); o && o->activeInHierarchy()) shownWiper = o;
    ASSERT_NE(shownWiper, nullptr);
    // The direction of the blade, got by turning the local up axis. The distance between two such
    // unit vectors grows with the angle between them: 0.5 is about 29 degrees, 0.02 about 1.
    const Vec3 parked = shownWiper->localRotation().rotate({0, 1, 0});
    press("UI/Controls/WiperOnBtn");
    w.runFor(0.6);
    EXPECT_GT((shownWiper->localRotation().rotate({0, 1, 0}) - parked).length(), 0.5f) << "the blade is across";
    press("UI/Controls/WiperOffBtn");
    // Switching off does not stop the blade at once; after 1.3 s it must have come to rest where
    // it started.
    w.runFor(1.3);
    EXPECT_FALSE(shownWiper->get<Animator>()->swinging(0));
    EXPECT_LT((shownWiper->localRotation().rotate({0, 1, 0}) - parked).length(), 0.02f) << "parked again";
    for (int r = 1; r <= 4; ++r) {
        auto* wiper = component<Animator>("Vans/Player" + std::to_string(r) + "/Wiper");
        ASSERT_NE(wiper, nullptr);
        // Each rig's wiper got each trigger exactly once, including those of the vans that are not
        // shown.
        EXPECT_EQ(wiper->triggerCount("W1"), 1) << r;
        EXPECT_EQ(wiper->triggerCount("W2"), 1) << r;
    }

    EXPECT_EQ(VehicleSettings::global().steeringControlType, 0);
    press("UI/Controls/SteerBtn");
    EXPECT_EQ(VehicleSettings::global().steeringControlType, 2);

    // The gate animators are saved switched off, so the gates stay still until the button enables
    // both.
    EXPECT_FALSE(component<Animator>("World/Gates/LGate")->enabled());
    EXPECT_FALSE(component<Animator>("World/Gates/RGate")->enabled());
    press("UI/Controls/GateBtn");
    EXPECT_TRUE(component<Animator>("World/Gates/LGate")->enabled());
    EXPECT_TRUE(component<Animator>("World/Gates/RGate")->enabled());
}

// Rain and snow lie on the road out in the open, not inside a tunnel: each
// level with a tunnel has its road and pavements under the roof in pieces of
// their own, in materials marked sheltered; the open road is weathered.
TEST_F(GamePlayContentTest, TheRoadInsideATunnelIsSheltered) {
    play(0);
    // Gives the pair weathered and sheltered. A missing renderer, an empty material list or a null
    // material gives false for both, which matches neither expected pair and so fails the check.
    auto weathered = [](const MeshRenderer* r) {
        const Material* m = r && !r->materials.empty() ? r->materials[0] : nullptr;
        if (!m) return std::pair{false, false};
        auto f = m->floats.find("weathered"), g = m->floats.find("sheltered");
        return std::pair{f != m->floats.end() && f->second > 0, g != m->floats.end() && g->second > 0};
    };
    for (int n = 1; n <= 5; ++n) {
        SCOPED_TRACE("Level" + std::to_string(n));
        const std::string root = "Levels/Level" + std::to_string(n);
        SceneObject* level = find(root);
        ASSERT_NE(level, nullptr);
        // Not finding the tunnel is a valid answer here: it marks a level whose covered count must
        // be 0.
        const bool tunnel = w.scene().find(root + "/CheckPointsL" + std::to_string(n) + "/TunnelCube") != nullptr;
        int open = 0, covered = 0;
        std::vector<SceneObject*> todo{level};
        // Walks the level with a stack of its own and follows children whether they are active or
        // not, so the four levels that play(0) leaves hidden are checked too.
        while (!todo.empty()) {
            SceneObject* o = todo.back();
            todo.pop_back();
            for (std::size_t i = 0; i < o->childCount(); ++i) todo.push_back(o->child(i));
            const auto* r = o->get<MeshRenderer>();
            if (o->name() == "RoadSurface" || o->name() == "PavementSurface") {
                ++open;
                EXPECT_EQ(weathered(r), std::pair(true, false)) << o->name();
            } else if (o->name() == "RoadSurfaceCovered" || o->name() == "PavementSurfaceCovered") {
                ++covered;
                EXPECT_EQ(weathered(r), std::pair(false, true)) << o->name();
            }
        }
        // Two open pieces per level, road and pavement together; a tunnel adds two covered ones
        // and takes none of the open ones away.
        EXPECT_EQ(open, 2);
        EXPECT_EQ(covered, tunnel ? 2 : 0);
    }
}

}  // namespace
}  // namespace vanride
