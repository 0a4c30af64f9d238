#pragma once

#include "platform/Component.h"
#include "platform/Math.h"

namespace vanride {

class VehicleController;

// A wheel of a van's body: the engine rolls it by the distance the van
// went forward each frame over the wheel's `radius`, and a wheel that
// `steers` turns about the up axis by the van's steering (-1 .. 1) times
// `maxSteerDegrees`. The van is the nearest VehicleController above the
// wheel; a wheel without one stands as the scene put it.
class VehicleWheel : public Component {
public:
    float radius = 0.4f;
    bool steers = false;
    float maxSteerDegrees = 31.5f;  // the physics' full lock

    float spinDegrees() const { return spin_; }
    float steerDegrees() const { return steer_; }

private:
    friend class MoverStep;
    const VehicleController* van_ = nullptr;
    bool seen_ = false;
    Vec3 last_;
    Quat rest_;
    float spin_ = 0;
    float steer_ = 0;
};

}  // namespace vanride
