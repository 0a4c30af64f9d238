// The window's costs, on a virtual display (run it under xvfb-run with a
// screen of at least 2400x1080; see the README): from opening the window to
// the first drawn menu frame, frames a second while driving a level at
// 1280x720 and 2400x1080, and the process's peak memory.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <memory>
#include <string>

#include "app/GameClasses.h"
#include "engine/Engine.h"
#include "engine/content/ClassRegistry.h"
#include "engine/content/Content.h"
#include "engine/store/MemoryPrefsStore.h"
#include "menu/MainMenu.h"
#include "platform/Log.h"
#include "physics/BulletPhysics.h"
#include "platform/PrefsStore.h"
#include "render/Window.h"
#include "render/WindowFrontEnd.h"
#include "app/RunLoop.h"

namespace vanride {
namespace {

double peakMiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;  // kilobytes on Linux
}

// CPU seconds of every thread of the process so far (the rasteriser's
// threads too): on a shared machine a steadier measure of a frame's work
// than the wall clock.
double processCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    auto s = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6; };
    return s(usage.ru_utime) + s(usage.ru_stime);
}

// CPU seconds of the calling thread alone: the game's, the draw calls'
// and whatever the driver does on the thread that calls it.
double threadCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

WindowOptions options(const benchmark::State& state) {
    WindowOptions o;
    o.vsync = false;
    o.contentDir = VANRIDE_CONTENT_DIR;
    o.width = static_cast<int>(state.range(0));
    o.height = static_cast<int>(state.range(1));
    return o;
}

// Window opened, scenes read, the menu loaded and its first frame drawn.
void BM_WindowStartToFirstMenuFrame(benchmark::State& state) {
    Log::setConsole(false);
    MemoryPrefsStore prefs;
    PrefsStore::setInstance(&prefs);
    for (auto _ : state) {
        ClassRegistry classes;
        addGameClasses(classes);
        Engine engine;
        std::string error;
        auto window = Window::open(options(state), error);
        if (!window) {
            state.SkipWithError(error.c_str());
            break;
        }
        WindowFrontEnd front(engine, *window, nullptr);
        RunLoop loop(engine, nullptr);
        WindowFrames frames(front, engine);
        addContentScenes(VANRIDE_CONTENT_DIR, classes, engine.scenes());
        engine.scenes().loadNow(*engine.scenes().indexOf("MainMenu"));
        loop.step(frames, 1.0 / 60);
        benchmark::DoNotOptimize(window->framesDrawn());
    }
    PrefsStore::setInstance(nullptr);
    state.counters["peak_MiB"] = peakMiB();
}
BENCHMARK(BM_WindowStartToFirstMenuFrame)->Args({1280, 720})->ArgNames({"w", "h"})->Unit(benchmark::kMillisecond)->UseRealTime();

// One frame of a level while the van drives.
void BM_DrivingFrame(benchmark::State& state) {
    Log::setConsole(false);
    MemoryPrefsStore prefs;
    PrefsStore::setInstance(&prefs);
    {
        ClassRegistry classes;
        addGameClasses(classes);
        Engine engine;
        std::string error;
        auto window = Window::open(options(state), error);
        if (!window) {
            state.SkipWithError(error.c_str());
            PrefsStore::setInstance(nullptr);
            return;
        }
        BulletPhysics physics(engine);  // the van drives as in the game
        WindowFrontEnd front(engine, *window, nullptr);
        front.setDemoDrive(true);
        RunLoop loop(engine, nullptr);
        WindowFrames frames(front, engine);
        addContentScenes(VANRIDE_CONTENT_DIR, classes, engine.scenes());
        MainMenu::levelNo = 1;  // the shortest intro
        engine.scenes().loadNow(*engine.scenes().indexOf("GamePlay"));
        while (engine.time() < 7.5) loop.step(frames, 1.0 / 30);
        const double cpu0 = processCpuSeconds(), main0 = threadCpuSeconds();
        for (auto _ : state) loop.step(frames, 1.0 / 60);
        state.SetItemsProcessed(state.iterations());
        const double perFrame = 1000.0 / static_cast<double>(std::max<benchmark::IterationCount>(1, state.iterations()));
        // All threads' CPU time a frame, and the main thread's, in milliseconds.
        state.counters["cpu_ms"] = (processCpuSeconds() - cpu0) * perFrame;
        state.counters["main_ms"] = (threadCpuSeconds() - main0) * perFrame;
        state.counters["surfaces"] = static_cast<double>(window->visibleMeshNodes());
        state.counters["msaa"] = window->samples();
        state.counters["drawn"] = static_cast<double>(window->meshesDrawnLastFrame());
        state.counters["calls"] = static_cast<double>(window->drawCallsLastFrame());
        state.counters["tris"] = static_cast<double>(window->trianglesLastFrame());
        state.counters["shadow_tris"] = static_cast<double>(window->shadowTrianglesLastFrame());
        state.counters["placed"] = static_cast<double>(window->placementsLastFrame());
        MainMenu::levelNo = 0;
    }
    PrefsStore::setInstance(nullptr);
    state.counters["peak_MiB"] = peakMiB();
}
BENCHMARK(BM_DrivingFrame)
    ->Args({1280, 720})
    ->Args({2400, 1080})
    ->ArgNames({"w", "h"})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(3)
    ->UseRealTime();

}  // namespace
}  // namespace vanride

BENCHMARK_MAIN();
