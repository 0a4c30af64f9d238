// Each of the five levels of the shipped "GamePlay" scene, played from its
// intro to its completion panel by driving the van into the level's volumes
// in the level's order, as a player would.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "core/PrefsKeys.h"
#include "levels/CarPlayer.h"
#include "menu/MainMenu.h"
#include "platform/AudioSource.h"
#include "platform/Button.h"
#include "platform/RigidBody.h"
#include "platform/TextLabel.h"
#include "platform/VehicleController.h"
#include "support/ShippedContent.h"
#include "weather/WeatherController.h"
#include "ShippedLevels.h"

namespace vanride {
namespace {

constexpr double kFrame = 1.0 / 60.0;
using namespace shipped;

class LevelContentTest : public test::ShippedContentFixture<::testing::TestWithParam<Level>> {
protected:
    SceneObject* van = nullptr;
    double tEnter = 0;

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
    // Its press starts the van's engine and takes the button away.
    auto* controller = van->get<VehicleController>();
    ASSERT_NE(controller, nullptr);
    EXPECT_FALSE(controller->engineRunning);
    Button* start = find("UI/Controls/Startenginbtn").get<Button>();
    ASSERT_NE(start, nullptr);
    start->click();
    EXPECT_TRUE(controller->engineRunning);
    EXPECT_FALSE(shown("UI/Controls/Startenginbtn"));
    auto& drag = van->get<RigidBody>()->drag;

    for (const Step& step : level.steps) {
        SCOPED_TRACE(step.volume);
        driveInto(root + step.volume);
        switch (step.kind) {
            case Kind::Stop:
            case Kind::Cutscene: {
                EXPECT_FALSE(shown("UI/Controls"));
                EXPECT_FALSE(shown("UI/Controls/Instruction_Bg")) << "the key hints go with the controls";
                EXPECT_FLOAT_EQ(drag, 4);
                // The van's (first) door slides open and shut again meanwhile.
                const SceneObject* door = find(std::string(level.van) + "/Doors").child(0);
                float opened = 0;
                const double back = until(
                    [&] {
                        opened = std::min(opened, door->localPosition().z);
                        return shown("UI/Controls");
                    },
                    60);
                if (step.kind == Kind::Stop && step.opensDoor) {
                    EXPECT_LT(opened, -1.0f) << "the door opens at the stop";
                }
                EXPECT_NEAR(door->localPosition().z, 0, 1e-3f) << "and is shut when the van drives on";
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
    // The pay and the balance count up, and settle on what the store holds.
    const std::string& paid = find("UI/CompletePanel/MissionScore").get<TextLabel>()->text;
    const std::string& balance = find("UI/CompletePanel/Balance").get<TextLabel>()->text;
    EXPECT_LT(std::stoi(paid), 500) << "counting up";
    w.runUntil(tEnter + level.complete + 1.6);
    EXPECT_EQ(paid, "500");
    EXPECT_EQ(balance, "Your balance: 500");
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
