// How a level ends: the completion steps of every final drop-off, and the
// failure in water.
#include "core/SceneRefs.h"
#include "gameplay/GameManager.h"
#include "levels/CarPlayer.h"
#include "levels/LevelAward.h"
#include "platform/Log.h"

namespace vanride {

TimedSequence CarPlayer::LevelComplete(std::int32_t unlockIndex) {
    // A final drop-off volume that outlives its marker could be entered
    // again; the level is paid once per scene load.
    if (levelCompleted_) {
        Log::warning("CarPlayer: the level is already complete; its award is not paid again");
        co_return;
    }
    levelCompleted_ = true;

    show(LoadingPanel);
    play(MainMenuMusic);
    callManager(&GameManager::PauseMusic);
    if (unlockIndex != kNoUnlock) unlockLevel(unlockIndex);
    co_await seconds(3);

    completionAdverts();
    co_await seconds(3);

    hide(LoadingPanel);
    show(CompletePanel);
    payLevelAward(MissionScore);
}

// The van lies where it went in, engine off; only the panel comes.
TimedSequence CarPlayer::LevFail() {
    co_await seconds(1);
    show(LevelFailPanel);
}

}  // namespace vanride
