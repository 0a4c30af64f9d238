// Costs of the weather: one rainy frame of the splash step, and one change of
// weather over a scene with many renderers to repaint.
#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <vector>

#include "engine/Engine.h"
#include "engine/scene/Scene.h"
#include "platform/Log.h"
#include "platform/MeshRenderer.h"
#include "weather/WeatherController.h"

namespace vanride {
namespace {

// A controller with four vans and their splashes, and `trees` tree
// renderers and as many two-slot renderers, each with a material per weather.
WeatherController& build(Scene& scene, int renderers) {
    auto& wc = scene.create("Weather").add<WeatherController>();
    for (int i = 0; i < 4; ++i) {
        wc.players.push_back(&scene.create(fmt::format("Van{}", i)));
        wc.waterEffects.push_back(&scene.create(fmt::format("Splash{}", i), nullptr, false));
    }
    TreeType trees;
    DoubleMaterialType hedges;
    const Material* four[4];
    for (int w = 0; w < 4; ++w) four[w] = &scene.addMaterial({fmt::format("M{}", w), {}, "", {}});
    trees.sunnyMaterial = four[0];
    trees.rainMaterial = four[1];
    trees.snowMaterial = four[2];
    trees.thunderMaterial = four[3];
    hedges.sunnyMaterials = {four[0], four[1]};
    hedges.rainMaterials = {four[1], four[2]};
    hedges.snowMaterials = {four[2], four[3]};
    hedges.thunderMaterials = {four[3], four[0]};
    for (int i = 0; i < renderers; ++i) {
        trees.treeMeshes.push_back(&scene.create(fmt::format("Tree{}", i)).add<MeshRenderer>());
        hedges.meshes.push_back(&scene.create(fmt::format("Hedge{}", i)).add<MeshRenderer>());
        hedges.meshes.back()->materials.resize(2);
    }
    wc.treeTypes.push_back(std::move(trees));
    wc.doubleMaterialTypes.push_back(std::move(hedges));
    return wc;
}

// The splash step of a rainy frame with every van moving.
void BM_RainyFrame(benchmark::State& state) {
    Log::setConsole(false);
    Engine engine;
    WeatherController* wc = nullptr;
    engine.scenes().add(0, "Bench", [&](Scene& scene) {
        wc = &build(scene, 0);
        return true;
    });
    engine.scenes().loadNow(0);
    engine.frame();  // start-up
    wc->SetWeather(WeatherType::Rain);
    float x = 0;
    for (auto _ : state) {
        x += 0.1f;
        for (auto* van : wc->players) van->setPosition({x, 0, 0});
        wc->onUpdate();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(wc->players.size()));
}
BENCHMARK(BM_RainyFrame);

// A change of weather repainting 2 x N renderers.
void BM_SetWeather(benchmark::State& state) {
    Log::setConsole(false);
    Engine engine;
    WeatherController* wc = nullptr;
    const auto n = static_cast<int>(state.range(0));
    engine.scenes().add(0, "Bench", [&](Scene& scene) {
        wc = &build(scene, n);
        return true;
    });
    engine.scenes().loadNow(0);
    engine.frame();
    int k = 0;
    for (auto _ : state) wc->SetWeather(static_cast<WeatherType>(++k % 4));
    state.SetItemsProcessed(state.iterations() * 2 * n);
}
BENCHMARK(BM_SetWeather)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace vanride

BENCHMARK_MAIN();
