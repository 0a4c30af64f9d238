#pragma once

#include "platform/Behaviour.h"
#include "platform/Describe.h"
#include "platform/MeshRenderer.h"

namespace vanride {

// Scrolls the main texture of its renderer's own material (a private copy,
// so other objects that share the material stay still). The offsets grow
// without wrapping.
class AnimatedUVs : public Behaviour {
public:
    float speedY = 0.5f;  // texture units a second
    float speedx = 0;
    float offsety = 0;
    float offsetx = 0;
    MeshRenderer* rend = nullptr;  // the renderer on the same object, found before the first frame

    static void describe(Describe<AnimatedUVs>& d) {
        VANRIDE_FIELD(d, speedY);
        VANRIDE_FIELD(d, speedx);
        VANRIDE_FIELD(d, offsety);
        VANRIDE_FIELD(d, offsetx);
    }

    void onStart() override;
    void onUpdate() override;
};

}  // namespace vanride
