#pragma once

#include "platform/AdService.h"

namespace vanride {

// The ad service as the game sees it while the run is traced: every
// request goes to the service below and is reported to the trace.
class TracingAdService : public AdService {
public:
    explicit TracingAdService(AdService& service) : service_(service) {}

    void hideAllBanners() override;
    void showBanner(int slot) override;
    void showInterstitial() override;
    void showRewarded(std::function<void()> onReward) override;

private:
    AdService& service_;
};

}  // namespace vanride
