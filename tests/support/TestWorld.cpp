#include "support/TestWorld.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "platform/AudioListener.h"
#include "platform/TriggerVolume.h"
#include "platform/Device.h"
#include "platform/VehicleSettings.h"

namespace vanride::test {

namespace {
constexpr int kTestSceneIndex = 2;
}

TestWorld::TestWorld() : memoryBefore_(Device::instance().systemMemoryMB()), engine_(std::make_unique<Engine>()) {
    // Dates are written as the invariant culture writes them, whatever the
    // machine's locale.
    Device::instance().setCulture(Culture::invariant());
    PrefsStore::setInstance(&prefs_);
    AdService::setInstance(&ads_);
    engine_->scenes().add(kTestSceneIndex, "Test", {});
    engine_->scenes().loadNow(kTestSceneIndex);
}

TestWorld::~TestWorld() {
    // The scene's hooks may still reach the services while it unloads.
    engine_.reset();
    AdService::setInstance(nullptr);
    PrefsStore::setInstance(nullptr);
    // Engine-wide state that outlives scenes must not leak into the next test.
    AudioListener::setVolume(1);
    AudioListener::setSoundVolume(1);
    AudioListener::setMusicVolume(1);
    VehicleSettings::global() = VehicleSettings{};
    Device::instance().setSystemMemoryMB(memoryBefore_);
    Device::instance().setInternetOverride(std::nullopt);
    Device::instance().setFixedNow(std::nullopt);
    Device::instance().setUtcOffsetOverride(std::nullopt);
    Device::instance().setCulture(Culture::invariant());
    Device::instance().setScreenNeverSleep(false);
    Device::instance().clearQuit();
}

void TestWorld::withoutAds() { AdService::setInstance(nullptr); }

SceneObject& TestWorld::object(std::string name, SceneObject* parent, bool active) {
    return scene().create(std::move(name), parent, active);
}

void TestWorld::runFixedSteps(int steps) {
    const std::uint64_t target = scene().triggers().stepCount() + static_cast<std::uint64_t>(steps);
    // A fixed step is due at least every other frame; the bound only stops a
    // test whose engine has no fixed steps at all.
    for (int guard = 0; scene().triggers().stepCount() < target && guard < 1000 * steps + 1000; ++guard) frame();
}

void TestWorld::driveInto(SceneObject& van, SceneObject& volume) {
    auto* box = volume.get<TriggerVolume>();
    if (!box) {
        ADD_FAILURE() << volume.path() << " has no TriggerVolume";
        return;
    }
    auto at = std::find_if(cameFrom_.begin(), cameFrom_.end(), [&](auto& e) { return e.first == &van; });
    if (at == cameFrom_.end())
        cameFrom_.emplace_back(&van, van.position());
    else
        at->second = van.position();
    van.setPosition(volume.position());
    runFixedSteps(1);
}

void TestWorld::driveOutOf(SceneObject& van, SceneObject& volume) {
    auto* box = volume.get<TriggerVolume>();
    if (!box) {
        ADD_FAILURE() << volume.path() << " has no TriggerVolume";
        return;
    }
    Vec3 out = volume.position() + volume.rotation().rotate({0, 0, -(std::abs(box->size.z) * 0.5f + 1.0f)});
    auto at = std::find_if(cameFrom_.begin(), cameFrom_.end(), [&](auto& e) { return e.first == &van; });
    if (at != cameFrom_.end() && !TriggerStep::contains(*box, at->second)) out = at->second;
    van.setPosition(out);
    runFixedSteps(1);
}

void TestWorld::addScene(int buildIndex, std::string name, SceneBuilder builder) {
    engine_->scenes().add(buildIndex, std::move(name), std::move(builder));
}

}  // namespace vanride::test
