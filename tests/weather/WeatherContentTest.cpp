// The weather, the weather offer and the van paint in the real "GamePlay"
// scene, loaded the way the game loads it and played headless.
#include <gtest/gtest.h>

#include <string>

#include "core/PrefsKeys.h"
#include "menu/MainMenu.h"
#include "platform/Button.h"
#include "platform/Device.h"
#include "platform/Light.h"
#include "platform/MeshRenderer.h"
#include "platform/RenderSettings.h"
#include "platform/RigidBody.h"
#include "support/ScriptedAdService.h"
#include "support/ShippedContent.h"
#include "weather/PlayerWeatherTrigger.h"
#include "weather/WeatherController.h"

namespace vanride {
namespace {

constexpr double kPastIntro = 40;  // every level's intro has handed over by then

class WeatherContentTest : public test::ShippedContentTest {
protected:
    // The base registers the scenes first, and a failed registration does not stop this method.
    // The internet is forced on so that the advert paths do not depend on the machine's
    // connection; the world's destructor removes the override.
    void SetUp() override {
        ShippedContentFixture::SetUp();
        Device::instance().setInternetOverride(true);
    }

    // The level number has to be set before the load, because the scene reads it while it starts,
    // and the frame afterwards lets start-up run. A failed ASSERT leaves this helper only, so the
    // calling test carries on.
    void play(int levelNo) {
        MainMenu::levelNo = levelNo;
        ASSERT_TRUE(w.engine().scenes().loadNow(kGameplayIndex));
        ASSERT_EQ(w.scene().name(), "GamePlay");
        w.frame();
    }
    // Checks that a handler is attached before clicking, so an unwired button is reported by its
    // path and not as a puzzling missing effect later in the test.
    void press(const std::string& path) {
        SceneObject* o = find(path);
        auto* button = o ? o->get<Button>() : nullptr;
        ASSERT_NE(button, nullptr) << path;
        ASSERT_GT(button->clickHandlerCount(), 0u) << path << " is not wired";
        button->click();
    }
    std::string skyName() {
        const Material* sky = RenderSettings::active().skybox;
        return sky ? sky->name : "";
    }
};

TEST_F(WeatherContentTest, TheStoredWeatherDressesTheLevelAndItsVan) {
    // The number has to be stored before the scene loads, since the controller reads it at
    // start-up; 1 is Rain.
    w.prefs().setInt(keys::SelectedWeather, 1);
    play(0);  // content L2 on Player2
    ASSERT_NE(WeatherController::instance, nullptr);
    EXPECT_EQ(WeatherController::instance->currentWeather, WeatherType::Rain);
    EXPECT_TRUE(w.log().contains("Weather loaded from MainMenu selection: Rain"));
    EXPECT_EQ(skyName(), "SkyRainSnow");
    EXPECT_FLOAT_EQ(RenderSettings::active().fogDensity, 0.003f);
    EXPECT_FLOAT_EQ(find("Directional Light")->get<Light>()->intensity, 0.5f);
    EXPECT_TRUE(shown("Vans/Player2/WeatherEffects/Rain"));
    EXPECT_FALSE(shown("Vans/Player2/WeatherEffects/Snow"));
    auto* road = find("Weather/Surfaces/CityRoad")->get<MeshRenderer>();
    // The size is asserted first so that a short list ends the test before the index below is
    // used.
    ASSERT_EQ(road->materials.size(), 4u);
    EXPECT_EQ(road->materials[0]->name, "CityRoad0.Rain");
    EXPECT_FALSE(w.log().contains("Skybox material is missing."));
}

TEST_F(WeatherContentTest, TheVanIsPaintedAndItsPaintButtonsRepaintItForAnAdvert) {
    play(0);
    auto* body = find("Vans/Player2/Bodies/Van0")->get<MeshRenderer>();
    ASSERT_NE(body, nullptr);
    ASSERT_FALSE(body->materials.empty());
    EXPECT_EQ(body->materials[0]->name, "VanPaint1.Van0");
    // Drops the calls made while the scene started, so the count of one below belongs to this
    // click.
    w.ads().clear();
    press("Vans/Player2/PaintButtons/Paint1");
    EXPECT_EQ(w.ads().count(AdOp::ShowRewarded), 1u);
    // The reward is acted on by the next frame, so the new paint is looked for after it.
    w.frame();
    EXPECT_EQ(body->materials[0]->name, "VanPaint2");
    press("Vans/Player2/PaintButtons/Paint2");
    w.frame();
    EXPECT_EQ(body->materials[0]->name, "VanPaint3");
    // Going back to the first paint is checked with no frame in between: it has to be done by the
    // time the click returns.
    press("Vans/Player2/PaintButtons/Paint0");
    EXPECT_EQ(body->materials[0]->name, "VanPaint1.Van0");
}

// The van a player bought is driven in the level as the showroom sold it:
// its own body, in the showroom's colour, whichever rig the level uses.
TEST_F(WeatherContentTest, TheBoughtVanIsDrivenInTheShowroomsPaint) {
    // Indexed by van number, the same number that is stored as the selected character and used in
    // the body and mesh names.
    const Color showroom[] = {{0.97f, 0.8f, 0.15f, 1}, {0.85f, 0.18f, 0.15f, 1}, {0.18f, 0.4f, 0.85f, 1}, {0.2f, 0.65f, 0.35f, 1}};
    for (int van = 0; van < 4; ++van) {
        SCOPED_TRACE(van);
        // The stored choice is changed before each load, as the scene picks the body to show while
        // it starts. All four rounds use the same world and level.
        w.prefs().setInt(keys::SelectedCharacter, van);
        play(3);  // content L4 on Player4
        const std::string body = "Vans/Player4/Bodies/Van" + std::to_string(van);
        ASSERT_TRUE(shown(body));
        auto* mesh = find(body)->get<MeshRenderer>();
        EXPECT_EQ(mesh->mesh, "meshes/van" + std::to_string(van) + ".obj");
        ASSERT_FALSE(mesh->materials.empty());
        EXPECT_EQ(mesh->materials[0]->color, showroom[van]);
    }
}

TEST_F(WeatherContentTest, EveryLevelOffersAWeatherInItsZoneAndKeepsItForAnAdvert) {
    // Both tables are indexed by levelNo, which is not the number in the object names: levelNo 0
    // plays Levels/Level2 with Player2, and levelNo 2 plays Levels/Level1 with Player1.
    const char* vans[] = {"Vans/Player2", "Vans/Player3", "Vans/Player1", "Vans/Player4", "Vans/Player2"};
    const char* zones[] = {"Levels/Level2/WeatherZone", "Levels/Level3/WeatherZone", "Levels/Level1/WeatherZone",
                           "Levels/Level4/WeatherZone", "Levels/Level5/WeatherZone"};
    for (int levelNo = 0; levelNo < 5; ++levelNo) {
        SCOPED_TRACE(levelNo);
        // The rounds share one store, so from the second level on, the scene starts in the weather
        // that the previous round kept.
        play(levelNo);
        w.runFor(kPastIntro);
        SceneObject* van = find(vans[levelNo]);
        SceneObject* zone = find(zones[levelNo]);
        ASSERT_TRUE(van && zone);
        ASSERT_TRUE(zone->activeInHierarchy());
        w.driveInto(*van, *zone);
        // The enter event has been delivered when driveInto returns, and the zone must already
        // have switched itself off.
        EXPECT_FALSE(zone->activeSelf());
        w.runFor(4.2);
        auto* offer = find("Weather/WeatherOffer")->get<PlayerWeatherTrigger>();
        ASSERT_TRUE(offer->triggered);
        // The test does not fix which weather is offered, so it reads the choice here, before the
        // button is pressed, and derives the panel and the expected stored number from it.
        const WeatherType offered = offer->pendingWeather;
        EXPECT_EQ(WeatherController::instance->currentWeather, offered);
        // The cameras follow levelNo and not the level object's number: levelNo 0 uses
        // TriggerCamL1 although its zone is under Level2.
        EXPECT_TRUE(shown("Weather/OfferCameras/TriggerCamL" + std::to_string(levelNo + 1)));
        // Sunny is the one weather whose panel is not named after it: Rain gives RainPanel, but
        // Sunny gives DayPanel.
        const std::string panel = offered == WeatherType::Sunny ? "UI/WeatherOffer/DayPanel"
                                                                 : "UI/WeatherOffer/" + weatherName(offered) + "Panel";
        EXPECT_TRUE(shown(panel));
        EXPECT_FALSE(shown("UI/Controls"));
        press(panel + "/KeepBtn");
        w.frame();
        // The default of -1 matches no weather, so a missing key fails even when the offer was
        // Sunny, which is 0.
        EXPECT_EQ(w.prefs().getInt(keys::SelectedWeather, -1), static_cast<int>(offered));
        EXPECT_TRUE(shown("UI/Controls"));
        EXPECT_FALSE(shown(panel));
        w.runFor(14);
        EXPECT_TRUE(shown("FollowCamera"));
        EXPECT_FALSE(shown("UI/BlackPanel"));
    }
}

TEST_F(WeatherContentTest, DecliningTheOfferInTheSceneBringsTheStoredWeatherBack) {
    // Snow is stored so that the weather to return to differs from the Sunny default.
    w.prefs().setInt(keys::SelectedWeather, 2);
    play(2);  // content L1 on Player1
    w.runFor(kPastIntro);
    w.driveInto(*find("Vans/Player1"), *find("Levels/Level1/WeatherZone"));
    w.runFor(6);
    auto* offer = find("Weather/WeatherOffer")->get<PlayerWeatherTrigger>();
    ASSERT_TRUE(offer->triggered);
    const std::string panel = "UI/WeatherOffer/" +
                              (offer->pendingWeather == WeatherType::Sunny ? std::string("Day")
                                                                           : weatherName(offer->pendingWeather)) +
                              "Panel";
    press(panel + "/NoThanksBtn");
    EXPECT_TRUE(shown("UI/AD_Pannel"));
    // Declining does not restore the weather at once: the advert panel is up right after the
    // click, and the old look is checked 2.1 seconds later.
    w.runFor(2.1);
    EXPECT_EQ(WeatherController::instance->currentWeather, WeatherType::Snow);
    EXPECT_EQ(skyName(), "SkySnow");
    EXPECT_TRUE(shown("UI/Controls"));
    // Trying the offered weather and declining it must leave the stored choice as it was.
    EXPECT_EQ(w.prefs().getInt(keys::SelectedWeather), 2);
}

}  // namespace
}  // namespace vanride
