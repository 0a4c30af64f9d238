/*
 * Sends a list of figures walking at a fixed interval. MovePassengers starts the timed sequence,
 * which for each figure starts its path and its "Walk" animation and then waits, without checking
 * that the figure has arrived. Each call starts a sequence of its own, so calling twice sends the
 * group off twice.
 */
#include "levels/PassengerManager.h"

#include "platform/Animator.h"
#include "platform/Log.h"
#include "platform/PathFollower.h"

namespace vanride {

void PassengerManager::describe(Describe<PassengerManager>& d) {
    VANRIDE_FIELD(d, passengers);
    VANRIDE_FIELD(d, delayBetweenMovements);
    VANRIDE_HANDLER(d, MovePassengers);
}

void PassengerManager::onStart() { instance = this; }

void PassengerManager::onDestroy() {
    // A later group may have taken the pointer over; only the one still named clears it.
    if (instance == this) instance = nullptr;
}

TimedSequence PassengerManager::MovePassengersOneByOne() {
    // The group as it stands when the walk begins.
    const std::vector<SceneObject*> group = passengers;
    // Iterating the copy keeps the loop valid if the field changes during a wait.
    for (SceneObject* passenger : group) {
        if (passenger) {
            StartPassengerMovement(passenger);
            StartWalk(passenger);
        } else if (warnings_.first("passengers")) {
            // A hole in the list costs that figure, not the timing of the others.
            Log::warning("PassengerManager on " + object().path() + ": an entry of passengers is not set");
        }
        co_await seconds(delayBetweenMovements);
    }
}

void PassengerManager::MovePassengers() { startSequence(MovePassengersOneByOne()); }

void PassengerManager::StartPassengerMovement(SceneObject* passenger) {
    if (!passenger) return;
    if (auto* follower = passenger->get<PathFollower>()) follower->start();
}

void PassengerManager::StartWalk(SceneObject* passenger) {
    if (!passenger) return;
    if (auto* animator = passenger->get<Animator>()) animator->setTrigger("Walk");
}

}  // namespace vanride
