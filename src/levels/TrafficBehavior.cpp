#include "levels/TrafficBehavior.h"

#include "core/SceneRefs.h"

namespace vanride {

namespace {
constexpr double kHornRearm = 5;  // game seconds after the van's exit
}

void TrafficBehavior::describe(Describe<TrafficBehavior>& d) {
    VANRIDE_FIELD(d, Blinker);
    VANRIDE_FIELD(d, Headlights);
    VANRIDE_FIELD(d, BrakeLights);
    VANRIDE_FIELD(d, horn);
}

void TrafficBehavior::onTriggerEnter(SceneObject& other) {
    if (other.compareTag("Player")) ActivateBlinkerAndHorn();
}

void TrafficBehavior::onTriggerExit(SceneObject& other) {
    if (!other.compareTag("Player")) return;
    hide(Blinker);
    startSequence(Hornoff());
}

void TrafficBehavior::ActivateBlinkerAndHorn() {
    show(Blinker);
    if (!hornPlayed) {
        play(horn);
        hornPlayed = true;
    }
}

// Every exit starts its own; each clears the flag 5 s after its exit, also
// when the van has come back meanwhile.
TimedSequence TrafficBehavior::Hornoff() {
    co_await seconds(kHornRearm);
    hornPlayed = false;
}

}  // namespace vanride
