/*
 * Runs a WeatherController in a small scene from the WeatherTest fixture and compares what it
 * leaves in the render settings, light, effects, materials and log. The first frame starts the
 * controller, which reads the stored weather and applies it, so store and device values are set
 * before that frame. SetWeather then changes the look at once, while splashes follow on the next
 * frame and advert-gated weathers wait for the reward. Tests that count log lines or advert calls
 * often clear them just before the step they measure.
 */
#include <string>
#include <vector>

#include "WeatherFixture.h"
#include "core/PrefsKeys.h"
#include "support/ScriptedAdService.h"

namespace vanride::test {
namespace {

using Mode = ScriptedAdService::RewardMode;

// --- The weather table --------------------------------------------------------

struct Look {
    WeatherType weather;
    int sky;  // index into skies: SunnyThunder, RainSnow, Snow, Thunder
    const char* effects;  // rain, snow, dust switched on
    float light;
    // True expects soft shadows, false none at all.
    bool shadows;
    float reflection;
    // Fog colour in 0 to 255 channels; the test divides by 255, so Sunny's red of 161 is expected
    // as about 0.631.
    int r, g, b;
    float fogDensity;
};
// GoogleTest finds this by argument-dependent lookup, so it must stay in the same namespace as
// Look. It makes a failing case print its weather's name and not the bytes of the struct.
void PrintTo(const Look& l, std::ostream* os) { *os << weatherName(l.weather); }

// Some values are shared between rows: Rain and Snow have the same fog density and no shadows, and
// Sunny and Thunder share their fog density and soft shadows. A row is recognised by all its
// values together.
const Look kTable[] = {
    {WeatherType::Sunny, 0, "000", 1.5f, true, 0, 161, 184, 209, 0.0015f},
    {WeatherType::Rain, 1, "100", 0.5f, false, 0.65f, 113, 112, 107, 0.003f},
    {WeatherType::Snow, 2, "010", 0.4f, false, 0, 183, 179, 177, 0.003f},
    {WeatherType::Thunder, 3, "001", 0.75f, true, 0, 197, 169, 150, 0.0015f},
};

// Adds the parameter to the plain fixture, so the table test and the TEST_F tests below use the
// same scene.
class WeatherTableTest : public WeatherTest, public ::testing::WithParamInterface<Look> {};

TEST_P(WeatherTableTest, SetWeatherAppliesItsRowOfTheTable) {
    const Look row = GetParam();
    w.frame();  // start-up: Sunny, no stored weather
    // Start from another weather, so every value must change to the row's.
    wc->SetWeather(row.weather == WeatherType::Snow ? WeatherType::Rain : WeatherType::Snow);
    // Read after the detour through the other weather, so the difference of one checked below
    // comes from the single call under test.
    const auto recomputes = render().ambientRecomputes;
    w.log().clear();

    wc->SetWeather(row.weather);

    EXPECT_EQ(wc->currentWeather, row.weather);
    EXPECT_EQ(wc->GetCurrentWeather(), row.weather);
    EXPECT_EQ(render().skybox, skies[row.sky]);
    EXPECT_EQ(render().ambientSky, skies[row.sky]);
    EXPECT_EQ(render().ambientRecomputes, recomputes + 1);
    EXPECT_EQ(render().ambientLight, skies[row.sky]->color);
    EXPECT_FLOAT_EQ(light->intensity, row.light);
    EXPECT_EQ(light->shadows, row.shadows ? Shadows::Soft : Shadows::None);
    EXPECT_FLOAT_EQ(render().reflectionIntensity, row.reflection);
    EXPECT_FLOAT_EQ(render().fogColor.r, static_cast<float>(row.r) / 255.0f);
    EXPECT_FLOAT_EQ(render().fogColor.g, static_cast<float>(row.g) / 255.0f);
    EXPECT_FLOAT_EQ(render().fogColor.b, static_cast<float>(row.b) / 255.0f);
    EXPECT_FLOAT_EQ(render().fogColor.a, 1);
    EXPECT_FLOAT_EQ(render().fogDensity, row.fogDensity);
    // The platform's settings are the loaded scene's.
    EXPECT_EQ(&RenderSettings::active(), &render());

    // Only the first four effects of each kind belong to vans; 4 and 5 keep
    // the state the scene gave them.
    auto four = [](char on) { return std::string(4, on) + "11"; };
    // With '1' the expected pattern is "111111" and with '0' it is "000011": the last two digits
    // are the effects no van owns.
    EXPECT_EQ(pattern(rain), four(row.effects[0]));
    EXPECT_EQ(pattern(snow), four(row.effects[1]));
    EXPECT_EQ(pattern(dust), four(row.effects[2]));

    // The weather's number is also the index of its materials and of its name in the fixture, so
    // the enum and those lists must keep the same order.
    const int k = static_cast<int>(row.weather);
    // Whole lists are compared where the length matters too, so a renderer left with an extra or
    // missing material fails.
    EXPECT_EQ(checkpost->materials, std::vector<const Material*>{mat(k, "Checkpost")});
    EXPECT_EQ(cityRoad->materials, list(k, "CityRoad", 4));
    for (auto* z : zebras) EXPECT_EQ(z->materials[0], mat(k, "Zebra"));
    EXPECT_EQ(terrainRoad->materials[0], mat(k, "TerrainRoad"));
    for (auto* t : terrains) EXPECT_EQ(t->materials[0], mat(k, "MainTerrain"));
    EXPECT_EQ(cityGround->materials[0], mat(k, "CityGround"));
    for (auto* s : smallGrounds) EXPECT_EQ(s->materials, list(k, "Small", 2));
    for (auto* t : trees) EXPECT_EQ(t->materials[0], mat(k, "Tree"));
    for (auto* d : doubles) EXPECT_EQ(d->materials, list(k, "Double", 2));

    // One change writes exactly one line. The assertion on the size also guards the index below.
    ASSERT_EQ(w.log().lines().size(), 1u);
    EXPECT_EQ(w.log().lines()[0].message, weatherLine(kWeathers[k]));
    EXPECT_EQ(w.log().lines()[0].level, LogLevel::Info);
}

INSTANTIATE_TEST_SUITE_P(FourWeathers, WeatherTableTest, ::testing::ValuesIn(kTable));

TEST_F(WeatherTest, AWeatherOutsideTheFourChangesNothingButItsNumber) {
    w.frame();
    // Rain is set first because it differs from the start-up look; a fallback to Sunny would then
    // show up in the sky, fog, light and materials.
    wc->SetWeather(WeatherType::Rain);
    const auto sky = render().skybox;
    const auto materials = cityRoad->materials;
    w.log().clear();

    wc->SetWeather(static_cast<WeatherType>(9));
    // The number is taken over even though no look belongs to it, so currentWeather can hold a
    // value outside the enum's names.
    EXPECT_EQ(static_cast<int>(wc->currentWeather), 9);
    EXPECT_EQ(render().skybox, sky);
    EXPECT_FLOAT_EQ(render().fogDensity, 0.003f);
    EXPECT_FLOAT_EQ(light->intensity, 0.5f);
    EXPECT_EQ(cityRoad->materials, materials);
    EXPECT_EQ(pattern(rain), "111111");
    // Without a name to print, the log line carries the bare number.
    EXPECT_TRUE(w.log().contains("Weather changed to: 9"));
    // Four usable materials are passed, so the null result comes from the unknown number and not
    // from an unset material.
    EXPECT_EQ(WeatherController::GetMaterialForWeather(static_cast<WeatherType>(9), mat(0, "Tree"), mat(1, "Tree"),
                                                       mat(2, "Tree"), mat(3, "Tree")),
              nullptr);
    // Not raining: the splashes go off.
    splashes[0]->setActive(true);
    w.frame();
    EXPECT_FALSE(splashes[0]->activeSelf());
}

// --- Start-up -----------------------------------------------------------------

TEST_F(WeatherTest, InstanceIsPublishedBeforeTheFirstFrameAndClearedWithTheObject) {
    // Creating the component does not publish it; that happens in the first frame, so code that
    // runs earlier finds null here.
    EXPECT_EQ(WeatherController::instance, nullptr);
    w.frame();
    EXPECT_EQ(WeatherController::instance, wc);
    // Clearing is checked after a further frame, not straight after the removal.
    wc->object().remove();
    w.frame();
    EXPECT_EQ(WeatherController::instance, nullptr);
}

TEST_F(WeatherTest, ThunderShowsItsOwnSkyAndWithoutOneTheSunnySky) {
    w.frame();
    wc->SetWeather(WeatherType::Thunder);
    EXPECT_EQ(render().skybox, skies[3]);
    EXPECT_EQ(render().ambientLight, skies[3]->color);
    // Rain puts another sky up before the thunder sky is taken away. The sunny sky seen at the end
    // must therefore have been set by the last call and cannot be a leftover.
    wc->SetWeather(WeatherType::Rain);
    wc->skyboxThunder = nullptr;
    wc->SetWeather(WeatherType::Thunder);
    EXPECT_EQ(render().skybox, skies[0]);
}

TEST_F(WeatherTest, WithoutAStoredWeatherSunnyIsTheOnlyLine) {
    // Drops whatever was logged while the scene was built, so the single line expected below comes
    // from start-up.
    w.log().clear();
    w.frame();
    EXPECT_EQ(wc->currentWeather, WeatherType::Sunny);
    EXPECT_EQ(render().skybox, skies[0]);
    EXPECT_FLOAT_EQ(light->intensity, 1.5f);
    ASSERT_EQ(w.log().lines().size(), 1u);
    EXPECT_EQ(w.log().lines()[0].message, weatherLine("Sunny"));
}

TEST_F(WeatherTest, StoredSnowIsAppliedAndItsTwoLinesComeInOrder) {
    w.prefs().setInt(keys::SelectedWeather, 2);
    w.log().clear();
    w.frame();
    EXPECT_EQ(wc->currentWeather, WeatherType::Snow);
    EXPECT_EQ(render().skybox, skies[2]);
    // The first four digits are the vans' snow effects switched on; the last two are the ones the
    // controller leaves as the scene had them.
    EXPECT_EQ(pattern(snow), "111111");
    ASSERT_EQ(w.log().lines().size(), 2u);
    // The change is logged before the note about its source, so the stored weather has already
    // been applied when the second line is written.
    EXPECT_EQ(w.log().lines()[0].message, weatherLine("Snow"));
    EXPECT_EQ(w.log().lines()[1].message, "Weather loaded from MainMenu selection: Snow");
    EXPECT_EQ(w.log().lines()[1].level, LogLevel::Info);
}

TEST_F(WeatherTest, AStoredNumberOutsideTheFourIsTreatedAsSunnyWithOneWarning) {
    w.prefs().setInt(keys::SelectedWeather, 7);
    // The scene was saved in a rainy look: the stored number must not leave it.
    render().skybox = skies[1];
    light->intensity = 0.5f;
    w.frame();
    EXPECT_EQ(wc->currentWeather, WeatherType::Sunny);
    EXPECT_EQ(render().skybox, skies[0]);
    EXPECT_FLOAT_EQ(light->intensity, 1.5f);
    EXPECT_EQ(cityRoad->materials, list(0, "CityRoad", 4));
    std::size_t warnings = 0;
    // Start-up also writes info lines, so warnings are counted by level. Each one has to name the
    // rejected number, or nobody could tell from the log what was stored.
    for (const auto& line : w.log().lines())
        if (line.level == LogLevel::Warning) {
            ++warnings;
            EXPECT_NE(line.message.find('7'), std::string::npos) << line.message;
        }
    EXPECT_EQ(warnings, 1u);
    EXPECT_TRUE(w.log().contains("Weather loaded from MainMenu selection: Sunny"));
    // The store keeps what the player had: the controller never writes it.
    EXPECT_EQ(w.prefs().getInt(keys::SelectedWeather), 7);
}

TEST_F(WeatherTest, LowMemoryDevicesRenderWithoutShadows) {
    struct Case {
        int memoryMB;
        bool lowMemory;
    };
    // The limit is inclusive: 4000 MB still counts as low memory and 4001 does not.
    for (Case c : {Case{4000, true}, Case{4001, false}, Case{2048, true}}) {
        SCOPED_TRACE(c.memoryMB);
        // The controller judges the memory at start-up, so each case needs a fresh world, and the
        // size is set before its first frame. This world replaces the fixture's services and
        // leaves none installed when it goes, so the fixture's world is not used again in this
        // test.
        TestWorld world;
        Device::instance().setSystemMemoryMB(c.memoryMB);
        SceneObject& sun = world.object("Sun");
        Light& l = sun.add<Light>();
        auto& controller = world.object("Weather").add<WeatherController>();
        controller.D_Light = &sun;
        world.frame();
        EXPECT_EQ(controller.disableShadowsGlobally, c.lowMemory);
        EXPECT_EQ(world.log().contains("Low memory device detected. Shadows will be disabled."), c.lowMemory);
        // Only these two weathers ask for shadows. Rain and Snow have none on any device and would
        // prove nothing here.
        for (WeatherType sunnyOrThunder : {WeatherType::Sunny, WeatherType::Thunder}) {
            controller.SetWeather(sunnyOrThunder);
            EXPECT_EQ(l.shadows, c.lowMemory ? Shadows::None : Shadows::Soft);
        }
    }
}

// --- Materials ------------------------------------------------------------------

TEST_F(WeatherTest, ACityRoadListOfThreeLeavesTheCityRoadAloneWhileTheRestChanges) {
    w.frame();
    const auto before = cityRoad->materials;
    // Three materials for a road of four: the list is refused as a whole, so the first three slots
    // are not changed either.
    wc->rainMaterials_CityRoad = list(1, "CityRoad", 3);
    wc->SetWeather(WeatherType::Rain);
    EXPECT_EQ(cityRoad->materials, before);
    EXPECT_EQ(checkpost->materials[0], mat(1, "Checkpost"));
    EXPECT_EQ(cityGround->materials[0], mat(1, "CityGround"));
    for (auto* d : doubles) EXPECT_EQ(d->materials, list(1, "Double", 2));
}

TEST_F(WeatherTest, UnsetOrShortMaterialsKeepTheirTargetsOnly) {
    w.frame();  // Sunny everywhere
    // Each line up to the call breaks one target in a different way. The checks after it show that
    // a broken entry costs its own target the change and nothing else.
    wc->rainMaterial_CityCheckpostRoad = nullptr;   // unset material
    wc->rainMaterials_CitySmallGround = {mat(1, "Small0")};  // one of two
    // The list still has four entries, but one hole is enough to leave all four road materials on
    // Sunny.
    wc->rainMaterials_CityRoad[2] = nullptr;        // a hole in the list
    wc->ZebraCrossing_Mesh.push_back(nullptr);      // an unset renderer
    wc->treeTypes.push_back(TreeType{});            // no meshes
    // This set names a renderer that an earlier, complete set already covers, and offers one rain
    // material. Had it been applied, it would have overwritten the pair expected on doubles[0]
    // below.
    wc->doubleMaterialTypes.push_back(DoubleMaterialType{{doubles[0]}, {}, {mat(1, "Double0")}, {}, {}});
    wc->SetWeather(WeatherType::Rain);

    EXPECT_EQ(checkpost->materials[0], mat(0, "Checkpost"));
    for (auto* s : smallGrounds) EXPECT_EQ(s->materials, list(0, "Small", 2));
    EXPECT_EQ(cityRoad->materials, list(0, "CityRoad", 4));
    for (auto* z : zebras) EXPECT_EQ(z->materials[0], mat(1, "Zebra"));
    for (auto* t : trees) EXPECT_EQ(t->materials[0], mat(1, "Tree"));
    // The short double set is skipped; the full one before it still applied.
    EXPECT_EQ(doubles[0]->materials, list(1, "Double", 2));
    EXPECT_EQ(terrainRoad->materials[0], mat(1, "TerrainRoad"));
    // Unset surface materials are skipped without the warning that belongs to a missing sky.
    EXPECT_FALSE(w.log().contains("Skybox material is missing."));
}

TEST_F(WeatherTest, AMissingSkyOrLightStillAppliesTheRest) {
    w.frame();
    wc->skyboxRainSnow = nullptr;
    wc->D_Light = nullptr;
    const auto recomputes = render().ambientRecomputes;
    wc->SetWeather(WeatherType::Rain);
    // With no sky to show, the Sunny one stays up and the ambient light is not recomputed; fog,
    // reflections, effects and materials still change to Rain.
    EXPECT_EQ(render().skybox, skies[0]);
    EXPECT_EQ(render().ambientRecomputes, recomputes);
    // The log was not cleared, so this also shows that start-up, with its sky set, did not warn.
    EXPECT_EQ(w.log().matching("Skybox material is missing.").size(), 1u);
    EXPECT_EQ(w.log().matching("Skybox material is missing.")[0].level, LogLevel::Warning);
    // The light object still exists but the controller no longer refers to it, so it keeps Sunny's
    // intensity.
    EXPECT_FLOAT_EQ(light->intensity, 1.5f);
    EXPECT_FLOAT_EQ(render().fogDensity, 0.003f);
    EXPECT_FLOAT_EQ(render().reflectionIntensity, 0.65f);
    EXPECT_EQ(pattern(rain), "111111");
    EXPECT_EQ(cityGround->materials[0], mat(1, "CityGround"));
}

// --- Water splashes ----------------------------------------------------------------

TEST_F(WeatherTest, RainSplashesUnderAVanThatMovedMoreThanTheThresholdThisFrame) {
    w.prefs().setInt(keys::SelectedWeather, 1);
    w.frame();
    // A second rainy frame with every van standing still gives the dry starting point.
    w.frame();
    EXPECT_EQ(pattern(splashes), "0000");

    // 0.02 in one frame switches it on for that frame; 0.005 does not.
    vans[1]->setPosition(vans[1]->position() + Vec3{0.02f, 0, 0});
    vans[2]->setPosition(vans[2]->position() + Vec3{0.005f, 0, 0});
    w.frame();
    EXPECT_EQ(pattern(splashes), "0100");
    // Nothing moved since the last frame, so the splash goes off again by itself.
    w.frame();
    EXPECT_EQ(pattern(splashes), "0000");

    // Slow creeping never splashes: the distance is per frame.
    for (int i = 0; i < 10; ++i) {
        // Ten steps of 0.009 add up to 0.09, far more than the 0.02 that splashed above. A
        // distance summed over frames would switch the splash on.
        vans[3]->setPosition(vans[3]->position() + Vec3{0, 0, 0.009f});
        w.frame();
        EXPECT_FALSE(splashes[3]->activeSelf());
    }
}

TEST_F(WeatherTest, SwitchingFromRainToSnowDriesEverySplashOnTheNextFrame) {
    w.prefs().setInt(keys::SelectedWeather, 1);
    w.frame();
    for (auto* v : vans) v->setPosition(v->position() + Vec3{1, 0, 0});
    w.frame();
    EXPECT_EQ(pattern(splashes), "1111");
    wc->SetWeather(WeatherType::Snow);
    // SetWeather does not touch the splashes; the per-frame update turns them off once it finds
    // that it is no longer raining.
    EXPECT_EQ(pattern(splashes), "1111");
    w.frame();
    EXPECT_EQ(pattern(splashes), "0000");
}

TEST_F(WeatherTest, TheFirstRainyFrameComparesWithTheStartPosition) {
    w.frame();  // Sunny: positions remembered at start-up only
    vans[0]->setPosition(vans[0]->position() + Vec3{0, 0, 5});
    w.frame();
    wc->SetWeather(WeatherType::Rain);
    w.frame();
    // Van 0 did not move in the rainy frame. It splashes because dry frames do not refresh the
    // remembered positions, so its distance is still the 5 units from where it started.
    EXPECT_TRUE(splashes[0]->activeSelf());
    EXPECT_FALSE(splashes[1]->activeSelf());
}

TEST_F(WeatherTest, FewerSplashesThanVansWarnsOnceAndSplashesTheRest) {
    // Two splashes for four vans: vans 0 and 1 keep theirs, and vans 2 and 3 have none to switch
    // on.
    wc->waterEffects = {splashes[0], splashes[1]};
    w.prefs().setInt(keys::SelectedWeather, 1);
    w.frame();
    for (int i = 0; i < 3; ++i) {
        // Every van moves in each of the three rainy frames, so a warning given per frame or per
        // van would be counted more than once.
        for (auto* v : vans) v->setPosition(v->position() + Vec3{1, 0, 0});
        w.frame();
    }
    EXPECT_EQ(pattern(splashes), "1100");
    EXPECT_EQ(w.log().containing("waterEffects").size(), 1u);
    EXPECT_EQ(w.log().containing("waterEffects")[0].level, LogLevel::Warning);
}

// --- The advert-gated weathers -------------------------------------------------------

TEST_F(WeatherTest, SetRainWeatherOfflineShowsThePanelForThreeSecondsAndKeepsTheWeather) {
    Device::instance().setInternetOverride(false);
    w.frame();
    w.ads().clear();
    const double t = w.time();
    wc->SetRainWeather();
    EXPECT_TRUE(panel->activeSelf());
    EXPECT_EQ(w.log().matching("No internet connection detected, showing No Internet Panel.").size(), 1u);
    // The panel is checked one and a half frames either side of the three seconds, because time
    // moves in whole frames and the exact moment may fall on either neighbour.
    w.runUntil(t + 3 - 1.5 * kFrame);
    EXPECT_TRUE(panel->activeSelf());
    w.runUntil(t + 3 + 1.5 * kFrame);
    EXPECT_FALSE(panel->activeSelf());
    EXPECT_EQ(wc->currentWeather, WeatherType::Sunny);
    // Offline, the request ends at the panel and no advert is asked for.
    EXPECT_EQ(w.ads().count(AdOp::ShowRewarded), 0u);
}

TEST_F(WeatherTest, TheAdvertGatedWeathersApplyOnlyWhenTheRewardIsEarned) {
    Device::instance().setInternetOverride(true);
    w.frame();
    // In manual mode the advert stays open until finishRewarded is called, which lets the test
    // look at the weather while it is still running.
    w.ads().setRewardMode(Mode::Manual);
    // Handlers as lambdas: g++ 12's UBSan misreads a call through a member
    // function pointer held in a braced list as a misaligned access.
    struct Case {
        void (*handler)(WeatherController&);
        WeatherType weather;
    };
    const Case cases[] = {
        {[](WeatherController& c) { c.SetRainWeather(); }, WeatherType::Rain},
        {[](WeatherController& c) { c.SetSnowWeather(); }, WeatherType::Snow},
        {[](WeatherController& c) { c.SetThunderWeather(); }, WeatherType::Thunder},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(weatherName(c.weather));
        // Sunny needs no advert, so it resets each round directly; clearing the calls afterwards
        // limits the count to this round's request.
        wc->SetSunnyWeather();
        w.ads().clear();
        c.handler(*wc);
        ASSERT_EQ(w.ads().count(AdOp::ShowRewarded), 1u);
        w.frame();
        EXPECT_EQ(wc->currentWeather, WeatherType::Sunny);  // not before the reward
        ASSERT_TRUE(w.ads().finishRewarded(false));         // closed early
        w.frame();
        EXPECT_EQ(wc->currentWeather, WeatherType::Sunny);
        // Asks again after the advert was closed early: a refused reward must not block the next
        // attempt.
        c.handler(*wc);
        ASSERT_TRUE(w.ads().finishRewarded(true));
        w.frame();
        EXPECT_EQ(wc->currentWeather, c.weather);
        EXPECT_FALSE(panel->activeSelf());
    }
    // Earning a weather here changes the running scene only; the player's stored choice is not
    // written.
    EXPECT_EQ(w.prefs().hasKey(keys::SelectedWeather), false);
}

TEST_F(WeatherTest, SunnyNeedsNoAdvertAndNoAdServiceMeansNothingHappens) {
    Device::instance().setInternetOverride(true);
    // Starting in Snow makes the switch to Sunny a real change and not a repeat of the default.
    w.prefs().setInt(keys::SelectedWeather, 2);
    w.frame();
    w.ads().clear();
    wc->SetSunnyWeather();
    EXPECT_EQ(wc->currentWeather, WeatherType::Sunny);
    EXPECT_TRUE(w.ads().calls().empty());

    w.withoutAds();
    wc->SetSnowWeather();
    // A whole second is run so that a delayed change or a late panel would still be noticed.
    w.runFor(1);
    EXPECT_EQ(wc->currentWeather, WeatherType::Sunny);
    EXPECT_FALSE(panel->activeSelf());
}

}  // namespace
}  // namespace vanride::test
