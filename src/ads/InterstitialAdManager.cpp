/*
 * Counts down to each advert in a coroutine that onStart launches, while onUpdate paints the last
 * seconds on the panel. The two share countdownTime and adCountdownActive, which only the
 * coroutine writes. With no ad service the request is skipped and the next round still begins.
 */
#include "ads/InterstitialAdManager.h"

#include <cmath>
#include <string>

#include "core/SceneRefs.h"
#include "platform/AdService.h"
#include "platform/Time.h"

namespace vanride {

void InterstitialAdManager::onStart() { startSequence(Countdown()); }

bool InterstitialAdManager::CheckForActiveObjects() const {
    for (auto* o : monitoredObjects)
        if (o && o->activeInHierarchy()) return true;
    return false;
}

void InterstitialAdManager::ShowInterstitialAd() {
    if (auto* ads = AdService::instance()) ads->showInterstitial();
}

TimedSequence InterstitialAdManager::Countdown() {
    for (;;) {
        adCountdownActive = true;
        countdownTime = interval;
        // An interval of zero or less skips this wait, so the first advert is requested at once.
        while (countdownTime > 0) {
            countdownTime -= static_cast<float>(Time::deltaTime());
            // Checked every frame, so an object still active when 20 s has run down to 5 postpones
            // the advert again.
            if (countdownTime <= kWindow && CheckForActiveObjects()) {
                countdownTime = kPostponed;
                hide(timerImage);
            }
            co_await nextFrame();
        }
        adCountdownActive = false;
        hide(timerImage);
        ShowInterstitialAd();
        interval = kAfterAdvert;
    }
}

void InterstitialAdManager::onUpdate() {
    if (!adCountdownActive || countdownTime > kWindow) return;
    show(timerImage);
    if (!countdownText) return;
    // 4.2 seconds left reads 5.
    const int secondsLeft = static_cast<int>(std::ceil(countdownTime));
    countdownText->text = "Ad loads in: " + std::to_string(secondsLeft);
}

}  // namespace vanride
