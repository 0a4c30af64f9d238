/*
 * Builds a fresh scene around one weather controller before each test and keeps pointers to the
 * parts, so a test can compare what a renderer, light or effect object shows later with what was
 * put in. Materials are found by a name made of weather and target, and small helpers turn a
 * weather's index into such names. SetUp registers the materials first, then creates the renderers
 * and hands both to the controller. No frame has run when SetUp returns, so a test can still store
 * settings or switch objects off before the controller starts.
 */
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "platform/Device.h"
#include "platform/Light.h"
#include "platform/Material.h"
#include "platform/MeshRenderer.h"
#include "platform/RenderSettings.h"
#include "support/TestWorld.h"
#include "weather/WeatherController.h"

namespace vanride::test {

// A gameplay scene with a weather controller whose every target is set: one
// material per weather and target (named "<weather>.<target>"), the three
// skies, a main light, six effect objects of each kind (only four belong to
// van slots), four vans and their splashes. The first frame (the
// controller's start-up) is left to the test.
class WeatherTest : public ::testing::Test {
protected:
    // One frame at 60 per second, about 0.0167 s. Tests use multiples of it as the margin around
    // an expected instant.
    static constexpr double kFrame = 1.0 / 60.0;
    // The position is the weather's index in mat, four and list: 0 Sunny, 1 Rain, 2 Snow, 3
    // Thunder. SetUp registers the materials under these same strings, so lookups and names stay
    // in step.
    static constexpr std::array<const char*, 4> kWeathers{"Sunny", "Rain", "Snow", "Thunder"};

    TestWorld w;
    WeatherController* wc = nullptr;
    Light* light = nullptr;
    SceneObject* panel = nullptr;
    MeshRenderer* checkpost = nullptr;
    MeshRenderer* cityRoad = nullptr;
    std::vector<MeshRenderer*> zebras, terrains, smallGrounds, trees, doubles;
    MeshRenderer* terrainRoad = nullptr;
    MeshRenderer* cityGround = nullptr;
    const Material* designerMaterial = nullptr;  // what every renderer starts with
    std::array<const Material*, 4> skies{};       // SunnyThunder, RainSnow, Snow, Thunder
    std::vector<SceneObject*> rain, snow, dust, vans, splashes;

    // Looks the material up by its joined name: mat("Rain", "Zebra") asks for "Rain.Zebra". The
    // target has to be one of those SetUp registers.
    const Material* mat(const std::string& weather, const std::string& target) {
        return w.scene().material(weather + "." + target);
    }
    const Material* mat(int weather, const std::string& target) { return mat(kWeathers[weather], target); }
    // The result keeps the order of kWeathers, which is why SetUp can hand out elements 0 to 3 as
    // sunny, rain, snow and thunder.
    std::array<const Material*, 4> four(const std::string& target) {
        return {mat(0, target), mat(1, target), mat(2, target), mat(3, target)};
    }
    // Numbers the names from 0: list(2, "Small", 2) gives "Snow.Small0" and "Snow.Small1". A
    // larger n needs more numbered targets in SetUp.
    std::vector<const Material*> list(int weather, const std::string& target, int n) {
        std::vector<const Material*> out;
        for (int i = 0; i < n; ++i) out.push_back(mat(weather, target + std::to_string(i)));
        return out;
    }

    // Fills the slots with the designer material, so a slot that no weather has reached is
    // recognised by its pointer.
    MeshRenderer& renderer(const std::string& name, std::size_t slots) {
        auto& r = w.object(name).add<MeshRenderer>();
        r.materials.assign(slots, designerMaterial);
        return r;
    }

    void SetUp() override {
        Scene& scene = w.scene();
        // Has to come before the first call of renderer(), which copies this pointer into the
        // slots.
        designerMaterial = &scene.addMaterial({"Designer", {}, "", {}});
        // Materials of every weather: single ones and the slots of the lists.
        const std::vector<std::string> targets = {"Checkpost", "Zebra", "TerrainRoad", "MainTerrain", "CityGround",
                                                  "Tree",      "CityRoad0", "CityRoad1", "CityRoad2", "CityRoad3",
                                                  "Small0",    "Small1",    "Double0",   "Double1"};
        // Four weathers times 14 targets make 56 materials, from "Sunny.Checkpost" to
        // "Thunder.Double1".
        for (const char* weather : kWeathers)
            for (const auto& t : targets) scene.addMaterial({std::string(weather) + "." + t, {}, "", {}});
        // The skies lie outside the weather and target naming, so their pointers are kept for
        // comparing with the scene's skybox.
        skies[0] = &scene.addMaterial({"SkySunnyThunder", {0.6f, 0.7f, 0.9f, 1}, "", {}});
        skies[1] = &scene.addMaterial({"SkyRainSnow", {0.3f, 0.3f, 0.35f, 1}, "", {}});
        skies[2] = &scene.addMaterial({"SkySnow", {0.8f, 0.8f, 0.85f, 1}, "", {}});
        skies[3] = &scene.addMaterial({"SkyThunder", {0.72f, 0.6f, 0.45f, 1}, "", {}});

        SceneObject& owner = w.object("WeatherController");
        wc = &owner.add<WeatherController>();
        // Starts inactive, so finding it active later means that something has shown it.
        panel = &w.object("NoInternet", nullptr, false);
        wc->NoInternet_Pannel = panel;

        checkpost = &renderer("Checkpost", 1);
        wc->CityCheckpostRoad_Mesh = checkpost;
        auto cp = four("Checkpost");
        wc->sunnyMaterial_CityCheckpostRoad = cp[0];
        wc->rainMaterial_CityCheckpostRoad = cp[1];
        wc->snowMaterial_CityCheckpostRoad = cp[2];
        wc->thunderMaterial_CityCheckpostRoad = cp[3];

        // Four slots, to match the four materials in each weather's list.
        cityRoad = &renderer("CityRoad", 4);
        wc->CityRoad_Mesh = cityRoad;
        wc->sunnyMaterials_CityRoad = list(0, "CityRoad", 4);
        wc->rainMaterials_CityRoad = list(1, "CityRoad", 4);
        wc->snowMaterials_CityRoad = list(2, "CityRoad", 4);
        wc->thunderMaterials_CityRoad = list(3, "CityRoad", 4);

        for (int i = 0; i < 2; ++i) zebras.push_back(&renderer("Zebra" + std::to_string(i), 1));
        wc->ZebraCrossing_Mesh = zebras;
        auto zb = four("Zebra");
        wc->sunnyMaterial_ZebraCrossing = zb[0];
        wc->rainMaterial_ZebraCrossing = zb[1];
        wc->snowMaterial_ZebraCrossing = zb[2];
        wc->thunderMaterial_ZebraCrossing = zb[3];

        terrainRoad = &renderer("TerrainRoad", 1);
        wc->TerrainRoad_Mesh = terrainRoad;
        auto tr = four("TerrainRoad");
        wc->sunnyMaterial_TerrainRoad = tr[0];
        wc->rainMaterial_TerrainRoad = tr[1];
        wc->snowMaterial_TerrainRoad = tr[2];
        wc->thunderMaterial_TerrainRoad = tr[3];

        for (int i = 0; i < 2; ++i) terrains.push_back(&renderer("Terrain" + std::to_string(i), 1));
        wc->MainTerrain_Mesh = terrains;
        auto mt = four("MainTerrain");
        wc->sunnyMaterial_MainTerrain = mt[0];
        wc->rainMaterial_MainTerrain = mt[1];
        wc->snowMaterial_MainTerrain = mt[2];
        wc->thunderMaterial_MainTerrain = mt[3];

        cityGround = &renderer("CityGround", 1);
        wc->City_Ground_Mesh = cityGround;
        auto cg = four("CityGround");
        wc->sunnyMaterial_CityGround = cg[0];
        wc->rainMaterial_CityGround = cg[1];
        wc->snowMaterial_CityGround = cg[2];
        wc->thunderMaterial_CityGround = cg[3];

        // Both renderers share one list per weather. The 2 given to list counts the slots of a
        // renderer, not the renderers.
        for (int i = 0; i < 2; ++i) smallGrounds.push_back(&renderer("Small" + std::to_string(i), 2));
        wc->City_SmallGround = smallGrounds;
        wc->sunnyMaterials_CitySmallGround = list(0, "Small", 2);
        wc->rainMaterials_CitySmallGround = list(1, "Small", 2);
        wc->snowMaterials_CitySmallGround = list(2, "Small", 2);
        wc->thunderMaterials_CitySmallGround = list(3, "Small", 2);

        for (int i = 0; i < 2; ++i) trees.push_back(&renderer("Tree" + std::to_string(i), 1));
        auto tm = four("Tree");
        // Filled by position: the renderers first, then the materials in the order of kWeathers.
        wc->treeTypes = {TreeType{trees, tm[0], tm[1], tm[2], tm[3]}};

        for (int i = 0; i < 2; ++i) doubles.push_back(&renderer("Double" + std::to_string(i), 2));
        wc->doubleMaterialTypes = {DoubleMaterialType{doubles, list(0, "Double", 2), list(1, "Double", 2),
                                                      list(2, "Double", 2), list(3, "Double", 2)}};

        SceneObject& sun = w.object("Sun");
        // The controller is given the object, not this component. The known starting intensity and
        // shadows let a test see a change.
        light = &sun.add<Light>();
        light->intensity = 1;
        light->shadows = Shadows::Hard;
        wc->D_Light = &sun;
        wc->skyboxSunnyThunder = skies[0];
        wc->skyboxRainSnow = skies[1];
        wc->skyboxSnow = skies[2];
        wc->skyboxThunder = skies[3];

        // These start active, unlike the splashes below, so a test can see which ones get switched
        // off.
        for (int i = 0; i < 6; ++i) {
            rain.push_back(&w.object("Rain" + std::to_string(i)));
            snow.push_back(&w.object("Snow" + std::to_string(i)));
            dust.push_back(&w.object("Dust" + std::to_string(i)));
        }
        wc->RainEffects = rain;
        wc->SnowEffects = snow;
        wc->DustEffects = dust;

        // The vans stand 10 units apart along x, at 0, 10, 20 and 30, so no two share a place.
        for (int i = 0; i < 4; ++i) {
            vans.push_back(&w.object("Van" + std::to_string(i)));
            vans.back()->setPosition({10.0f * static_cast<float>(i), 0, 0});
            splashes.push_back(&w.object("Splash" + std::to_string(i), nullptr, false));
        }
        wc->players = vans;
        wc->waterEffects = splashes;
    }

    // Null is accepted as well, because a controller that was inactive from the beginning has
    // published nothing.
    void TearDown() override {
        // The controller of a finished test must not answer for the next.
        EXPECT_TRUE(WeatherController::instance == nullptr || WeatherController::instance == wc);
    }

    RenderSettings& render() { return w.scene().renderSettings(); }

    // Which elements are active, as a string of 0 and 1 ("1111").
    static std::string pattern(const std::vector<SceneObject*>& objects) {
        // Reads the object's own flag, not whether its parents are active. Characters follow the
        // order of the vector: six objects with the first four on give "111100".
        std::string s;
        for (auto* o : objects) s += o->activeSelf() ? '1' : '0';
        return s;
    }
    static std::string weatherLine(const char* name) { return std::string("Weather changed to: ") + name; }
};

}  // namespace vanride::test
