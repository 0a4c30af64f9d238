#include "engine/Engine.h"
#include "engine/scene/Scene.h"
#include "platform/Camera.h"

namespace vanride {

namespace {

// Depth-first, in the order of the scene file; inactive subtrees hold no
// camera that counts.
void findCameras(const SceneObject& object, Camera*& marked, Camera*& first) {
    if (!object.activeInHierarchy()) return;
    for (auto* camera : object.getAll<Camera>()) {
        if (!camera->enabled()) continue;
        if (!first) first = camera;
        if (camera->main && !marked) marked = camera;
    }
    if (marked) return;
    for (std::size_t i = 0; i < object.childCount(); ++i) {
        findCameras(*object.child(i), marked, first);
        if (marked) return;
    }
}

// One walk a frame, however many objects ask: billboards ask every frame.
struct Cached {
    std::uint64_t engine = 0;
    std::uint64_t frame = 0;
    std::uint64_t generation = 0;
    Camera* camera = nullptr;
    bool valid = false;
};
Cached cache;

}  // namespace

Camera* Camera::mainCamera() {
    Engine* engine = Engine::current();
    Scene* scene = engine ? engine->scene() : nullptr;
    if (!scene) return nullptr;
    const std::uint64_t frame = engine->frameCount();
    const std::uint64_t generation = engine->scenes().generation();
    if (cache.valid && cache.engine == engine->serial() && cache.frame == frame && cache.generation == generation &&
        cache.camera && cache.camera->enabled() && cache.camera->object().activeInHierarchy())
        return cache.camera;
    Camera* marked = nullptr;
    Camera* first = nullptr;
    for (auto* root : scene->roots()) {
        findCameras(*root, marked, first);
        if (marked) break;
    }
    cache = {engine->serial(), frame, generation, marked ? marked : first, true};
    return cache.camera;
}

}  // namespace vanride
