#pragma once

#include "platform/Component.h"

namespace vanride {

class Camera : public Component {
public:
    float farClip = 1000;
    float nearClip = 0.3f;
    float fieldOfView = 60;
    bool main = false;  // the camera the window draws when several are active

    // The scene's main camera: the first enabled camera on an active object
    // that is marked `main`, else the first enabled camera on an active
    // object; null when the loaded scene has none.
    static Camera* mainCamera();
};

}  // namespace vanride
