/*
 * Each advert request is written to the trace before it is forwarded, so the event stands even
 * when the service below shows nothing.
 */
#include "engine/services/TracingAdService.h"

#include <string>

#include "engine/Trace.h"

namespace vanride {

void TracingAdService::hideAllBanners() {
    Trace::event("advert hide banners");
    service_.hideAllBanners();
}

void TracingAdService::showBanner(int slot) {
    Trace::event("advert banner " + std::to_string(slot));
    service_.showBanner(slot);
}

void TracingAdService::showInterstitial() {
    Trace::event("advert interstitial");
    service_.showInterstitial();
}

void TracingAdService::showRewarded(std::function<void()> onReward) {
    Trace::event("advert rewarded");
    // The callback is handed on unwrapped, so a reward that runs later adds no event here.
    service_.showRewarded(std::move(onReward));
}

}  // namespace vanride
