// The whole campaign played by the autopilot, headless, from an empty store
// to the menu after the last level: how many seconds of game time a real
// second plays (goal: at least 1,500). The content is the shipped one, or the
// folder in VANRIDE_CONTENT.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "app/Autoplay.h"
#include "app/GameClasses.h"
#include "engine/Engine.h"
#include "engine/content/ClassRegistry.h"
#include "engine/content/Content.h"
#include "engine/services/SimulatedAdService.h"
#include "engine/store/MemoryPrefsStore.h"
#include "menu/MainMenu.h"
#include "physics/BulletPhysics.h"
#include "platform/AdService.h"
#include "platform/Log.h"
#include "platform/PrefsStore.h"

namespace vanride {
namespace {

std::filesystem::path content() {
    if (const char* env = std::getenv("VANRIDE_CONTENT"); env && *env) return env;
    return VANRIDE_CONTENT_DIR;
}

void BM_AutoplayCampaign(benchmark::State& state) {
    Log::setConsole(false);
    double gameSeconds = 0, realSeconds = 0;
    std::int64_t frames = 0;
    for (auto _ : state) {
        MemoryPrefsStore prefs;
        PrefsStore::setInstance(&prefs);
        SimulatedAdService ads;
        AdService::setInstance(&ads);
        MainMenu::levelNo = 0;
        ClassRegistry classes;
        addGameClasses(classes);
        std::optional<Autoplay> autoplay;
        Autoplay::State end = Autoplay::State::Running;
        const auto start = std::chrono::steady_clock::now();
        double played = 0;
        {
            Engine engine;
            // Headless, as `vanride --headless` plays it: nothing is drawn.
            engine.setDrawsNothing(true);
            BulletPhysics physics(engine);
            if (!addContentScenes(content(), classes, engine.scenes()) || !engine.scenes().loadNow(0)) {
                state.SkipWithError("the content could not be loaded");
                break;
            }
            Autoplay::Options options;
            options.ads = &ads;
            autoplay.emplace(engine, options);
            // A campaign takes about 20 minutes of game time; a run that is
            // still going after three hours is stuck.
            while ((end = autoplay->beforeFrame()) == Autoplay::State::Running && engine.time() < 3 * 3600) {
                ads.update();
                engine.frame();
                ++frames;
            }
            played = engine.time();
        }
        realSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        gameSeconds += played;
        AdService::setInstance(nullptr);
        PrefsStore::setInstance(nullptr);
        if (end != Autoplay::State::Done) {
            state.SkipWithError(end == Autoplay::State::Stuck ? autoplay->error().c_str() : "the campaign did not end");
            break;
        }
        if (prefs.getInt("TotalCash", 0) != 2500) {
            state.SkipWithError("the campaign ended without the cash of five levels");
            break;
        }
    }
    state.counters["game_s"] = benchmark::Counter(gameSeconds, benchmark::Counter::kAvgIterations);
    state.counters["game_s_per_real_s"] = realSeconds > 0 ? gameSeconds / realSeconds : 0;
    state.counters["frames"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_AutoplayCampaign)->Unit(benchmark::kSecond)->Iterations(3);

}  // namespace
}  // namespace vanride

BENCHMARK_MAIN();
