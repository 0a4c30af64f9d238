#include "support/ScriptedAdService.h"

#include <algorithm>
#include <utility>

#include "engine/Engine.h"
#include "platform/Time.h"

namespace vanride {

namespace {
// An empty callback would throw when the queue runs it; a reward that
// nobody asked for is simply nothing to do.
void postReward(std::function<void()> onReward) {
    if (onReward) MainThread::post(std::move(onReward));
}

std::uint64_t sceneGeneration() {
    Engine* engine = Engine::current();
    return engine ? engine->scenes().generation() : 0;
}
}  // namespace

void ScriptedAdService::hideAllBanners() {
    calls_.push_back({AdOp::HideAllBanners, -1, Time::time()});
}

void ScriptedAdService::showBanner(int slot) {
    calls_.push_back({AdOp::ShowBanner, slot, Time::time()});
}

void ScriptedAdService::showInterstitial() {
    calls_.push_back({AdOp::ShowInterstitial, -1, Time::time()});
}

void ScriptedAdService::showRewarded(std::function<void()> onReward) {
    calls_.push_back({AdOp::ShowRewarded, -1, Time::time()});
    switch (mode_) {
    case RewardMode::Earn:
        postReward(std::move(onReward));
        break;
    case RewardMode::Close:
        break;
    case RewardMode::Manual:
        // The behaviour that asked may be gone by the time the test ends the
        // advert; a reward for a scene that has since unloaded is dropped.
        if (onReward) {
            waiting_.push_back([generation = sceneGeneration(), onReward = std::move(onReward)] {
                if (sceneGeneration() == generation) onReward();
            });
        } else {
            waiting_.push_back({});
        }
        break;
    }
}

bool ScriptedAdService::finishRewarded(bool earned) {
    if (waiting_.empty()) return false;
    std::function<void()> onReward = std::move(waiting_.front());
    waiting_.erase(waiting_.begin());
    if (earned) postReward(std::move(onReward));
    return true;
}

std::size_t ScriptedAdService::count(AdOp op) const {
    return static_cast<std::size_t>(
        std::count_if(calls_.begin(), calls_.end(), [op](const Call& c) { return c.op == op; }));
}

std::vector<int> ScriptedAdService::bannerSlots() const {
    std::vector<int> slots;
    for (const Call& c : calls_)
        if (c.op == AdOp::ShowBanner) slots.push_back(c.slot);
    return slots;
}

}  // namespace vanride
