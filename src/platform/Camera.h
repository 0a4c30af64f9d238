#pragma once

#include "platform/Component.h"

namespace vanride {

class Camera : public Component {
public:
    float farClip = 1000;
    float nearClip = 0.3f;
    float fieldOfView = 60;
    bool main = false;  // wins among cameras switched on in the same frame

    // The camera the loaded scene is seen through (the window draws it, the
    // listener hears from it, billboards face it): of the enabled cameras on
    // active objects, the one switched on last; among those switched on in
    // the same frame, one marked `main`, else the first in a walk of the
    // scene. Null when the loaded scene has none.
    static Camera* mainCamera();
};

}  // namespace vanride
