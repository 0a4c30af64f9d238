#pragma once

#include <functional>

namespace vanride {

// The ad-mediation service. instance() is null when the game runs without
// one, and the game tests it before every call. Callbacks never run inside
// a request: they are queued and run on the main thread at the end of a
// frame, and are dropped when their scene unloads first.
class AdService {
public:
    virtual ~AdService() = default;

    static AdService* instance();
    static void setInstance(AdService* service);

    virtual void hideAllBanners() = 0;
    // Slot = position in the service's configured banner list.
    virtual void showBanner(int slot) = 0;
    virtual void showInterstitial() = 0;
    // onReward runs once, only when the advert ran to its end.
    virtual void showRewarded(std::function<void()> onReward) = 0;
};

// Queues work for the end of the current frame on the main thread. Work
// queued for a scene that unloads before the frame ends is dropped.
class MainThread {
public:
    static void post(std::function<void()> work);
};

}  // namespace vanride
