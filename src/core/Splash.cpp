#include "core/Splash.h"

#include "platform/AdService.h"
#include "platform/SceneManager.h"

namespace vanride {

void Splash::onCreate() { startSequence(Scenn()); }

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
