#include "core/Splash.h"

#include "core/SoundSettings.h"

#include "platform/AdService.h"
#include "platform/SceneManager.h"

namespace vanride {

void Splash::onCreate() {
    // The sting the splash opens with is heard at the player's sound volume.
    SoundSettings::applyStored();
    startSequence(Scenn());
}

void Splash::onDisable() {
    if (auto* ads = AdService::instance()) ads->hideAllBanners();
}

TimedSequence Splash::Scenn() {
    co_await seconds(2);
    if (auto* ads = AdService::instance()) ads->showBanner(3);
    co_await seconds(2);
    co_await seconds(2);
    SceneManager::loadScene(1);
}

}  // namespace vanride
