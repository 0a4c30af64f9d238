#include "levels/LevelAward.h"

#include <limits>
#include <string>

#include "core/PrefsKeys.h"
#include "platform/AdService.h"
#include "platform/PrefsStore.h"

namespace vanride {

namespace {
constexpr int kLoadingBanner = 2;
}

std::int32_t addSaturated(std::int32_t a, std::int32_t b) {
    const std::int64_t sum = static_cast<std::int64_t>(a) + b;
    if (sum > std::numeric_limits<std::int32_t>::max()) return std::numeric_limits<std::int32_t>::max();
    if (sum < std::numeric_limits<std::int32_t>::min()) return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(sum);
}

void unlockLevel(std::int32_t index) { PrefsStore::instance().setInt(keys::levels(index), 1); }

void payLevelAward(TextLabel* missionScore) {
    auto& prefs = PrefsStore::instance();
    prefs.setInt(keys::TotalCash, addSaturated(prefs.getInt(keys::TotalCash, 0), kLevelAward));
    prefs.setInt(keys::LevelCash, kLevelAward);
    if (missionScore) missionScore->text = std::to_string(prefs.getInt(keys::LevelCash, 0));
}

void completionAdverts() {
    if (auto* ads = AdService::instance()) {
        ads->hideAllBanners();
        ads->showBanner(kLoadingBanner);
        ads->showInterstitial();
    }
}

}  // namespace vanride
