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
