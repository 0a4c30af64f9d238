// Costs of the engine's hot paths: resuming a waiting sequence, and one idle
// frame of a scene the size of a level.
#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include "engine/Engine.h"
#include "engine/scene/SequenceScheduler.h"
#include "platform/Log.h"

namespace vanride {
namespace {

TimedSequence forever() {
    for (;;) co_await seconds(0);
}

TimedSequence everyFrame() {
    for (;;) co_await nextFrame();
}

// One resume: the sequence is taken off the deadline queue, resumed, and
// queued again for its next wait.
void BM_SequenceResume(benchmark::State& state) {
    Engine engine;
    SequenceScheduler scheduler;
    const auto n = static_cast<int>(state.range(0));
    for (int i = 0; i < n; ++i) scheduler.start(forever());
    double t = 0;
    for (auto _ : state) {
        t += 1.0 / 60;
        scheduler.resumeDue(t, t);
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_SequenceResume)->Arg(1)->Arg(100)->Arg(1000);

void BM_SequenceResumeNextFrame(benchmark::State& state) {
    Engine engine;
    SequenceScheduler scheduler;
    const auto n = static_cast<int>(state.range(0));
    for (int i = 0; i < n; ++i) scheduler.start(everyFrame());
    double t = 0;
    for (auto _ : state) {
        t += 1.0 / 60;
        scheduler.resumeDue(t, t);
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_SequenceResumeNextFrame)->Arg(1000);

class Idle : public Behaviour {
public:
    int updates = 0;
    void onUpdate() override { ++updates; }
};

// A level-sized scene at rest: 2,000 objects in a shallow tree, 200 of them
// with a behaviour, a few hundred sequences waiting far in the future.
void BM_IdleFrame(benchmark::State& state) {
    Log::setConsole(false);
    Engine engine;
    engine.scenes().add(0, "Bench", [](Scene& scene) {
        for (int root = 0; root < 20; ++root) {
            SceneObject& r = scene.create(fmt::format("root{}", root));
            for (int i = 0; i < 99; ++i) {
                SceneObject& o = scene.create(fmt::format("o{}", i), &r);
                if (i % 10 == 0) o.add<Idle>();
            }
        }
        return true;
    });
    engine.scenes().loadNow(0);
    Scene& scene = *engine.scene();
    for (auto* r : scene.roots())
        for (std::size_t i = 0; i < r->childCount(); i += 10)
            if (auto* b = r->child(i)->get<Idle>()) b->startSequence([]() -> TimedSequence {
                co_await seconds(1e9);
            }());
    engine.frame();  // starts
    for (auto _ : state) engine.frame();
    state.counters["objects"] = static_cast<double>(scene.objectCount());
    state.counters["behaviours"] = static_cast<double>(scene.behaviourCount());
}
BENCHMARK(BM_IdleFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace vanride

BENCHMARK_MAIN();
