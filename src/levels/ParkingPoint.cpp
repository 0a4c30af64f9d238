/*
 * Mirrors the player's presence in the trigger volume into two animator flags, "Inside" and
 * "Outside", which each handler sets as opposites; neither is written before the first stay or
 * exit.
 */
#include "levels/ParkingPoint.h"

#include "platform/Animator.h"

namespace vanride {

void ParkingPoint::onTriggerStay(SceneObject& other) {
    if (!other.compareTag("Player")) return;
    if (auto* animator = object().get<Animator>()) {
        animator->setBool("Inside", true);
        animator->setBool("Outside", false);
    }
}

void ParkingPoint::onTriggerExit(SceneObject& other) {
    if (!other.compareTag("Player")) return;
    if (auto* animator = object().get<Animator>()) {
        animator->setBool("Outside", true);
        animator->setBool("Inside", false);
    }
}

}  // namespace vanride
