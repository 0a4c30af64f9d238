#include "engine/Engine.h"

#include "platform/Time.h"

namespace vanride {

namespace {
Engine* currentEngine = nullptr;
std::uint64_t engineSerials = 0;
}  // namespace

Engine::Engine() : Engine(Options{}) {}

Engine::Engine(Options options) : options_(options), previous_(currentEngine), serial_(++engineSerials) {
    currentEngine = this;
    scenes_.setBackends(&backends_);
    Random::seed(options_.randomSeed);
}

Engine::~Engine() {
    posted_.clear();
    // Unload while this engine is still the one the scene's hooks see.
    scenes_ = SceneDirector{};
    currentEngine = previous_;
}

Engine* Engine::current() { return currentEngine; }

void Engine::post(std::function<void()> work) { posted_.push_back({scenes_.generation(), std::move(work)}); }

void Engine::frame(double gameSeconds, double realSeconds) {
    ++frames_;
    deltaTime_ = gameSeconds;
    gameTime_ += gameSeconds;
    realTime_ += realSeconds;
    Scene* scene = scenes_.current();
    if (scene) scene->sequences().beginFrame();

    // 1. Fixed steps: walking figures and animals, physics, then trigger events.
    fixedAccumulator_ += gameSeconds;
    while (fixedAccumulator_ + 1e-9 >= options_.fixedStepSeconds) {
        fixedAccumulator_ -= options_.fixedStepSeconds;
        if (!scene) continue;
        TriggerStep& triggers = scene->triggers();
        triggers.beginStep();
        // Walkers first, so the physics and trigger steps see where they got to.
        scene->movers().fixedStep(options_.fixedStepSeconds);
        for (EngineBackend* b : backends_.list()) b->fixedStep(*scene, options_.fixedStepSeconds);
        for (auto& step : fixedSteps_) step(*scene, options_.fixedStepSeconds);
        // The box test fills in the pairs no physics backend claimed.
        if (!physicsReportsOverlaps_) triggers.collectBoxOverlaps();
        triggers.deliver();
    }
    if (scene) {
        const double fraction = fixedAccumulator_ / options_.fixedStepSeconds;
        for (EngineBackend* b : backends_.list()) b->afterFixedSteps(*scene, fraction);
        scene->runStarts();                                 // 2.
        scene->runUpdates();                                // 3.
        scene->sequences().resumeDue(gameTime_, realTime_);  // 4.
        scene->runLateUpdates();                            // 5.
        scene->movers().lateStep(gameTime_, deltaTime_, !drawsNothing_);  // cutscenes, follow cameras
        scene->viewCamera(frames_, true);                   //    the camera switched on last
        for (EngineBackend* b : backends_.list()) b->draw(*scene);  // 6.
        if (draw_) draw_(*scene);
    }
    // 7. End of frame: queued callbacks of this scene, removals, a load.
    if (!posted_.empty()) {
        std::vector<Posted> work;
        work.swap(posted_);
        for (auto& p : work)
            if (p.generation == scenes_.generation()) p.work();
    }
    if (Scene* s = scenes_.current()) s->runRemovals(gameTime_);
    scenes_.applyRequests();
}

void Engine::runUntil(double gameTime) {
    while (gameTime_ + 1e-9 < gameTime) frame();
}

void Engine::runFor(double seconds) { runUntil(gameTime_ + seconds); }

}  // namespace vanride
