#pragma once

#include <vector>

#include "platform/Component.h"

namespace vanride {

class SceneObject;

// Marks the driving controls: while its object is active (and the player's
// van is seen through its follow camera) the player drives, and the window
// shows its driving buttons and takes the driving keys.
class DrivingPanel : public Component {
public:
    // The cab's own buttons and notes: the window draws them, and takes
    // presses on them, only while the player drives, so that none lies over
    // an intro's flyover, a stop's camera or a cutscene.
    std::vector<SceneObject*> cabin;
};

}  // namespace vanride
