#include "platform/VehicleRegistry.h"

namespace vanride {

namespace {
VehicleRegistry* published = nullptr;
}

// The registry of the loaded scene: the newest one wins, as a new scene's
// registry is built before the old scene goes away.
VehicleRegistry::VehicleRegistry() { published = this; }
VehicleRegistry::~VehicleRegistry() {
    if (published == this) published = nullptr;
}
VehicleRegistry* VehicleRegistry::instance() { return published; }

}  // namespace vanride
