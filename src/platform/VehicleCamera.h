#pragma once

#include "platform/Component.h"
#include "platform/Math.h"

namespace vanride {

class VehicleController;

// The vehicle package's follow camera. Every frame, after the behaviours'
// late update, the engine places its object `distance` behind and `height`
// above the target van, looking at it, easing towards that place over about
// `smoothing` seconds. It lands there at once when it is shown or enabled,
// when the target changes, and when the van jumps (placed by a script).
class VehicleCamera : public Component {
public:
    VehicleController* target = nullptr;
    float distance = 10;
    float height = 3;
    float smoothing = 0.2f;  // seconds; 0 follows rigidly

private:
    friend class MoverStep;
    bool placed_ = false;  // since it was last shown
    const VehicleController* placedFor_ = nullptr;
    Vec3 targetWas_{};
};

}  // namespace vanride
