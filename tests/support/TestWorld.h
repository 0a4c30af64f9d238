#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <utility>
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

    // Drives a van (any mover: an object with a rigid body, a vehicle
    // controller or a path follower) into the middle of a volume's box and
    // runs frames until a fixed step has seen it there, so the enter events
    // have been delivered when it returns:
    //     world.driveInto(van, zone);
    //     EXPECT_EQ(car.torque(), 150);
    // It places the van, it does not simulate the road: volumes on the way
    // are not crossed.
    void driveInto(SceneObject& van, SceneObject& volume);
    // Drives it out again, back to where it stood before driveInto (or just
    // behind the box, along the volume's -z, when that is inside it too), and
    // runs frames until a fixed step has seen it leave: the exit events have
    // been delivered.
    void driveOutOf(SceneObject& van, SceneObject& volume);
    // Runs frames until `steps` more fixed steps (and trigger steps) have run.
    void runFixedSteps(int steps);

    // Scenes the test can load by index or name; each builder fills the new scene.
    void addScene(int buildIndex, std::string name, SceneBuilder builder);

private:
    // The device's memory as it was before the world: the machine's own
    // unless an earlier world left it otherwise; put back when the world goes.
    int memoryBefore_;
    std::unique_ptr<Engine> engine_;
    MemoryPrefsStore prefs_;
    ScriptedAdService ads_;
    LogCapture log_;
    std::vector<std::pair<const SceneObject*, Vec3>> cameFrom_;
};

}  // namespace vanride::test
