#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "platform/AdService.h"

namespace vanride {

// The ad service of the real game when it runs with adverts. Nothing goes
// over the network: every request is logged, fill is drawn from a seeded
// generator so a run can be repeated, and full-screen adverts are "watched"
// for a fixed stretch of time. The window front end draws an overlay
// from showingAdvert() and visibleBanners(), and its close button calls
// closeAdvertEarly().
//
// One full-screen advert (interstitial or rewarded) at a time, as on a
// phone: a request while one is on screen is refused with a log line.
// A rewarded advert's reward runs once, at the end of a frame, only when the
// advert ran to its end and the scene that asked for it is still loaded.
class SimulatedAdService : public AdService {
public:
    struct Settings {
        double fillRate = 1.0;  // chance in [0, 1] that a request finds an advert
        bool offline = false;   // no network: nothing is shown
        std::uint32_t seed = 1;
        // Time a full-screen advert stays on screen (on the service's clock);
        // 0 ends it at the end of the frame that asked for it.
        double advertSeconds = 0;
        int bannerSlots = 4;  // size of the configured banner list
    };

    SimulatedAdService();
    explicit SimulatedAdService(Settings settings);
    SimulatedAdService(const SimulatedAdService&) = delete;
    SimulatedAdService& operator=(const SimulatedAdService&) = delete;
    ~SimulatedAdService() override;

    void hideAllBanners() override;
    void showBanner(int slot) override;
    void showInterstitial() override;
    void showRewarded(std::function<void()> onReward) override;

    // The app calls this once every frame, before the frame ends: it ends a
    // full-screen advert whose time on screen is over. Adverts of 0 s end by
    // themselves at the end of their frame and do not need it.
    void update();
    // The same between frames while the game stands still under the advert:
    // an advert whose time is over ends now, and its reward runs at once, as
    // it would have at the end of the frame that asked for it.
    void updateStill();
    // A full-screen advert on screen ends now as if it ran to its end (a
    // replay whose record shows the game going on after it).
    void endAdvertNow();

    // The clock adverts are timed on: game time unless one is given. While a
    // full-screen advert covers the window the game stands still, so the
    // window times them on the real time it hands the game.
    void setClock(std::function<double()> clock) { clock_ = std::move(clock); }
    double now() const;

    bool showingAdvert() const { return advert_.has_value(); }
    bool showingRewarded() const { return advert_ && advert_->rewarded; }
    // Banner slots on screen, in ascending order.
    std::vector<int> visibleBanners() const { return banners_; }
    // When the advert on screen went up and will end, on now()'s clock (0 when none).
    double advertStartedAt() const { return advert_ ? advert_->startedAt : 0; }
    double advertEndsAt() const { return advert_ ? advert_->endsAt : 0; }
    // The player closed the advert on screen: a rewarded advert gives nothing.
    void closeAdvertEarly();

    const Settings& settings() const { return settings_; }
    void setOffline(bool offline) { settings_.offline = offline; }
    void setFillRate(double rate) { settings_.fillRate = rate; }

private:
    struct Advert {
        std::uint64_t id;
        bool rewarded;
        std::function<void()> onReward;
        double endsAt;
        std::uint64_t sceneGeneration;
        double startedAt;
    };

    // Logs why nothing is shown and returns false when offline or unfilled.
    bool mayShow(const std::string& what);
    void start(bool rewarded, std::function<void()> onReward);
    // atFrameEnd: called from the end-of-frame queue, so the reward may run at once.
    void finish(std::uint64_t id, bool atFrameEnd);

    Settings settings_;
    std::function<double()> clock_;
    std::mt19937 random_;
    std::vector<int> banners_;
    std::optional<Advert> advert_;
    std::uint64_t nextAdvertId_ = 1;
    // Queued work holds a weak reference, so a service destroyed before the
    // frame ends is never touched.
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace vanride
