#include "engine/Engine.h"

#include <random>

#include "platform/AdService.h"
#include "platform/SceneManager.h"
#include "platform/Time.h"

namespace vanride {

namespace {
Engine* currentEngine = nullptr;
std::mt19937& rng() {
    static std::mt19937 generator(20261223u);
    return generator;
}
}  // namespace

Engine::Engine() : Engine(Options{}) {}

Engine::Engine(Options options) : options_(options), previous_(currentEngine) {
    currentEngine = this;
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

    // 1. Fixed steps: physics, then trigger events.
    fixedAccumulator_ += gameSeconds;
    while (fixedAccumulator_ + 1e-9 >= options_.fixedStepSeconds) {
        fixedAccumulator_ -= options_.fixedStepSeconds;
        if (scene)
            for (auto& step : fixedSteps_) step(*scene, options_.fixedStepSeconds);
    }
    if (scene) {
        scene->runStarts();                                 // 2.
        scene->runUpdates();                                // 3.
        scene->sequences().resumeDue(gameTime_, realTime_);  // 4.
        scene->runLateUpdates();                            // 5.
        if (draw_) draw_(*scene);                           // 6.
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

// The platform's static services, answered by the current engine.

double Time::time() { return currentEngine ? currentEngine->time() : 0; }
double Time::realTime() { return currentEngine ? currentEngine->realTime() : 0; }
double Time::deltaTime() { return currentEngine ? currentEngine->deltaTime() : 0; }
double Time::fixedDeltaTime() { return currentEngine ? currentEngine->options().fixedStepSeconds : 0.02; }
std::uint64_t Time::frameCount() { return currentEngine ? currentEngine->frameCount() : 0; }

int Random::range(int minInclusive, int maxExclusive) {
    if (maxExclusive <= minInclusive) return minInclusive;
    return std::uniform_int_distribution<int>(minInclusive, maxExclusive - 1)(rng());
}

float Random::range(float minInclusive, float maxInclusive) {
    if (maxInclusive <= minInclusive) return minInclusive;
    return std::uniform_real_distribution<float>(minInclusive, maxInclusive)(rng());
}

void Random::seed(std::uint32_t seed) { rng().seed(seed); }

void MainThread::post(std::function<void()> work) {
    if (currentEngine) currentEngine->post(std::move(work));
}

void SceneManager::loadScene(int buildIndex) {
    if (currentEngine) currentEngine->scenes().request(buildIndex);
}

void SceneManager::loadScene(std::string_view name) {
    if (currentEngine) currentEngine->scenes().request(name);
}

std::shared_ptr<SceneLoadOperation> SceneManager::loadSceneAsync(int buildIndex) {
    if (!currentEngine) return std::make_shared<SceneLoadOperation>();
    return currentEngine->scenes().requestAsync(buildIndex);
}

std::shared_ptr<SceneLoadOperation> SceneManager::loadSceneAsync(std::string_view name) {
    if (!currentEngine) return std::make_shared<SceneLoadOperation>();
    auto index = currentEngine->scenes().indexOf(name);
    if (!index) {
        currentEngine->scenes().request(name);  // logs the unknown name
        return std::make_shared<SceneLoadOperation>();
    }
    return currentEngine->scenes().requestAsync(*index);
}

int SceneManager::activeSceneIndex() {
    Scene* s = currentEngine ? currentEngine->scene() : nullptr;
    return s ? s->buildIndex() : -1;
}

std::string SceneManager::activeSceneName() {
    Scene* s = currentEngine ? currentEngine->scene() : nullptr;
    return s ? s->name() : std::string{};
}

}  // namespace vanride
