#pragma once

#include <cstdint>
#include <vector>

#include "core/Warnings.h"
#include "platform/Behaviour.h"
#include "platform/Button.h"
#include "platform/Describe.h"
#include "platform/LocalTime.h"
#include "platform/SceneObject.h"
#include "platform/TextLabel.h"

namespace vanride {

class MainMenu;

// The daily reward calendar on the menu's reward panel: one entry a day,
// the current one claimable once the interval has passed since the last
// claim, starting again at the first after the last.
class DailyRewardScript : public Behaviour {
public:
    // Designer fields, in declaration order.
    MainMenu* main = nullptr;
    std::vector<Button*> rewardButtons;
    std::vector<SceneObject*> lockImages;
    std::vector<SceneObject*> claimedImages;
    TextLabel* timerText = nullptr;
    std::vector<std::int32_t> coinRewards;
    // Set by the code.
    LocalTime lastClaimTime;
    std::int32_t currentDay = 0;
    // Designer field.
    float rewardInterval = 86400;

    static void describe(Describe<DailyRewardScript>& d);

    void onStart() override { InitializeRewards(); }
    void onUpdate() override { UpdateTimer(); }

    void ClaimSelectedReward();
    void CollectReward(std::int32_t dayIndex);
    // Adds `bonus` to "Sco", flushes, and shows the new total on the menu.
    void UpdateTotalScore(std::int32_t bonus);
    void InitializeRewards();
    void UpdateTimer();

    std::size_t dayCount() const { return rewardButtons.size(); }

private:
    // "Sco" plus `bonus`, written and shown; the caller flushes.
    void addToScore(std::int32_t bonus);
    std::int32_t rewardOf(std::int32_t day);
    SceneObject* lockOf(std::int32_t day);
    SceneObject* claimedOf(std::int32_t day);
    void readLastClaimTime();
    void warnShortList(const char* field, std::size_t length);
    Warnings warnings_;
};

}  // namespace vanride
