#include "levels/LevelAward.h"

#include <string>

#include "core/PrefsKeys.h"
#include "core/Saturating.h"
#include "platform/AdService.h"
#include "platform/PrefsStore.h"

namespace vanride {

namespace {
constexpr int kLoadingBanner = 2;
}

void unlockLevel(std::int32_t index) { PrefsStore::instance().setInt(keys::levels(index), 1); }

void payLevelAward(TextLabel* missionScore) {
    auto& prefs = PrefsStore::instance();
    addToStoredInt(prefs, keys::TotalCash, kLevelAward);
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
