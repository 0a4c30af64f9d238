#pragma once

#include <vector>

#include "core/Warnings.h"
#include "platform/Behaviour.h"
#include "platform/Describe.h"
#include "platform/SceneObject.h"
#include "platform/TimedSequence.h"

namespace vanride {

// One group of passenger figures at a stop. The stop sequences start its
// walk; the figures set off one after the other and then walk on by
// themselves along their own paths.
class PassengerManager : public Behaviour {
public:
    // The group that started last. Nothing in the game reads it.
    static inline PassengerManager* instance = nullptr;

    // Designer fields, in declaration order.
    std::vector<SceneObject*> passengers;  // in walking order
    float delayBetweenMovements = 1.0f;    // game seconds between two figures

    static void describe(Describe<PassengerManager>& d);

    void onStart() override;
    void onDestroy() override;

    // Sets the figures off one by one; ends after the wait that follows the
    // last one, so n figures take n times the delay.
    TimedSequence MovePassengersOneByOne();
    // For the scene's own wiring: starts the walk of this group.
    void MovePassengers();
    // Each step is skipped on a figure that lacks its component.
    void StartPassengerMovement(SceneObject* passenger);
    void StartWalk(SceneObject* passenger);

private:
    Warnings warnings_;
};

}  // namespace vanride
