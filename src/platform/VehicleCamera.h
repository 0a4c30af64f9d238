#pragma once

#include "platform/Component.h"

namespace vanride {

class VehicleController;

// The vehicle package's follow camera.
class VehicleCamera : public Component {
public:
    VehicleController* target = nullptr;
    float distance = 10;
    float height = 3;
};

}  // namespace vanride
