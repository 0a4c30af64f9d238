#pragma once

#include "platform/Component.h"

namespace vanride {

class Camera : public Component {
public:
    float farClip = 1000;
    float nearClip = 0.3f;
    float fieldOfView = 60;
    bool main = false;  // the camera the window draws when several are active
};

}  // namespace vanride
