#include "support/TestWorld.h"

#include "platform/AudioListener.h"
#include "platform/Device.h"
#include "platform/VehicleSettings.h"

namespace vanride::test {

namespace {
constexpr int kTestSceneIndex = 2;
}

TestWorld::TestWorld() : engine_(std::make_unique<Engine>()) {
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
    VehicleSettings::global() = VehicleSettings{};
    Device::instance().setSystemMemoryMB(8192);
    Device::instance().setInternetOverride(std::nullopt);
    Device::instance().setFixedNow(std::nullopt);
    Device::instance().setScreenNeverSleep(false);
    Device::instance().clearQuit();
}

void TestWorld::withoutAds() { AdService::setInstance(nullptr); }

SceneObject& TestWorld::object(std::string name, SceneObject* parent, bool active) {
    return scene().create(std::move(name), parent, active);
}

void TestWorld::addScene(int buildIndex, std::string name, SceneBuilder builder) {
    engine_->scenes().add(buildIndex, std::move(name), std::move(builder));
}

}  // namespace vanride::test
