// The driving cutscenes and the voice and animal sequences that some
// one-shot volumes start.
#include "core/SceneRefs.h"
#include "gameplay/GameManager.h"
#include "levels/CarPlayer.h"
#include "platform/RouteMover.h"

namespace vanride {

namespace {

constexpr float kDriving = 0.05f;

}  // namespace

// L4: the cheetah runs across in front of the van.
TimedSequence CarPlayer::CutSene() {
    co_await seconds(1);

    show(TimelineL4P2);
    if (CHeetahL4) {
        if (auto* route = CHeetahL4->get<RouteMover>()) route->setEnabled(true);
    }
    showFollowCamera(false);
    co_await seconds(10);

    // Wherever the cheetah got to on its route.
    hide(CHeetahL4);
    hide(TimelineL4P2);
    show(Controls);
    showFollowCamera(true);
    setVanDrag(&GameManager::Player4, kDriving);
    setTorque(300);
    co_await seconds(2);

    play(BirdsSound);
    play(TigerSound);
    play(WolfSound);
    co_await seconds(5);

    play(WolfSound);
    play(BirdsSound);
}

// L5: the police stop.
TimedSequence CarPlayer::CutSenel5() {
    co_await seconds(1);

    show(TimelineL5P2);
    showFollowCamera(false);
    co_await seconds(10);

    hide(TimelineL5P2);
    play(PoliceSciron);
    show(Controls);
    showFollowCamera(true);
    setVanDrag(&GameManager::Player2, kDriving);
    setTorque(200);
    setTopSpeed(70);
    co_await seconds(2);

    play(BirdsSound);
    co_await seconds(5);

    play(BirdsSound);
}

TimedSequence CarPlayer::shaka() {
    co_await seconds(7);
    play(FemailB);
    co_await seconds(1);
    play(BirdsSound);
}

TimedSequence CarPlayer::WolfS() {
    co_await seconds(1);
    play(BirdsSound);
    co_await seconds(2);
    play(BirdsSound);
}

TimedSequence CarPlayer::Samons() {
    co_await seconds(2.6);
    play(BurgarRate);
    play(BirdsSound);
}

TimedSequence CarPlayer::Samonsl5() {
    co_await seconds(4);
    play(BirdsSound);
}

}  // namespace vanride
