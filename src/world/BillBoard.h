#pragma once

#include "platform/Behaviour.h"
#include "platform/Describe.h"

namespace vanride {

// Turns its object every frame to the rotation of the scene's main camera,
// so a flat sign or sprite always faces the way the camera looks. Without a
// camera it keeps its rotation.
class BillBoard : public Behaviour {
public:
    static void describe(Describe<BillBoard>&) {}

    void onUpdate() override;
};

}  // namespace vanride
