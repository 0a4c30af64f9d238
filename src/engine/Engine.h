#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/EngineBackend.h"
#include "engine/scene/SceneDirector.h"

namespace vanride {

// The frame loop. One per app (or per test); constructing it makes it the
// engine behind the platform's static services (time, random, scenes, the
// main-thread queue), and destroying it unloads the scene.
//
// Each frame: fixed steps (50 Hz: walkers, physics, then trigger events);
// onStart; onUpdate; sequences whose wait is over; onLateUpdate; cutscenes
// and follow cameras; draw; end of frame (queued callbacks, delayed removals, a
// requested scene load).
class Engine {
public:
    struct Options {
        double frameSeconds = 1.0 / 60.0;  // headless frame length
        double fixedStepSeconds = 1.0 / 50.0;
        std::uint32_t randomSeed = 20261223;
    };
    Engine();
    explicit Engine(Options options);
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;
    ~Engine();

    static Engine* current();

    SceneDirector& scenes() { return scenes_; }
    Scene* scene() const { return scenes_.current(); }

    // One frame of `gameSeconds` (real time advances by `realSeconds`, which
    // headless is the same).
    void frame(double gameSeconds, double realSeconds);
    void frame() { frame(options_.frameSeconds, options_.frameSeconds); }
    // Headless frames until game time reaches `seconds` from now.
    void runFor(double seconds);
    void runUntil(double gameTime);

    double time() const { return gameTime_; }
    double realTime() const { return realTime_; }
    double deltaTime() const { return deltaTime_; }
    std::uint64_t frameCount() const { return frames_; }
    const Options& options() const { return options_; }
    // Different for every engine made in this process, so caches keyed by
    // it never mistake a new engine at an old address for the old one.
    std::uint64_t serial() const { return serial_; }

    // Front ends plug in here.
    using FixedStep = std::function<void(Scene&, double step)>;
    void addFixedStep(FixedStep step) { fixedSteps_.push_back(std::move(step)); }
    // Backends observe the components of every scene and join the frame at
    // its fixed points (EngineBackend.h). Not owned; added in the order they
    // step and draw (physics first).
    void addBackend(EngineBackend& backend) { backends_.add(backend); }
    void removeBackend(EngineBackend& backend) { backends_.remove(backend); }

    // A physics step that fills the scene's trigger overlaps itself
    // (Scene::triggers().overlaps()) turns the headless box test off.
    void setPhysicsReportsOverlaps(bool on) { physicsReportsOverlaps_ = on; }
    using Draw = std::function<void(Scene&)>;
    void setDraw(Draw draw) { draw_ = std::move(draw); }
    // A run that never draws (the headless game) leaves out what is only
    // seen: the swing of a figure's limbs and the roll of a van's wheels
    // (nothing of the game reads them). Cameras, cutscenes and animated
    // objects still move.
    void setDrawsNothing(bool on) { drawsNothing_ = on; }
    bool drawsNothing() const { return drawsNothing_; }

    void post(std::function<void()> work);

private:
    Options options_;
    Backends backends_;  // before scenes_: the scenes tell it until they are gone
    SceneDirector scenes_;
    double gameTime_ = 0;
    double realTime_ = 0;
    double deltaTime_ = 0;
    double fixedAccumulator_ = 0;
    std::uint64_t frames_ = 0;
    std::vector<FixedStep> fixedSteps_;
    bool physicsReportsOverlaps_ = false;
    bool drawsNothing_ = false;
    Draw draw_;
    struct Posted {
        std::uint64_t generation;
        std::function<void()> work;
    };
    std::vector<Posted> posted_;
    Engine* previous_ = nullptr;
    std::uint64_t serial_ = 0;
};

}  // namespace vanride
