/*
 * Works out the advert display afresh from the ad service on each call and keeps no state of its
 * own. stateOf lays out the banners and, while an advert shows, the full-screen panel with its
 * countdown. press rebuilds that state to test a press, so give it the time and canvas used for
 * drawing, or the close button may differ from what the player sees.
 */
#include "render/AdOverlay.h"

#include <algorithm>
#include <cmath>

#include "engine/InputLog.h"
#include "engine/services/SimulatedAdService.h"

namespace vanride {

Rect AdOverlay::bannerRect(int slot, const Canvas& canvas) {
    const float s = canvas.scale();
    // A portrait screen is narrower than the banner: it spans the width there.
    const float w = std::min(728.0f, canvas.width()), h = 90;
    const float x = (canvas.width() - w) / 2;
    const bool top = slot == 0 || slot == 3;
    const float y = top ? 0 : canvas.height() - h;
    return {x * s, y * s, w * s, h * s};
}

AdOverlay::State AdOverlay::stateOf(const SimulatedAdService& ads, double now, const Canvas& canvas) {
    State st;
    for (int slot : ads.visibleBanners()) st.banners.push_back({slot, bannerRect(slot, canvas)});
    if (!ads.showingAdvert()) return st;
    const float s = canvas.scale();
    st.fullScreen = true;
    st.rewarded = ads.showingRewarded();
    st.panel = {0, 0, canvas.windowWidth, canvas.windowHeight};
    st.close = {canvas.windowWidth - 110 * s, 30 * s, 80 * s, 80 * s};
    const double shown = now - ads.advertStartedAt();
    const double left = std::max(0.0, ads.advertEndsAt() - now);
    // Rounds up, so the count reads 1 until time runs out. Taking off 1e-9 keeps a rounding error
    // such as 2.0000000001 from showing as 3.
    const int secondsLeft = static_cast<int>(std::ceil(left - 1e-9));
    if (st.rewarded) {
        st.title = "Rewarded advert";
        st.countdown = "Reward in " + std::to_string(secondsLeft) + " s";
        st.closable = true;
    } else {
        st.title = "Advert";
        // The same tolerance opens the button at 3 s even when the subtraction yields
        // 2.9999999999.
        st.closable = shown + 1e-9 >= kInterstitialCloseAfter;
        st.countdown = st.closable ? "You can close this advert"
                                   : "Close in " + std::to_string(static_cast<int>(std::ceil(kInterstitialCloseAfter - shown - 1e-9))) + " s";
    }
    return st;
}

bool AdOverlay::press(SimulatedAdService& ads, double now, const Canvas& canvas, float x, float y) {
    const State st = stateOf(ads, now, canvas);
    if (!st.fullScreen) return false;
    if (st.closable && st.close.contains(x, y)) {
        InputLog::advertClosed();
        ads.closeAdvertEarly();
    }
    return true;
}

}  // namespace vanride
