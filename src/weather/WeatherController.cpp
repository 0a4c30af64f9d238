/*
 * Dresses the gameplay scene for one weather at a time. onStart publishes the instance, settles
 * the shadow flag and seeds the van positions, then hands the stored choice to SetWeather, which
 * the weather controls reach too. SetWeather records the weather, swaps materials and takes the
 * rest of the look (sky, van effects, light, fog) from the kLooks table. A target without a usable
 * material keeps the one it had. Splashes are outside that path: onUpdate reads currentWeather
 * every frame and switches them by how far each van moved. Nothing here writes the player's stored
 * choice.
 */
#include "weather/WeatherController.h"

#include <array>
#include <string>

#include "core/PrefsKeys.h"
#include "core/SceneRefs.h"
#include "platform/AdService.h"
#include "platform/Device.h"
#include "platform/Light.h"
#include "platform/Log.h"
#include "platform/PrefsStore.h"
#include "platform/RenderSettings.h"

namespace vanride {

namespace {

using WC = WeatherController;
using Materials = std::vector<const Material*>;

// Weak devices render without shadows at or below this much memory.
constexpr int kWeakDeviceMemoryMB = 4000;

// These counts match the default list sizes in the header. ApplyMaterials compares a list with
// them, not with the renderer's own slot count, so a target with another number of slots needs its
// constant changed too.
constexpr std::size_t kCityRoadSlots = 4;
constexpr std::size_t kTwoSlots = 2;
// Van slots whose effect objects the weather switches.
constexpr std::size_t kEffectSlots = 4;

constexpr double kNoInternetSeconds = 3;

// A weather has at most one van effect; SetWeather turns the value into three flags, of which no
// more than one is true.
enum class VanEffect { None, Rain, Snow, Dust };

// What each weather looks like, in WeatherType order. Fog colours are
// 8-bit channels, used as n/255.
struct WeatherLook {
    // A pointer to member, because the table is built without a controller; SetWeather resolves it
    // with this->* on its own fields.
    const Material* WC::*sky;
    const Material* WC::*skyElse;  // where `sky` is not set
    VanEffect effect;
    float lightIntensity;
    bool shadows;
    float reflectionIntensity;
    std::array<int, 3> fog;
    float fogDensity;
};
// SetWeather indexes this table with the weather's number, so a new weather needs its row at
// exactly that position. Only Thunder has a different fallback sky; the other rows name the same
// field twice.
const std::array<WeatherLook, kWeatherCount> kLooks{{
    {&WC::skyboxSunnyThunder, &WC::skyboxSunnyThunder, VanEffect::None, 1.5f, true, 0, {161, 184, 209}, 0.0015f},
    {&WC::skyboxRainSnow, &WC::skyboxRainSnow, VanEffect::Rain, 0.5f, false, 0.65f, {113, 112, 107}, 0.003f},
    {&WC::skyboxSnow, &WC::skyboxSnow, VanEffect::Snow, 0.4f, false, 0, {183, 179, 177}, 0.003f},
    {&WC::skyboxThunder, &WC::skyboxSunnyThunder, VanEffect::Dust, 0.75f, true, 0, {197, 169, 150}, 0.0015f},
}};

// Sunny's {161, 184, 209} becomes about (0.63, 0.72, 0.82), with alpha fixed at 1.
Color fogColor(const std::array<int, 3>& n) {
    return {static_cast<float>(n[0]) / 255.0f, static_cast<float>(n[1]) / 255.0f,
            static_cast<float>(n[2]) / 255.0f, 1};
}

// The weather's list of a list target, or null for a number outside the four.
const Materials* listForWeather(WeatherType weather, const Materials& sunny, const Materials& rain,
                                const Materials& snow, const Materials& thunder) {
    // There is no default case, so a number cast from storage or passed by code falls through to
    // the null below.
    switch (weather) {
        case WeatherType::Sunny: return &sunny;
        case WeatherType::Rain: return &rain;
        case WeatherType::Snow: return &snow;
        case WeatherType::Thunder: return &thunder;
    }
    return nullptr;
}

// A list replaces a renderer's slots only when it fills exactly the slots
// the target has, every one of them with a material: a hole would leave a
// road drawn without a material.
bool fills(const Materials* list, std::size_t slots) {
    // A list left at its default, four null entries for the city road, passes the size test and
    // fails in the loop, so the road keeps its current materials.
    if (!list || list->size() != slots) return false;
    for (const Material* m : *list)
        if (!m) return false;
    return true;
}

// A single material replaces the renderer's main material (slot 0).
void setMainMaterial(MeshRenderer* renderer, const Material* material) {
    // A missing material means "leave it alone", not "clear it": the renderer goes on showing what
    // the previous weather or the scene gave it.
    if (!renderer || !material) return;
    // Only slot 0 changes, so further slots keep their materials. A renderer with no slots gets
    // its first one here, as writing to index 0 of an empty vector is undefined.
    if (renderer->materials.empty())
        renderer->materials.push_back(material);
    else
        renderer->materials[0] = material;
}

// Replaces every slot and checks nothing but the renderer; callers run fills() on the list first.
void setMaterialList(MeshRenderer* renderer, const Materials& list) {
    if (renderer) renderer->materials = list;
}

}  // namespace

void TreeType::describe(Describe<TreeType>& d) {
    VANRIDE_FIELD(d, treeMeshes);
    VANRIDE_FIELD(d, sunnyMaterial);
    VANRIDE_FIELD(d, rainMaterial);
    VANRIDE_FIELD(d, snowMaterial);
    VANRIDE_FIELD(d, thunderMaterial);
}

void DoubleMaterialType::describe(Describe<DoubleMaterialType>& d) {
    VANRIDE_FIELD(d, meshes);
    VANRIDE_FIELD(d, sunnyMaterials);
    VANRIDE_FIELD(d, rainMaterials);
    VANRIDE_FIELD(d, snowMaterials);
    VANRIDE_FIELD(d, thunderMaterials);
}

void WeatherController::describe(Describe<WeatherController>& d) {
    VANRIDE_FIELD(d, NoInternet_Pannel);
    VANRIDE_FIELD(d, CityCheckpostRoad_Mesh);
    VANRIDE_FIELD(d, sunnyMaterial_CityCheckpostRoad);
    VANRIDE_FIELD(d, rainMaterial_CityCheckpostRoad);
    VANRIDE_FIELD(d, snowMaterial_CityCheckpostRoad);
    VANRIDE_FIELD(d, thunderMaterial_CityCheckpostRoad);
    VANRIDE_FIELD(d, CityRoad_Mesh);
    VANRIDE_FIELD(d, sunnyMaterials_CityRoad);
    VANRIDE_FIELD(d, rainMaterials_CityRoad);
    VANRIDE_FIELD(d, snowMaterials_CityRoad);
    VANRIDE_FIELD(d, thunderMaterials_CityRoad);
    VANRIDE_FIELD(d, ZebraCrossing_Mesh);
    VANRIDE_FIELD(d, sunnyMaterial_ZebraCrossing);
    VANRIDE_FIELD(d, rainMaterial_ZebraCrossing);
    VANRIDE_FIELD(d, snowMaterial_ZebraCrossing);
    VANRIDE_FIELD(d, thunderMaterial_ZebraCrossing);
    VANRIDE_FIELD(d, TerrainRoad_Mesh);
    VANRIDE_FIELD(d, sunnyMaterial_TerrainRoad);
    VANRIDE_FIELD(d, rainMaterial_TerrainRoad);
    VANRIDE_FIELD(d, snowMaterial_TerrainRoad);
    VANRIDE_FIELD(d, thunderMaterial_TerrainRoad);
    VANRIDE_FIELD(d, MainTerrain_Mesh);
    VANRIDE_FIELD(d, sunnyMaterial_MainTerrain);
    VANRIDE_FIELD(d, rainMaterial_MainTerrain);
    VANRIDE_FIELD(d, snowMaterial_MainTerrain);
    VANRIDE_FIELD(d, thunderMaterial_MainTerrain);
    VANRIDE_FIELD(d, City_Ground_Mesh);
    VANRIDE_FIELD(d, sunnyMaterial_CityGround);
    VANRIDE_FIELD(d, rainMaterial_CityGround);
    VANRIDE_FIELD(d, snowMaterial_CityGround);
    VANRIDE_FIELD(d, thunderMaterial_CityGround);
    VANRIDE_FIELD(d, City_SmallGround);
    VANRIDE_FIELD(d, sunnyMaterials_CitySmallGround);
    VANRIDE_FIELD(d, rainMaterials_CitySmallGround);
    VANRIDE_FIELD(d, snowMaterials_CitySmallGround);
    VANRIDE_FIELD(d, thunderMaterials_CitySmallGround);
    VANRIDE_FIELD(d, treeTypes);
    VANRIDE_FIELD(d, doubleMaterialTypes);
    VANRIDE_FIELD(d, D_Light);
    VANRIDE_FIELD(d, skyboxSunnyThunder);
    VANRIDE_FIELD(d, skyboxRainSnow);
    VANRIDE_FIELD(d, skyboxSnow);
    VANRIDE_FIELD(d, skyboxThunder);
    VANRIDE_FIELD(d, RainEffects);
    VANRIDE_FIELD(d, SnowEffects);
    VANRIDE_FIELD(d, DustEffects);
    VANRIDE_FIELD(d, players);
    VANRIDE_FIELD(d, waterEffects);
    VANRIDE_FIELD(d, movementThreshold);
    VANRIDE_FIELD(d, disableShadowsGlobally);

    // Splash i belongs to van i: every van needs one.
    d.check([](const WeatherController& c, ContentReport& r) {
        // A list that is too short does not stop the game: updateWaterEffects walks only as far as
        // the shorter of the two and logs a warning.
        r.atLeast("waterEffects", c.waterEffects.size(), c.players.size());
    });

    VANRIDE_HANDLER(d, SetSunnyWeather);
    VANRIDE_HANDLER(d, SetRainWeather);
    VANRIDE_HANDLER(d, SetSnowWeather);
    VANRIDE_HANDLER(d, SetThunderWeather);
}

// ---------------------------------------------------------------------------
// Start-up and the water splashes

void WeatherController::onStart() {
    instance = this;

    // This must come before the SetWeather calls below, because SetLighting reads the flag. It is
    // only ever raised here, so a designer's true stays true on a strong device. A device that
    // reports exactly 4000 counts as weak.
    if (Device::instance().systemMemoryMB() <= kWeakDeviceMemoryMB) {
        disableShadowsGlobally = true;
        Log::info("Low memory device detected. Shadows will be disabled.");
    }

    // Starting from the real positions keeps a parked van from showing a splash on the first rainy
    // frame, which a zero start would cause for a van away from the origin. An empty van entry
    // keeps the zero.
    lastPlayerPositions.assign(players.size(), Vec3{});
    for (std::size_t i = 0; i < players.size(); ++i)
        if (players[i]) lastPlayerPositions[i] = players[i]->position();

    PrefsStore& store = PrefsStore::instance();
    // With no choice stored, Sunny is applied but not saved, so the key stays absent.
    if (!store.hasKey(keys::SelectedWeather)) {
        SetWeather(WeatherType::Sunny);
        return;
    }
    // The cast accepts any integer, so the value must pass isWeather before it is used as a
    // weather.
    auto stored = static_cast<WeatherType>(store.getInt(keys::SelectedWeather, 0));
    if (!isWeather(stored)) {
        // A weather the game does not know would leave the screen as the
        // designer saved it, with nothing for a declined offer to go back to.
        Log::warning("Stored weather " + weatherName(stored) + " is not a weather; Sunny is used.");
        stored = WeatherType::Sunny;
    }
    SetWeather(stored);
    Log::info("Weather loaded from MainMenu selection: " + weatherName(stored));
}

void WeatherController::onDestroy() {
    // If another controller has already published itself, its pointer must survive the end of this
    // one.
    if (instance == this) instance = nullptr;
}

void WeatherController::onUpdate() { updateWaterEffects(); }

void WeatherController::updateWaterEffects() {
    // SetWeather does not touch the splashes, so this branch clears them on the first update after
    // the rain ends. Later dry frames find them inactive and make no setActive calls.
    if (currentWeather != WeatherType::Rain) {
        for (SceneObject* splash : waterEffects)
            if (splash && splash->activeSelf()) splash->setActive(false);
        return;
    }
    // This runs on every rainy frame; the size test comes first, so the warning is used up only
    // when the list really is short.
    if (waterEffects.size() < players.size() && warnings_.first("waterEffects")) {
        Log::warning("WeatherController: waterEffects holds " + std::to_string(waterEffects.size()) +
                     " entries for " + std::to_string(players.size()) +
                     " players; the vans without one get no splash.");
    }
    // Start-up sized the positions to the players; a list grown since then
    // starts from where its new vans stand now.
    if (lastPlayerPositions.size() < players.size()) {
        std::size_t from = lastPlayerPositions.size();
        lastPlayerPositions.resize(players.size());
        for (std::size_t i = from; i < players.size(); ++i)
            if (players[i]) lastPlayerPositions[i] = players[i]->position();
    }
    // Both limits are needed because the lists are filled separately. The step above has made
    // lastPlayerPositions at least as long as players, so index i is valid there too.
    for (std::size_t i = 0; i < players.size() && i < waterEffects.size(); ++i) {
        SceneObject* van = players[i];
        SceneObject* splash = waterEffects[i];
        if (!van || !splash) continue;
        // With the default threshold of 0.01, a van must exceed 0.6 units a second at 60 frames a
        // second, but only 0.3 at 30. A move of exactly the threshold gives no splash.
        Vec3 now = van->position();
        // Per frame, not per second: the threshold is a distance a frame.
        splash->setActive((now - lastPlayerPositions[i]).length() > movementThreshold);
        lastPlayerPositions[i] = now;
    }
}

// ---------------------------------------------------------------------------
// Applying a weather

void WeatherController::SetWeather(WeatherType weather) {
    // The number is recorded even when it is no weather. Then ApplyMaterials returns at once and
    // the block below is skipped, so the scene keeps its look while GetCurrentWeather reports the
    // new number.
    currentWeather = weather;
    ApplyMaterials(weather);
    if (isWeather(weather)) {
        const WeatherLook& look = kLooks[static_cast<std::size_t>(weather)];
        // When neither sky is set, ApplySkybox gets null, warns and leaves the current sky, while
        // effects and lighting still change.
        ApplySkybox(this->*look.sky ? this->*look.sky : this->*look.skyElse);
        // Flags that are false matter as much as the true one: they switch off the effect of the
        // weather before.
        SetPerPlayerWeatherEffects(look.effect == VanEffect::Rain, look.effect == VanEffect::Snow,
                                   look.effect == VanEffect::Dust);
        SetLighting(look.lightIntensity, look.reflectionIntensity, fogColor(look.fog), look.shadows,
                    look.fogDensity);
    }
    Log::info("Weather changed to: " + weatherName(weather));
}

// Each target is handled on its own, so one missing material or mesh does not hold back the rest.
// That target simply stays as it was, which during play means the look of the previous weather.
void WeatherController::ApplyMaterials(WeatherType weather) {
    if (!isWeather(weather)) return;

    if (CityRoad_Mesh) {
        const Materials* list = listForWeather(weather, sunnyMaterials_CityRoad, rainMaterials_CityRoad,
                                               snowMaterials_CityRoad, thunderMaterials_CityRoad);
        if (fills(list, kCityRoadSlots)) setMaterialList(CityRoad_Mesh, *list);
    }

    setMainMaterial(CityCheckpostRoad_Mesh,
                    GetMaterialForWeather(weather, sunnyMaterial_CityCheckpostRoad, rainMaterial_CityCheckpostRoad,
                                          snowMaterial_CityCheckpostRoad, thunderMaterial_CityCheckpostRoad));

    // One lookup serves the whole list, and a null material skips the loop. Empty entries in the
    // mesh list are passed over by setMainMaterial.
    if (const Material* zebra = GetMaterialForWeather(weather, sunnyMaterial_ZebraCrossing, rainMaterial_ZebraCrossing,
                                                      snowMaterial_ZebraCrossing, thunderMaterial_ZebraCrossing))
        for (MeshRenderer* r : ZebraCrossing_Mesh) setMainMaterial(r, zebra);

    setMainMaterial(TerrainRoad_Mesh,
                    GetMaterialForWeather(weather, sunnyMaterial_TerrainRoad, rainMaterial_TerrainRoad,
                                          snowMaterial_TerrainRoad, thunderMaterial_TerrainRoad));

    if (const Material* terrain = GetMaterialForWeather(weather, sunnyMaterial_MainTerrain, rainMaterial_MainTerrain,
                                                        snowMaterial_MainTerrain, thunderMaterial_MainTerrain))
        for (MeshRenderer* r : MainTerrain_Mesh) setMainMaterial(r, terrain);

    setMainMaterial(City_Ground_Mesh,
                    GetMaterialForWeather(weather, sunnyMaterial_CityGround, rainMaterial_CityGround,
                                          snowMaterial_CityGround, thunderMaterial_CityGround));

    // This points at one of the controller's own lists, so nothing is copied until setMaterialList
    // assigns it to a renderer. A null from listForWeather is caught by fills().
    const Materials* small = listForWeather(weather, sunnyMaterials_CitySmallGround, rainMaterials_CitySmallGround,
                                            snowMaterials_CitySmallGround, thunderMaterials_CitySmallGround);
    if (fills(small, kTwoSlots))
        for (MeshRenderer* r : City_SmallGround) setMaterialList(r, *small);

    // Each record brings its own four materials, so a kind of tree without one for this weather is
    // skipped and the others still change.
    for (const TreeType& trees : treeTypes) {
        const Material* m = GetMaterialForWeather(weather, trees.sunnyMaterial, trees.rainMaterial,
                                                  trees.snowMaterial, trees.thunderMaterial);
        if (trees.treeMeshes.empty() || !m) continue;
        for (MeshRenderer* r : trees.treeMeshes) setMainMaterial(r, m);
    }

    for (const DoubleMaterialType& set : doubleMaterialTypes) {
        const Materials* list = listForWeather(weather, set.sunnyMaterials, set.rainMaterials, set.snowMaterials,
                                               set.thunderMaterials);
        // Checked per record, as with the trees; both entries must be set, or the meshes keep both
        // of their old materials.
        if (set.meshes.empty() || !fills(list, kTwoSlots)) continue;
        for (MeshRenderer* r : set.meshes) setMaterialList(r, *list);
    }
}

// Every call writes all three effects for all four slots, so callers need not know which effect
// was on before.
void WeatherController::SetPerPlayerWeatherEffects(bool rain, bool snow, bool dust) {
    for (std::size_t i = 0; i < kEffectSlots; ++i) {
        setShown(at(RainEffects, i), rain);
        setShown(at(SnowEffects, i), snow);
        setShown(at(DustEffects, i), dust);
    }
}

// The single-material counterpart of listForWeather. A null result can mean an unassigned material
// or an unknown number; callers treat both as "no change".
const Material* WeatherController::GetMaterialForWeather(WeatherType weather, const Material* sunny,
                                                         const Material* rain, const Material* snow,
                                                         const Material* thunder) {
    switch (weather) {
        case WeatherType::Sunny: return sunny;
        case WeatherType::Rain: return rain;
        case WeatherType::Snow: return snow;
        case WeatherType::Thunder: return thunder;
    }
    return nullptr;
}

void WeatherController::ApplySkybox(const Material* skyboxMat) {
    if (!skyboxMat) {
        Log::warning("Skybox material is missing.");
        return;
    }
    RenderSettings& settings = RenderSettings::active();
    settings.skybox = skyboxMat;
    // The new sky has to be in place first, so that the ambient light is recomputed with it and
    // not with the old one.
    settings.recomputeAmbient();
}

void WeatherController::SetLighting(float lightIntensity, float reflectionIntensity, Color fog, bool enableShadows,
                                    float fogDensity) {
    // A missing light object or Light component skips only these two settings; reflections and fog
    // below are still applied.
    if (Light* light = D_Light ? D_Light->get<Light>() : nullptr) {
        light->intensity = lightIntensity;
        // The weather's wish and the device flag must both allow shadows. Sunny asks for them, but
        // on a device with 3000 MB the flag is set and the result is None; Rain gets None
        // everywhere.
        light->shadows = enableShadows && !disableShadowsGlobally ? Shadows::Soft : Shadows::None;
    }
    RenderSettings& settings = RenderSettings::active();
    settings.reflectionIntensity = reflectionIntensity;
    settings.fogColor = fog;
    settings.fogDensity = fogDensity;
}

// ---------------------------------------------------------------------------
// The weather controls

void WeatherController::SetSunnyWeather() { SetWeather(WeatherType::Sunny); }
// Sunny is applied directly, while these three go through a rewarded advert.
void WeatherController::SetRainWeather() { TryShowAdThenApplyWeather(WeatherType::Rain); }
void WeatherController::SetSnowWeather() { TryShowAdThenApplyWeather(WeatherType::Snow); }
void WeatherController::SetThunderWeather() { TryShowAdThenApplyWeather(WeatherType::Thunder); }

// The weather changes only inside the reward callback, so an advert that earns no reward leaves
// everything as it is, as does a missing ad service. The choice is not stored and lasts for this
// scene's controller only.
void WeatherController::TryShowAdThenApplyWeather(WeatherType weather) {
    if (!Device::instance().internetReachable()) {
        Log::info("No internet connection detected, showing No Internet Panel.");
        startSequence(Noin());
        return;
    }
    if (auto* ads = AdService::instance()) ads->showRewarded([this, weather] { SetWeather(weather); });
}

// Runs as a timed sequence, so the wait suspends only this function and the game goes on behind
// the panel.
TimedSequence WeatherController::Noin() {
    setShown(NoInternet_Pannel, true);
    co_await seconds(kNoInternetSeconds);
    setShown(NoInternet_Pannel, false);
}

// Shows no advert itself and applies the weather at once; the caller is the one who has to have
// shown it.
void WeatherController::ApplyWeatherAfterAd(WeatherType weather) { SetWeather(weather); }

}  // namespace vanride
