#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Engine.h"
#include "engine/store/MemoryPrefsStore.h"
#include "support/ScriptedAdService.h"
#include "support/LogCapture.h"

namespace vanride::test {

// A headless engine for one test: fixed 1/60 s frames, an in-memory store,
// a scripted ad service (installed; call withoutAds() to run with none), a
// capture of every log line, and an empty live scene "Test" (build index 2
// unless told otherwise) to build objects into.
class TestWorld {
public:
    TestWorld();
    ~TestWorld();

    Engine& engine() { return *engine_; }
    Scene& scene() { return *engine_->scene(); }
    MemoryPrefsStore& prefs() { return prefs_; }
    ScriptedAdService& ads() { return ads_; }
    LogCapture& log() { return log_; }
    void withoutAds();

    // Objects of the test scene; active unless told otherwise.
    SceneObject& object(std::string name, SceneObject* parent = nullptr, bool active = true);

    // Headless frames.
    void frame() { engine_->frame(); }
    void runFor(double seconds) { engine_->runFor(seconds); }
    void runUntil(double gameTime) { engine_->runUntil(gameTime); }
    double time() const { return engine_->time(); }

    // Scenes the test can load by index or name; each builder fills the new scene.
    void addScene(int buildIndex, std::string name, SceneBuilder builder);

private:
    std::unique_ptr<Engine> engine_;
    MemoryPrefsStore prefs_;
    ScriptedAdService ads_;
    LogCapture log_;
};

}  // namespace vanride::test
