#include "platform/RenderSettings.h"

#include "engine/Engine.h"
#include "engine/scene/Scene.h"

namespace vanride {

RenderSettings& RenderSettings::active() {
    Engine* engine = Engine::current();
    if (Scene* loaded = engine ? engine->scene() : nullptr) return loaded->renderSettings();
    // Writes made while no scene is loaded go nowhere that is drawn.
    static RenderSettings spare;
    return spare;
}

}  // namespace vanride
