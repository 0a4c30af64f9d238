// Each of the five levels of the shipped "GamePlay" scene, played from its
// intro to its completion panel by driving the van into the level's volumes
// in the level's order, as a player would.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "app/GameClasses.h"
#include "core/PrefsKeys.h"
#include "engine/content/ClassRegistry.h"
#include "engine/content/Content.h"
#include "levels/CarPlayer.h"
#include "menu/MainMenu.h"
#include "platform/AudioSource.h"
#include "platform/RigidBody.h"
#include "platform/TextLabel.h"
#include "platform/VehicleController.h"
#include "support/TestWorld.h"
#include "weather/WeatherController.h"

namespace vanride {
namespace {

constexpr int kGameplayIndex = 2;
constexpr double kFrame = 1.0 / 60.0;

// What the player meets on the way: a stop or a driving cutscene hands the
// controls back after `seconds`; anything else acts at once.
enum class Kind { Stop, Cutscene, Zone, Tunnel };
struct Step {
    const char* volume;  // path below the level root
    Kind kind;
    double seconds = 0;
    const char* placedAt = nullptr;  // the stop's placement point, below the level root
};
struct Level {
    const char* name;
    int levelNo;
    const char* root;
    const char* van;
    std::vector<Step> steps;
    const char* finalStop;
    double complete;  // seconds from the final entry to the completion panel
    int unlock;       // the list place unlocked, or -1
    WeatherType weather = WeatherType::Sunny;  // the stored choice the level starts with
};

const std::vector<Level> kLevels = {
    {"L2", 0, "Levels/Level2", "Vans/Player2",
     {{"ParkingpointL2", Kind::Stop, 26, "Placements/P3"},
      {"CheckPointsL2/Checkpoint1", Kind::Zone},
      {"CheckPointsL2/LBarrier1", Kind::Zone},
      {"CheckPointsL2/PickP2L2", Kind::Stop, 19.5, "Placements/P4"},
      {"CheckPointsL2/HalicopterS", Kind::Zone},
      {"CheckPointsL2/DropP1L2", Kind::Stop, 18.5, "Placements/P5"},
      {"CheckPointsL2/CrowA", Kind::Zone},
      {"CheckPointsL2/TunnelCube", Kind::Tunnel}},
     "CheckPointsL2/ParkingpointL2P2", 25, 1, WeatherType::Rain},
    {"L3", 1, "Levels/Level3", "Vans/Player3",
     {{"ParkingpointL3", Kind::Stop, 44.8, "Placements/P7"},
      {"CheckPointsL3/Checkpoint1", Kind::Zone},
      {"CheckPointsL3/pikpersnL3", Kind::Zone},
      {"CheckPointsL3/SpeedL3", Kind::Zone},
      {"CheckPointsL3/ParkAsset", Kind::Zone}},
     "ParkingpointL3P2", 22.5, 2},
    {"L1", 2, "Levels/Level1", "Vans/Player1",
     {{"ParkingpointL1", Kind::Stop, 31, "Placements/P0"},
      {"CheckPointsL1/Checkpoint1", Kind::Zone},
      {"CheckPointsL1/L1SpeedUp", Kind::Zone},
      {"CheckPointsL1/PickP2L1", Kind::Stop, 12.5, "Placements/P1"},
      {"CheckPointsL1/L1SpeedLow", Kind::Zone},
      {"CheckPointsL1/ShakaLaka", Kind::Zone},
      {"CheckPointsL1/ZooActive", Kind::Zone}},
     "ParkingpointL1P2", 49.5, 3},
    {"L4", 3, "Levels/Level4", "Vans/Player4",
     {{"ParkingpointL4", Kind::Stop, 29, "Placements/P9"},
      {"CheckPointsL4/Checkpoint1", Kind::Zone},
      {"CheckPointsL4/CutS", Kind::Cutscene, 11},
      {"CheckPointsL4/LBarrier2", Kind::Zone},
      {"CheckPointsL4/Samosa", Kind::Zone}},
     "CheckPointsL4/ParkingpointL4P2", 25.5, 4},
    {"L5", 4, "Levels/Level5", "Vans/Player2",
     {{"ParkingpointL5", Kind::Stop, 25, "Placements/P11"},
      {"CheckPointsL5/Checkpoint1", Kind::Zone},
      {"CheckPointsL5/L5SpeedLow", Kind::Zone},
      {"CheckPointsL5/ParkingpointL5P2", Kind::Stop, 19.5, "Placements/P12"},
      {"CheckPointsL5/CutSL5", Kind::Cutscene, 11},
      {"CheckPointsL5/L5Speedup", Kind::Zone},
      {"CheckPointsL5/TunnelCube", Kind::Tunnel}},
     "CheckPointsL5/ParkingpointL5P3", 24.5, -1, WeatherType::Snow},
};

void PrintTo(const Level& l, std::ostream* os) { *os << l.name; }

class LevelContentTest : public ::testing::TestWithParam<Level> {
protected:
    ClassRegistry classes;  // declared first: the scenes built from it go before it
    test::TestWorld w;
    SceneObject* van = nullptr;
    double tEnter = 0;

    void SetUp() override {
        MainMenu::levelNo = 0;
        addGameClasses(classes);
        ASSERT_TRUE(addContentScenes(VANRIDE_CONTENT_DIR, classes, w.engine().scenes()));
    }
    void TearDown() override { MainMenu::levelNo = 0; }

    SceneObject& find(const std::string& path) {
        if (SceneObject* o = w.scene().find(path)) return *o;
        ADD_FAILURE() << "no object " << path;
        return w.object("Missing");  // keeps the test running to its next check
    }
    bool shown(const std::string& path) { return find(path).activeInHierarchy(); }
    // Frames until `done` holds; the seconds taken, or -1 after `limit`.
    double until(const std::function<bool()>& done, double limit) {
        const double from = w.time();
        while (!done()) {
            if (w.time() - from > limit) return -1;
            w.frame();
        }
        return w.time() - from;
    }
    // The player drives to the next volume once it is there to see.
    void driveInto(const std::string& path) {
        SceneObject& volume = find(path);
        ASSERT_GE(until([&] { return volume.activeInHierarchy(); }, 5), 0) << path << " never shows";
        w.driveInto(*van, volume);
        tEnter = w.time();
    }
};

TEST_P(LevelContentTest, PlaysFromTheIntroToTheCompletionPanel) {
    const Level& level = GetParam();
    const std::string root = std::string(level.root) + "/";
    MainMenu::levelNo = level.levelNo;
    w.prefs().setInt(keys::SelectedWeather, static_cast<std::int32_t>(level.weather));
    ASSERT_TRUE(w.engine().scenes().loadNow(kGameplayIndex));
    w.frame();
    van = &find(level.van);
    ASSERT_TRUE(van->activeInHierarchy());
    auto* script = van->get<CarPlayer>();
    ASSERT_NE(script, nullptr);
    EXPECT_EQ(script->Lev1PlayerPos.size(), 14u);

    // The intro ends with the controls and the start button.
    ASSERT_GE(until([&] { return shown("UI/Controls/Startenginbtn"); }, 60), 0);
    ASSERT_TRUE(shown("FollowCamera"));
    auto& drag = van->get<RigidBody>()->drag;

    for (const Step& step : level.steps) {
        SCOPED_TRACE(step.volume);
        driveInto(root + step.volume);
        switch (step.kind) {
            case Kind::Stop:
            case Kind::Cutscene: {
                EXPECT_FALSE(shown("UI/Controls"));
                EXPECT_FLOAT_EQ(drag, 4);
                const double back = until([&] { return shown("UI/Controls"); }, 60);
                EXPECT_GE(back, step.seconds - 1e-6);
                EXPECT_LT(back, step.seconds + 3 * kFrame);
                EXPECT_FLOAT_EQ(drag, 0.05f);
                EXPECT_TRUE(shown("FollowCamera"));
                if (step.placedAt) {
                    const Vec3 d = van->position() - find(root + step.placedAt).position();
                    EXPECT_LT(d.length(), 1e-3f);
                }
                break;
            }
            case Kind::Zone: w.runFor(0.5); break;
            case Kind::Tunnel: {
                // The falling rain or snow of the stored weather stops inside.
                ASSERT_NE(WeatherController::instance, nullptr);
                const auto& effects = level.weather == WeatherType::Snow ? WeatherController::instance->SnowEffects
                                                                          : WeatherController::instance->RainEffects;
                ASSERT_FALSE(effects.empty());
                EXPECT_TRUE(script->inTunnel());
                w.frame();
                for (SceneObject* e : effects) {
                    if (!e) continue;
                    EXPECT_FALSE(e->activeSelf()) << e->path();
                }
                w.driveOutOf(*van, find(root + step.volume));
                EXPECT_FALSE(script->inTunnel());
                for (SceneObject* e : effects) {
                    if (!e) continue;
                    EXPECT_TRUE(e->activeSelf()) << e->path();
                }
                break;
            }
        }
    }

    driveInto(root + level.finalStop);
    EXPECT_FALSE(shown(root + level.finalStop));
    w.runUntil(tEnter + level.complete - 0.05);
    EXPECT_FALSE(shown("UI/CompletePanel"));
    EXPECT_FALSE(w.prefs().hasKey(keys::TotalCash));
    w.runUntil(tEnter + level.complete + 0.05);
    EXPECT_TRUE(shown("UI/CompletePanel"));
    EXPECT_FALSE(shown("UI/LoadingPanel"));
    EXPECT_FALSE(shown("UI/LevelFailPanel"));
    EXPECT_FALSE(shown("UI/Controls"));
    EXPECT_FALSE(van->get<VehicleController>()->engineRunning);
    EXPECT_EQ(find("UI/CompletePanel/MissionScore").get<TextLabel>()->text, "500");
    EXPECT_EQ(w.prefs().getInt(keys::TotalCash, 0), 500);
    EXPECT_EQ(w.prefs().getInt(keys::LevelCash, 0), 500);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(w.prefs().getInt(keys::levels(i), 0), i == level.unlock ? 1 : 0) << "Levels" << i;
    // The level wrote only its unlock and its cash (and kept the weather).
    EXPECT_EQ(w.prefs().entries().size(), level.unlock >= 0 ? 4u : 3u);
    EXPECT_EQ(find("Audio/MainMenuMusic").get<AudioSource>()->playCount(), 1);
}

INSTANTIATE_TEST_SUITE_P(Shipped, LevelContentTest, ::testing::ValuesIn(kLevels),
                         [](const auto& info) { return std::string(info.param.name); });

// Water ends any level: the failure panel a second later, nothing stored.
TEST_F(LevelContentTest, WaterInTheShippedLevelShowsTheFailurePanel) {
    MainMenu::levelNo = 2;
    ASSERT_TRUE(w.engine().scenes().loadNow(kGameplayIndex));
    w.frame();
    van = &find("Vans/Player1");
    ASSERT_GE(until([&] { return shown("UI/Controls/Startenginbtn"); }, 60), 0);
    driveInto("Levels/Level1/Water");
    w.runUntil(tEnter + 0.95);
    EXPECT_FALSE(shown("UI/LevelFailPanel"));
    w.runUntil(tEnter + 1.05);
    EXPECT_TRUE(shown("UI/LevelFailPanel"));
    EXPECT_TRUE(w.prefs().entries().empty());
}

}  // namespace
}  // namespace vanride
