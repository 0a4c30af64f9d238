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

std::size_t depth(const SceneObject& o) {
    std::size_t d = 0;
    for (const SceneObject* p = o.parent(); p; p = p->parent()) ++d;
    return d;
}

// Whether `a` comes before `b` in a depth-first walk of the scene in the
// order of the scene file (an object before its children). Asked every
// frame, so it climbs the two chains without building them.
bool walksBefore(const SceneObject& a, const SceneObject& b) {
    const SceneObject* x = &a;
    const SceneObject* y = &b;
    std::size_t dx = depth(a), dy = depth(b);
    for (; dx > dy; --dx) x = x->parent();
    for (; dy > dx; --dy) y = y->parent();
    if (x == y) return depth(a) < depth(b);  // one holds the other: the holder first
    while (x->parent() != y->parent()) x = x->parent(), y = y->parent();
    return siblingIndex(*x) < siblingIndex(*y);
}

}  // namespace

Camera* Scene::viewCamera(std::uint64_t frame, bool fresh) {
    if (!fresh && frame == viewFrame_ && (!view_ || (view_->enabled() && view_->object().activeInHierarchy())))
        return view_;
    // The scene's cameras are few: only the ones on screen are put in order.
    activeCameras_.clear();
    for (Camera* c : cameras_)
        if (c->enabled() && c->object().activeInHierarchy()) activeCameras_.push_back(c);
    // Cameras of one object keep the order they were added in.
    std::stable_sort(activeCameras_.begin(), activeCameras_.end(),
                     [](const Camera* a, const Camera* b) { return walksBefore(a->object(), b->object()); });
    // The choice counts frames from 1.
    view_ = cameraChoice_.choose(activeCameras_, frame + 1);
    viewFrame_ = frame;
    return view_;
}

Camera* Camera::mainCamera() {
    Engine* engine = Engine::current();
    Scene* scene = engine ? engine->scene() : nullptr;
    return scene ? scene->viewCamera(engine->frameCount()) : nullptr;
}

}  // namespace vanride
