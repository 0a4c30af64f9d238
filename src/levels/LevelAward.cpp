#include "levels/LevelAward.h"

#include "levels/LevelTally.h"
#include "platform/SceneObject.h"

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
    const std::int32_t before = prefs.getInt(keys::TotalCash, 0);
    addToStoredInt(prefs, keys::TotalCash, kLevelAward);
    prefs.setInt(keys::LevelCash, kLevelAward);
    const std::int32_t paid = prefs.getInt(keys::LevelCash, 0);
    // The panel that holds the score counts the pay and the balance up, to
    // what the store now holds; without one the score shows the pay.
    SceneObject* panel = missionScore ? missionScore->object().parent() : nullptr;
    if (LevelTally* tally = panel ? panel->get<LevelTally>() : nullptr)
        tally->count(paid, before, prefs.getInt(keys::TotalCash, 0));
    else if (missionScore)
        missionScore->text = std::to_string(paid);
}

void completionAdverts() {
    if (auto* ads = AdService::instance()) {
        ads->hideAllBanners();
        ads->showBanner(kLoadingBanner);
        ads->showInterstitial();
    }
}

}  // namespace vanride
