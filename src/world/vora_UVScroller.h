#pragma once

#include <cstdint>

#include "core/Warnings.h"
#include "platform/Behaviour.h"
#include "platform/Describe.h"
#include "platform/MeshRenderer.h"

namespace vanride {

// Scrolls the main texture of one material slot of its renderer through the
// renderer's per-slot overrides, late in the frame. The shared material is
// never changed or copied, and the other slots keep still.
class vora_UVScroller : public Behaviour {
public:
    std::int32_t targetMaterialSlot = 0;
    float speedY = 0.5f;
    float speedX = 0;
    MeshRenderer* myRenderer = nullptr;  // found before the first frame
    float timeWentX = 0;
    float timeWentY = 0;
    MeshRenderer::PropertyBlock propertyBlock;  // ours, filled before the first frame

    static constexpr const char* kScaleOffset = "_MainTex_ST";

    static void describe(Describe<vora_UVScroller>& d) {
        VANRIDE_FIELD(d, targetMaterialSlot);
        VANRIDE_FIELD(d, speedY);
        VANRIDE_FIELD(d, speedX);
        VANRIDE_FIELD(d, timeWentX);
        VANRIDE_FIELD(d, timeWentY);
    }

    void onStart() override;
    void onLateUpdate() override;

private:
    Warnings warnings_;  // a slot past the renderer's is reported once
};

}  // namespace vanride
