/*
 * Stands in for an advert network using log lines and a clock. At most one full-screen advert runs
 * at a time, held in advert_: start() fills it, the update calls watch its end time, and finish()
 * clears it and gives any reward. Banners are separate, a sorted list of slots. Every request
 * first passes mayShow(), which decides by the offline setting and a seeded draw.
 */
#include "engine/services/SimulatedAdService.h"

#include <algorithm>
#include <utility>

#include "engine/Engine.h"
#include "platform/Log.h"
#include "platform/Time.h"

namespace vanride {

namespace {

// Without an engine this is 0 at both start and finish, so rewards still work there.
std::uint64_t sceneGeneration() {
    Engine* engine = Engine::current();
    return engine ? engine->scenes().generation() : 0;
}

std::string bannerName(int slot) { return "banner slot " + std::to_string(slot); }

}  // namespace

SimulatedAdService::SimulatedAdService() : SimulatedAdService(Settings{}) {}

SimulatedAdService::SimulatedAdService(Settings settings)
    : settings_(settings), random_(settings.seed) {}

SimulatedAdService::~SimulatedAdService() {
    // Uninstalls itself only if it is still the installed service, so a replacement stays in
    // place.
    if (AdService::instance() == this) AdService::setInstance(nullptr);
}

void SimulatedAdService::hideAllBanners() {
    Log::info("Ads: hide all banners");
    banners_.clear();
}

void SimulatedAdService::showBanner(int slot) {
    const std::string what = bannerName(slot);
    Log::info("Ads: show " + what);
    if (slot < 0 || slot >= settings_.bannerSlots) {
        Log::warning("Ads: no " + what + " in the banner list, not shown");
        return;
    }
    if (!mayShow(what)) return;
    // Keeps the list sorted and free of duplicates: slot 1 added to {0, 2} gives {0, 1, 2}, and
    // showing it again changes nothing.
    auto at = std::lower_bound(banners_.begin(), banners_.end(), slot);
    if (at == banners_.end() || *at != slot) banners_.insert(at, slot);
}

void SimulatedAdService::showInterstitial() {
    Log::info("Ads: show interstitial");
    update();
    if (advert_) {
        Log::info("Ads: an advert is already showing, interstitial not shown");
        return;
    }
    if (!mayShow("interstitial")) return;
    start(false, {});
}

void SimulatedAdService::showRewarded(std::function<void()> onReward) {
    Log::info("Ads: show rewarded");
    // Ends an advert whose time has run out but which no update has noticed yet; otherwise it
    // would block this request. When a request is refused, onReward is dropped without being
    // called.
    update();
    if (advert_) {
        Log::info("Ads: an advert is already showing, rewarded not shown");
        return;
    }
    if (!mayShow("rewarded")) return;
    start(true, std::move(onReward));
}

bool SimulatedAdService::mayShow(const std::string& what) {
    // Returns before the draw, so offline requests do not advance the random sequence.
    if (settings_.offline) {
        Log::info("Ads: offline, " + what + " not shown");
        return false;
    }
    // Our own draw from the raw generator, so a seed gives the same fills
    // with any standard library; NaN or a rate <= 0 never fills.
    const double draw = static_cast<double>(random_() & 0xffffffffu) / 4294967296.0;
    // The draw lies in [0, 1), so a rate of 1 always fills and 0.25 fills about one request in
    // four.
    if (!(draw < settings_.fillRate)) {
        Log::info("Ads: no fill for " + what);
        return false;
    }
    return true;
}

void SimulatedAdService::start(bool rewarded, std::function<void()> onReward) {
    const double seconds = settings_.advertSeconds > 0 ? settings_.advertSeconds : 0.0;
    // The id lets a posted finish recognise its own advert and leave a later one alone.
    const std::uint64_t id = nextAdvertId_++;
    const double at = now();
    advert_ = Advert{id, rewarded, std::move(onReward), at + seconds, sceneGeneration(), at};
    if (seconds == 0.0) {
        // If the scene unloads before the frame ends this is dropped, and
        // update() or the next request ends the advert instead.
        MainThread::post([this, id, alive = std::weak_ptr<int>(alive_)] {
            // The weak pointer is checked before this is touched, as the service may be destroyed
            // before the posted call runs.
            if (!alive.expired()) finish(id, true);
        });
    }
}

double SimulatedAdService::now() const { return clock_ ? clock_() : Time::time(); }

void SimulatedAdService::update() {
    if (advert_ && now() >= advert_->endsAt) finish(advert_->id, false);
}

// Differs from update() in calling the reward directly instead of posting it.
void SimulatedAdService::updateStill() {
    if (advert_ && now() >= advert_->endsAt) finish(advert_->id, true);
}

// Counts as watched to the end, so a rewarded advert still pays, unlike closeAdvertEarly().
void SimulatedAdService::endAdvertNow() {
    if (advert_) finish(advert_->id, true);
}

void SimulatedAdService::finish(std::uint64_t id, bool atFrameEnd) {
    if (!advert_ || advert_->id != id) return;
    Advert advert = std::move(*advert_);
    // Cleared before the reward is called, so the callback can itself request another advert.
    advert_.reset();
    if (!advert.rewarded) {
        Log::info("Ads: interstitial finished");
        return;
    }
    if (advert.sceneGeneration != sceneGeneration()) {
        // The behaviour that asked went with its scene.
        Log::info("Ads: rewarded finished after its scene unloaded, no reward");
        return;
    }
    Log::info("Ads: rewarded finished, reward earned");
    if (!advert.onReward) return;
    if (atFrameEnd)
        advert.onReward();
    else
        MainThread::post(std::move(advert.onReward));
}

void SimulatedAdService::closeAdvertEarly() {
    if (!advert_) return;
    Log::info(advert_->rewarded ? "Ads: rewarded closed early, no reward"
                                : "Ads: interstitial closed early");
    // Discards onReward uncalled; a finish already posted for this advert then finds no matching
    // id and does nothing.
    advert_.reset();
}

}  // namespace vanride
