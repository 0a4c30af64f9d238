#pragma once

#include "platform/Behaviour.h"
#include "platform/Describe.h"
#include "platform/SceneObject.h"

namespace vanride {

// A stop marker: its animation knows whether the van stands in it.
class ParkingPoint : public Behaviour {
public:
    static void describe(Describe<ParkingPoint>&) {}

    void onTriggerStay(SceneObject& other) override;
    void onTriggerExit(SceneObject& other) override;
};

}  // namespace vanride
