#pragma once

#include "platform/Component.h"

namespace vanride {

class VehicleController;
class VehicleCamera;

// The vehicle package's registry of a scene: the player's vehicle and the
// follow camera that shows it. A scene has at most one; instance() is null
// when the loaded scene has none.
class VehicleRegistry : public Component {
public:
    VehicleRegistry();
    ~VehicleRegistry() override;
    static VehicleRegistry* instance();

    VehicleController* activePlayerVehicle = nullptr;
    VehicleCamera* activeCamera = nullptr;

    // The start-engine button's press: starts the player's van, if there is
    // one and it is on the road.
    void startPlayerEngine();
};

}  // namespace vanride
