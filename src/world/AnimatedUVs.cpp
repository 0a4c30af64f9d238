/*
 * Finds the renderer once at start, then adds speed times frame time to both offsets on each
 * update.
 */
#include "world/AnimatedUVs.h"

#include "platform/Log.h"
#include "platform/Time.h"

namespace vanride {

void AnimatedUVs::onStart() {
    rend = object().get<MeshRenderer>();
    if (!rend) Log::warning("AnimatedUVs on " + object().path() + " has no renderer to scroll.");
}

void AnimatedUVs::onUpdate() {
    const auto dt = static_cast<float>(Time::deltaTime());
    offsety += dt * speedY;
    offsetx += dt * speedx;
    // The offsets advance even without a renderer.
    if (rend) rend->ownMaterial().mainTextureOffset = {offsetx, offsety};
}

}  // namespace vanride
