// Costs of the engine's hot paths (resuming a waiting sequence, one idle
// frame of a level-sized scene, walking figures) and how they grow: frames of 1k to 100k
// objects, 100k rolling waits, 100k starts from one behaviour. Each frame
// case also reports the heap allocations of one steady frame.
#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "engine/Engine.h"
#include "engine/content/ClassRegistry.h"
#include "engine/content/SceneLoader.h"
#include "engine/scene/BuiltinComponents.h"
#include "engine/scene/SequenceScheduler.h"
#include "platform/Log.h"
#include "platform/PathFollower.h"
#include "platform/RouteMover.h"

// Counts every allocation of the program, so a benchmark can say how many
// one steady frame makes. (g++ takes the pair below for a mismatch.)
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif
namespace {
std::atomic<std::uint64_t> allocations{0};
}
void* operator new(std::size_t n) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace vanride {
namespace {

constexpr double kFrame = 1.0 / 60;

class Looper : public Behaviour {
public:
    int updates = 0;
    void onUpdate() override { ++updates; }
    // Due again on every frame, through the deadline queue.
    TimedSequence everyFrameTimed() {
        for (;;) co_await seconds(kFrame);
    }
    TimedSequence everyFrame() {
        for (;;) co_await nextFrame();
    }
    TimedSequence rolling(int first) {
        // 1 to 10 s, a different mix each round.
        for (int i = first;; ++i) co_await seconds(1 + (i * 7919) % 10);
    }
    TimedSequence farAway() { co_await seconds(1e9); }
};

// A scene built in code and loaded, with its engine.
struct Bench {
    Engine engine;
    explicit Bench(std::function<void(Scene&)> build) {
        Log::setConsole(false);
        engine.scenes().add(0, "Bench", [build](Scene& scene) {
            build(scene);
            return true;
        });
        engine.scenes().loadNow(0);
    }
    Scene& scene() { return *engine.scene(); }
};

// Allocations per frame over a few steady frames.
double allocationsPerFrame(Engine& engine) {
    constexpr int kFrames = 20;
    const auto before = allocations.load();
    for (int i = 0; i < kFrames; ++i) engine.frame();
    return static_cast<double>(allocations.load() - before) / kFrames;
}

// One resume: the sequence is taken off the deadline queue, resumed, and
// queued again for its next wait.
template <TimedSequence (Looper::*Sequence)()>
void resumes(benchmark::State& state) {
    const auto n = static_cast<int>(state.range(0));
    Bench b([n](Scene& scene) {
        for (int i = 0; i < n; ++i) scene.create(fmt::format("o{}", i)).add<Looper>();
    });
    for (auto* r : b.scene().roots()) {
        auto* l = r->get<Looper>();
        l->startSequence((l->*Sequence)());
    }
    auto& scheduler = b.scene().sequences();
    double t = 0;
    for (auto _ : state) {
        t += kFrame;
        scheduler.beginFrame();
        scheduler.resumeDue(t, t);
    }
    state.SetItemsProcessed(state.iterations() * n);
}
void BM_SequenceResume(benchmark::State& state) { resumes<&Looper::everyFrameTimed>(state); }
BENCHMARK(BM_SequenceResume)->Arg(1)->Arg(100)->Arg(1000);
void BM_SequenceResumeNextFrame(benchmark::State& state) { resumes<&Looper::everyFrame>(state); }
BENCHMARK(BM_SequenceResumeNextFrame)->Arg(1000);

// A level-sized scene at rest: 2,000 objects in a shallow tree, 200 of them
// with a behaviour, a few sequences waiting far in the future.
void BM_IdleFrame(benchmark::State& state) {
    Bench b([](Scene& scene) {
        for (int root = 0; root < 20; ++root) {
            SceneObject& r = scene.create(fmt::format("root{}", root));
            for (int i = 0; i < 99; ++i) {
                SceneObject& o = scene.create(fmt::format("o{}", i), &r);
                if (i % 10 == 0) o.add<Looper>();
            }
        }
    });
    Scene& scene = b.scene();
    for (auto* r : scene.roots())
        for (std::size_t i = 0; i < r->childCount(); i += 10)
            if (auto* l = r->child(i)->get<Looper>()) l->startSequence(l->farAway());
    b.engine.frame();  // starts
    state.counters["allocs/frame"] = allocationsPerFrame(b.engine);
    for (auto _ : state) b.engine.frame();
    state.counters["objects"] = static_cast<double>(scene.objectCount());
    state.counters["behaviours"] = static_cast<double>(scene.behaviourCount());
}
BENCHMARK(BM_IdleFrame)->Unit(benchmark::kMicrosecond);

// A stop's worth of movers: 100 passenger figures walking long paths and 20
// animals running looping routes, each fixed step.
void BM_WalkingFigures(benchmark::State& state) {
    Bench b([](Scene& scene) {
        for (int i = 0; i < 100; ++i) {
            auto& f = scene.create(fmt::format("figure{}", i)).add<PathFollower>();
            for (int k = 1; k <= 200; ++k) f.path.push_back({static_cast<float>(i), 0, 10.0f * static_cast<float>(k)});
            f.speed = 0.05f;  // slow enough to be walking still after millions of frames
        }
        for (int i = 0; i < 20; ++i) {
            auto& r = scene.create(fmt::format("animal{}", i)).add<RouteMover>();
            r.route = {{0, 0, 0}, {30, 0, 0}, {30, 0, 30}, {0, 0, 30}};
            r.loop = true;
            r.setEnabled(true);
        }
    });
    for (auto* r : b.scene().roots())
        if (auto* f = r->get<PathFollower>()) f->start();
    b.engine.runFor(0.1);  // past the first fixed steps, which size the step's buffers
    state.counters["allocs/frame"] = allocationsPerFrame(b.engine);
    for (auto _ : state) b.engine.frame();
}
BENCHMARK(BM_WalkingFigures)->Unit(benchmark::kMicrosecond);

// Frame cost as the scene grows: N objects in trees of 100, one in ten with
// a behaviour, one in ten of those waiting on a sequence, and a tenth of the
// trees hidden with their behaviours never started.
void BM_FrameGrowth(benchmark::State& state) {
    const auto n = static_cast<int>(state.range(0));
    Bench b([n](Scene& scene) {
        for (int root = 0; root < n / 100; ++root) {
            SceneObject& r = scene.create(fmt::format("root{}", root), nullptr, root % 10 != 9);
            for (int i = 0; i < 99; ++i) {
                SceneObject& o = scene.create(fmt::format("o{}", i), &r);
                if (i % 10 == 0) o.add<Looper>();
            }
        }
    });
    int k = 0;
    for (auto* r : b.scene().roots())
        for (std::size_t i = 0; i < r->childCount(); i += 10)
            if (auto* l = r->child(i)->get<Looper>(); l && r->activeSelf() && k++ % 10 == 0)
                l->startSequence(l->rolling(k));
    b.engine.frame();
    state.counters["allocs/frame"] = allocationsPerFrame(b.engine);
    for (auto _ : state) b.engine.frame();
    state.counters["objects"] = static_cast<double>(b.scene().objectCount());
    state.SetComplexityN(n);
}
BENCHMARK(BM_FrameGrowth)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond)->Complexity();

// N sequences waiting 1 to 10 s, each waiting again when it resumes: the
// cost of one frame.
void BM_RollingWaits(benchmark::State& state) {
    const auto n = static_cast<int>(state.range(0));
    Bench b([](Scene& scene) { scene.create("host").add<Looper>(); });
    auto* host = b.scene().roots().front()->get<Looper>();
    for (int i = 0; i < n; ++i) host->startSequence(host->rolling(i));
    for (int i = 0; i < 600; ++i) b.engine.frame();  // mixed deadlines by now
    state.counters["allocs/frame"] = allocationsPerFrame(b.engine);
    for (auto _ : state) b.engine.frame();
    state.SetComplexityN(n);
}
BENCHMARK(BM_RollingWaits)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond)->Complexity();

// N starts from one behaviour (each waits far ahead), then one stop of all.
void BM_StartsFromOneBehaviour(benchmark::State& state) {
    const auto n = static_cast<int>(state.range(0));
    Bench b([](Scene& scene) { scene.create("host").add<Looper>(); });
    auto* host = b.scene().roots().front()->get<Looper>();
    for (auto _ : state) {
        for (int i = 0; i < n; ++i) host->startSequence(host->farAway());
        host->stopAllSequences();
    }
    state.SetItemsProcessed(state.iterations() * n);
    state.SetComplexityN(n);
}
BENCHMARK(BM_StartsFromOneBehaviour)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Complexity();

// Loading a flat scene file of N root objects, one in ten a van and one in ten a
// camera that follows the van before it (a path to resolve).
void BM_FlatSceneLoad(benchmark::State& state) {
    Log::setConsole(false);
    Engine engine;
    const auto n = static_cast<int>(state.range(0));
    std::string json = R"({"name": "Flat", "objects": [)";
    for (int i = 0; i < n; ++i) {
        if (i) json += ",";
        if (i % 10 == 0)
            json += fmt::format(R"({{"name": "o{}", "components": [{{"type": "VehicleController"}}]}})", i);
        else if (i % 10 == 1)
            json += fmt::format(R"({{"name": "o{}", "components": [{{"type": "VehicleCamera", "fields": {{"target": "o{}"}}}}]}})", i, i - 1);
        else
            json += fmt::format(R"({{"name": "o{}"}})", i);
    }
    json += "]}";
    ClassRegistry registry;
    addBuiltinComponents(registry);
    SceneLoader loader(registry);
    for (auto _ : state) {
        Scene scene("Flat", 9);
        auto faults = loader.loadText(json, "flat.json", scene);
        if (!faults.empty() || scene.objectCount() != static_cast<std::size_t>(n)) state.SkipWithError("load failed");
    }
    state.SetComplexityN(n);
}
BENCHMARK(BM_FlatSceneLoad)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Complexity();

}  // namespace
}  // namespace vanride

BENCHMARK_MAIN();
