// GameManager's end of content L3: the van is placed for the closing
// cutscene, then the level completes as every other does. It lives with the
// level scripts because it plays through the L3 van's CarPlayer.
#include "core/SceneRefs.h"
#include "gameplay/GameManager.h"
#include "levels/CarPlayer.h"
#include "levels/LevelAward.h"
#include "platform/Log.h"
#include "platform/VehicleController.h"

namespace vanride {

namespace {

constexpr std::size_t kClosingPoint = 8;  // CarPlayer::Lev1PlayerPos entry
constexpr std::int32_t kUnlockAfterL3 = 2;

}  // namespace

void GameManager::Level3End() {
    // Paid once per scene load, however often the volume is entered.
    if (level3Ended_) {
        Log::warning("GameManager: the level-3 end has already run; not again");
        return;
    }
    level3Ended_ = true;
    startSequence(DropL3());
}

TimedSequence GameManager::DropL3() {
    CarPlayer* script = Player3 ? Player3->get<CarPlayer>() : nullptr;
    if (!script) Log::warning("GameManager: Player3 has no CarPlayer; the closing cutscene is skipped");
    co_await seconds(1);

    show(BlackPanel);
    co_await seconds(0.5);

    hide(Player3);
    co_await seconds(1);

    hide(BlackPanel);
    if (script && Player3) {
        if (kClosingPoint < script->Lev1PlayerPos.size() && script->Lev1PlayerPos[kClosingPoint]) {
            SceneObject* at = script->Lev1PlayerPos[kClosingPoint];
            Player3->setPosition(at->position());
            Player3->setRotation(at->rotation());
        } else {
            Log::warning("GameManager: placement point 8 is outside Player3's CarPlayer.Lev1PlayerPos (" +
                         std::to_string(script->Lev1PlayerPos.size()) + " entries); the van is not placed");
        }
    }
    show(Player3);
    hide(FollowCamera);
    co_await seconds(1);

    if (script) {
        show(script->TimelineL3P3);
        hide(script->SittingPesengerL3);
    }
    co_await seconds(13);

    if (script) hide(script->TimelineL3P3);
    if (Player3) {
        if (auto* van = Player3->get<VehicleController>()) van->killEngine();
    }
    play(MainMenuMusic);
    PauseMusic();
    show(LoadingPanel);
    unlockLevel(kUnlockAfterL3);
    co_await seconds(3);

    completionAdverts();
    co_await seconds(3);

    hide(LoadingPanel);
    show(CompletePanel);
    payLevelAward(MissionScore);
}

}  // namespace vanride
