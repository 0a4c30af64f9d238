#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/Warnings.h"
#include "platform/Behaviour.h"
#include "platform/Describe.h"
#include "platform/Material.h"
#include "platform/Math.h"
#include "platform/MeshRenderer.h"
#include "platform/SceneObject.h"
#include "platform/TimedSequence.h"
#include "weather/WeatherType.h"

namespace vanride {

// Trees whose one material changes with the weather.
struct TreeType {
    static constexpr const char* recordName = "TreeType";
    std::vector<MeshRenderer*> treeMeshes;
    const Material* sunnyMaterial = nullptr;
    const Material* rainMaterial = nullptr;
    const Material* snowMaterial = nullptr;
    const Material* thunderMaterial = nullptr;

    static void describe(Describe<TreeType>& d);
};

// Meshes with two material slots that change together with the weather.
struct DoubleMaterialType {
    static constexpr const char* recordName = "DoubleMaterialType";
    std::vector<MeshRenderer*> meshes;
    std::vector<const Material*> sunnyMaterials = std::vector<const Material*>(2);
    std::vector<const Material*> rainMaterials = std::vector<const Material*>(2);
    std::vector<const Material*> snowMaterials = std::vector<const Material*>(2);
    std::vector<const Material*> thunderMaterials = std::vector<const Material*>(2);

    static void describe(Describe<DoubleMaterialType>& d);
};

// Gives the gameplay scene its weather: sky, fog, main light, reflections,
// the road, ground, terrain and tree materials, and the weather effects on
// the vans. Before its first frame it applies the weather the player chose
// ("SelectedWeather"); while it rains it splashes water under every moving
// van. The level scripts, the weather offers and the van paint reach it
// through instance.
class WeatherController : public Behaviour {
public:
    // The controller of the loaded gameplay scene, published before its
    // first frame (not at creation): test it before use.
    static inline WeatherController* instance = nullptr;

    // Designer fields, in declaration order.
    SceneObject* NoInternet_Pannel = nullptr;

    MeshRenderer* CityCheckpostRoad_Mesh = nullptr;
    const Material* sunnyMaterial_CityCheckpostRoad = nullptr;
    const Material* rainMaterial_CityCheckpostRoad = nullptr;
    const Material* snowMaterial_CityCheckpostRoad = nullptr;
    const Material* thunderMaterial_CityCheckpostRoad = nullptr;

    MeshRenderer* CityRoad_Mesh = nullptr;
    std::vector<const Material*> sunnyMaterials_CityRoad = std::vector<const Material*>(4);
    std::vector<const Material*> rainMaterials_CityRoad = std::vector<const Material*>(4);
    std::vector<const Material*> snowMaterials_CityRoad = std::vector<const Material*>(4);
    std::vector<const Material*> thunderMaterials_CityRoad = std::vector<const Material*>(4);

    std::vector<MeshRenderer*> ZebraCrossing_Mesh;
    const Material* sunnyMaterial_ZebraCrossing = nullptr;
    const Material* rainMaterial_ZebraCrossing = nullptr;
    const Material* snowMaterial_ZebraCrossing = nullptr;
    const Material* thunderMaterial_ZebraCrossing = nullptr;

    MeshRenderer* TerrainRoad_Mesh = nullptr;
    const Material* sunnyMaterial_TerrainRoad = nullptr;
    const Material* rainMaterial_TerrainRoad = nullptr;
    const Material* snowMaterial_TerrainRoad = nullptr;
    const Material* thunderMaterial_TerrainRoad = nullptr;

    std::vector<MeshRenderer*> MainTerrain_Mesh;
    const Material* sunnyMaterial_MainTerrain = nullptr;
    const Material* rainMaterial_MainTerrain = nullptr;
    const Material* snowMaterial_MainTerrain = nullptr;
    const Material* thunderMaterial_MainTerrain = nullptr;

    MeshRenderer* City_Ground_Mesh = nullptr;
    const Material* sunnyMaterial_CityGround = nullptr;
    const Material* rainMaterial_CityGround = nullptr;
    const Material* snowMaterial_CityGround = nullptr;
    const Material* thunderMaterial_CityGround = nullptr;

    std::vector<MeshRenderer*> City_SmallGround;
    std::vector<const Material*> sunnyMaterials_CitySmallGround = std::vector<const Material*>(2);
    std::vector<const Material*> rainMaterials_CitySmallGround = std::vector<const Material*>(2);
    std::vector<const Material*> snowMaterials_CitySmallGround = std::vector<const Material*>(2);
    std::vector<const Material*> thunderMaterials_CitySmallGround = std::vector<const Material*>(2);

    std::vector<TreeType> treeTypes;
    std::vector<DoubleMaterialType> doubleMaterialTypes;

    SceneObject* D_Light = nullptr;

    const Material* skyboxSunnyThunder = nullptr;
    const Material* skyboxRainSnow = nullptr;
    const Material* skyboxSnow = nullptr;
    // Thunder's own dusty sky; without it Thunder shows skyboxSunnyThunder.
    const Material* skyboxThunder = nullptr;

    // Effect objects of the vans; entry i belongs to van slot i, and only
    // the first four are ever switched.
    std::vector<SceneObject*> RainEffects;
    std::vector<SceneObject*> SnowEffects;
    std::vector<SceneObject*> DustEffects;

    std::vector<SceneObject*> players;
    // Entry i is the water splash of players entry i.
    std::vector<SceneObject*> waterEffects;

    // Set by the code: where each van stood on the last rainy frame.
    std::vector<Vec3> lastPlayerPositions;

    float movementThreshold = 0.01f;  // scene units a frame
    bool disableShadowsGlobally = false;  // forced on low-memory devices

    // The weather last applied (may hold a number outside the four when
    // code asks for one).
    WeatherType currentWeather = WeatherType::Sunny;

    static void describe(Describe<WeatherController>& d);

    void onStart() override;
    void onUpdate() override;
    void onDestroy() override;

    void SetWeather(WeatherType weather);
    void ApplyMaterials(WeatherType weather);
    void SetPerPlayerWeatherEffects(bool rain, bool snow, bool dust);
    static const Material* GetMaterialForWeather(WeatherType weather, const Material* sunny, const Material* rain,
                                                 const Material* snow, const Material* thunder);

    // Handlers of the gameplay scene's weather controls.
    void SetSunnyWeather();
    void SetRainWeather();
    void SetSnowWeather();
    void SetThunderWeather();

    void TryShowAdThenApplyWeather(WeatherType weather);
    TimedSequence Noin();
    void ApplyWeatherAfterAd(WeatherType weather);
    static void ApplySkybox(const Material* skyboxMat);
    void SetLighting(float lightIntensity, float reflectionIntensity, Color fogColor, bool enableShadows,
                     float fogDensity);
    WeatherType GetCurrentWeather() const { return currentWeather; }

private:
    void updateWaterEffects();
    Warnings warnings_;
};

}  // namespace vanride
