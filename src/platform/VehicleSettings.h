#pragma once

#include <string_view>

namespace vanride {

// The vehicle package's global settings. One object for the whole app; it
// keeps its values across scene loads. Scene files refer to it by the name
// "VehicleSettings".
struct VehicleSettings {
    // 0 = touch-screen buttons, 2 = on-screen steering wheel.
    int steeringControlType = 0;

    static constexpr std::string_view globalName = "VehicleSettings";
    static VehicleSettings& global();
};

}  // namespace vanride
