/*
 * Builds the one settings object on first use and shares it.
 */
#include "platform/VehicleSettings.h"

namespace vanride {

VehicleSettings& VehicleSettings::global() {
    static VehicleSettings settings;
    return settings;
}

}  // namespace vanride
