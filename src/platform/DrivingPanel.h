#pragma once

#include "platform/Component.h"

namespace vanride {

// Marks the driving controls: while its object is active (and the player's
// van is seen through its follow camera) the player drives, and the window
// shows its driving buttons and takes the driving keys.
class DrivingPanel : public Component {};

}  // namespace vanride
