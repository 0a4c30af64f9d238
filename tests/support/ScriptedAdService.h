#pragma once

#include <cstddef>
#include <functional>
#include <vector>

#include "platform/AdService.h"

namespace vanride {

enum class AdOp { HideAllBanners, ShowBanner, ShowInterstitial, ShowRewarded };

// An ad service for tests: it records every request with the game time it
// came at, and the test decides how each rewarded advert ends.
class ScriptedAdService : public AdService {
public:
    struct Call {
        AdOp op;
        int slot;     // ShowBanner only; -1 otherwise
        double time;  // game time of the request
    };
    enum class RewardMode {
        Earn,    // every rewarded advert runs to its end: the reward is queued
        Close,   // every rewarded advert is closed early: nothing happens
        Manual,  // adverts wait for finishRewarded()
    };

    void hideAllBanners() override;
    void showBanner(int slot) override;
    void showInterstitial() override;
    void showRewarded(std::function<void()> onReward) override;

    void setRewardMode(RewardMode mode) { mode_ = mode; }
    // Ends the oldest waiting rewarded advert (Manual mode); its reward is
    // queued for the end of the frame when earned. False when none waits.
    bool finishRewarded(bool earned);
    std::size_t waitingRewarded() const { return waiting_.size(); }

    const std::vector<Call>& calls() const { return calls_; }
    std::size_t count(AdOp op) const;
    // Slots of the ShowBanner calls, in order.
    std::vector<int> bannerSlots() const;
    void clear() { calls_.clear(); }

private:
    std::vector<Call> calls_;
    RewardMode mode_ = RewardMode::Earn;
    std::vector<std::function<void()>> waiting_;
};

}  // namespace vanride
