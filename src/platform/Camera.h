#pragma once

#include "platform/Component.h"
#include "platform/Math.h"

namespace vanride {

class Camera : public Component {
public:
    float farClip = 1000;
    float nearClip = 0.3f;
    float fieldOfView = 60;
    bool main = false;  // wins among cameras switched on in the same frame

    // The view on a portrait screen (taller than wide), where the same
    // field of view would crop the sides away: the field of view there (0
    // keeps fieldOfView), a step of the eye in the camera's own axes (x
    // right, y up, z ahead), a turn to the right about its own up and then
    // a tilt down, in degrees, so that what the camera shows stays on screen
    // and clear of the widgets below it. A turn lets two things that stand
    // side by side in landscape stand one behind the other on a tall screen.
    float portraitFieldOfView = 0;
    Vec3 portraitOffset{};
    float portraitYaw = 0;
    float portraitPitch = 0;

    // The camera the loaded scene is seen through (the window draws it, the
    // listener hears from it, billboards face it): of the enabled cameras on
    // active objects, the one switched on last; among those switched on in
    // the same frame, one marked `main`, else the first in a walk of the
    // scene. Null when the loaded scene has none.
    static Camera* mainCamera();
};

}  // namespace vanride
