#pragma once

#include <algorithm>
#include <vector>

namespace vanride {

class Component;
class Scene;

// A front end behind the game's components: physics (Bullet), the renderer
// (OpenGL ES 3 on SDL2), audio (OpenAL). Components never know their backend; a backend
// observes them and keeps its own handles (a body, a scene node, a source)
// keyed by the component's address, which is stable from onComponentAdded to
// onComponentDestroyed (the memory lives until the scene is gone, and no
// other component takes that address while a handle may still name it).
//
// What it is told, for every component of every scene the engine builds
// (the background loads too; component.object().scene() says which):
//   onComponentAdded        attached to its object. Fields may not be set
//                           yet (the loader sets them right after): read
//                           state when activated and at the frame points.
//   onComponentActivated    it now takes part: the scene is live, its object
//                           active in the hierarchy and it is enabled. Told
//                           before the object's behaviours wake, so a body
//                           or node exists when their onEnable runs.
//   onComponentDeactivated  it stops taking part (object hidden or removed,
//                           component disabled, scene unloading). Told after
//                           the behaviours' onDisable.
//   onComponentDestroyed    the last call for that address: its object was
//                           removed, or the scene is unloading (or was built
//                           and never shown). Drop the handle.
//   onSceneLoaded           the scene is the current one from now on; told
//                           before its behaviours wake.
//   onSceneUnloaded         every component of it has been destroyed.
// The frame points, in the engine's frame order:
//   fixedStep               each fixed step (50 Hz), before the trigger step:
//                           read the plain state (drag, throttle, kinematic
//                           flags), step, write transforms back to the
//                           objects. A backend with real shapes claims the
//                           movers and volumes it tests and fills
//                           scene.triggers().overlaps() with their pairs here;
//                           the box test fills in the rest.
//   afterFixedSteps         once a frame, after its fixed steps (there may be
//                           none) and before onStart: `fraction` (0 to 1) is
//                           how far the frame has run into the next step, so
//                           a body can be shown between its last two steps.
//                           Whatever is moved here must be put back at the
//                           next fixedStep unless the game moved it since.
//   draw                    after onLateUpdate: read transforms and state and
//                           present them (draw the frame, move sources and the
//                           listener, play and stop clips).
// The engine holds backends, it does not own them: a backend outlives the
// engine or is removed first.
class EngineBackend {
public:
    EngineBackend() = default;
    EngineBackend(const EngineBackend&) = delete;
    EngineBackend& operator=(const EngineBackend&) = delete;
    virtual ~EngineBackend() = default;

    virtual void onComponentAdded(Component& /*component*/) {}
    virtual void onComponentActivated(Component& /*component*/) {}
    virtual void onComponentDeactivated(Component& /*component*/) {}
    virtual void onComponentDestroyed(Component& /*component*/) {}
    virtual void onSceneLoaded(Scene& /*scene*/) {}
    virtual void onSceneUnloaded(Scene& /*scene*/) {}

    virtual void fixedStep(Scene& /*scene*/, double /*stepSeconds*/) {}
    virtual void afterFixedSteps(Scene& /*scene*/, double /*fraction*/) {}
    virtual void draw(Scene& /*scene*/) {}
};

// The engine's list of backends, shared with the scenes it builds.
class Backends {
public:
    void add(EngineBackend& backend) {
        if (std::find(list_.begin(), list_.end(), &backend) == list_.end()) list_.push_back(&backend);
    }
    void remove(EngineBackend& backend) { std::erase(list_, &backend); }
    const std::vector<EngineBackend*>& list() const { return list_; }
    bool empty() const { return list_.empty(); }

    template <class Fn>
    void each(Fn&& fn) const {
        for (EngineBackend* b : list_) fn(*b);
    }

private:
    std::vector<EngineBackend*> list_;
};

}  // namespace vanride
