#include <algorithm>
#include <vector>

#include "engine/Engine.h"
#include "engine/scene/Scene.h"
#include "platform/Camera.h"

namespace vanride {

namespace {

// The object's place among its siblings (the scene's roots at the top).
std::size_t siblingIndex(const SceneObject& o) {
    if (const SceneObject* parent = o.parent()) {
        for (std::size_t i = 0; i < parent->childCount(); ++i)
            if (parent->child(i) == &o) return i;
        return parent->childCount();
    }
    const auto& roots = o.scene().roots();
    return static_cast<std::size_t>(std::find(roots.begin(), roots.end(), &o) - roots.begin());
}

// Whether `a` comes before `b` in a depth-first walk of the scene in the
// order of the scene file (an object before its children).
bool walksBefore(const SceneObject& a, const SceneObject& b) {
    std::vector<const SceneObject*> pa, pb;
    for (const SceneObject* p = &a; p; p = p->parent()) pa.push_back(p);
    for (const SceneObject* p = &b; p; p = p->parent()) pb.push_back(p);
    auto ia = pa.rbegin(), ib = pb.rbegin();
    while (ia != pa.rend() && ib != pb.rend() && *ia == *ib) ++ia, ++ib;
    if (ia == pa.rend()) return ib != pb.rend();  // a is b or above it
    if (ib == pb.rend()) return false;            // b is above a
    return siblingIndex(**ia) < siblingIndex(**ib);
}

// The first of the cameras that count in the walk's order; among cameras of
// one object, the first added.
Camera* firstInWalk(const std::vector<Camera*>& cameras, bool mainOnly) {
    Camera* best = nullptr;
    for (Camera* c : cameras) {
        if (!c->enabled() || !c->object().activeInHierarchy() || (mainOnly && !c->main)) continue;
        if (!best || (&c->object() != &best->object() && walksBefore(c->object(), best->object()))) best = c;
    }
    return best;
}

// One look a frame, however many objects ask: billboards ask every frame.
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
    // The scene's cameras are few: only the ones on screen are put in order.
    Camera* marked = firstInWalk(scene->cameras(), true);
    cache = {engine->serial(), frame, generation, marked ? marked : firstInWalk(scene->cameras(), false), true};
    return cache.camera;
}

}  // namespace vanride
