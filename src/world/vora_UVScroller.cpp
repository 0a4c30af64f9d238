#include "world/vora_UVScroller.h"

#include <string>

#include "platform/Log.h"
#include "platform/Time.h"

namespace vanride {

void vora_UVScroller::onStart() {
    myRenderer = object().get<MeshRenderer>();
    propertyBlock = {};
    if (!myRenderer) Log::warning("vora_UVScroller on " + object().path() + " has no renderer to scroll.");
}

void vora_UVScroller::onLateUpdate() {
    const auto dt = static_cast<float>(Time::deltaTime());
    timeWentY += dt * speedY;
    timeWentX += dt * speedX;
    if (!myRenderer) return;
    // A slot the renderer does not have would add an override nothing draws
    // and hide the designer's mistake; say so once and leave it.
    if (targetMaterialSlot < 0 || static_cast<std::size_t>(targetMaterialSlot) >= myRenderer->materials.size()) {
        if (warnings_.first("slot"))
            Log::warning("vora_UVScroller on " + object().path() + ": material slot " +
                         std::to_string(targetMaterialSlot) + " is not one of the renderer's " +
                         std::to_string(myRenderer->materials.size()) + " slots.");
        return;
    }
    auto& overrides = myRenderer->propertyBlocks[targetMaterialSlot];
    propertyBlock = overrides;  // copying reuses the block's nodes: no allocation once steady
    propertyBlock.vectors[kScaleOffset] = {1, 1, timeWentX, timeWentY};
    overrides = propertyBlock;
}

}  // namespace vanride
