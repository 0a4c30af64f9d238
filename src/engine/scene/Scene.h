#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/EngineBackend.h"
#include "engine/scene/ChildIndex.h"
#include "engine/scene/CameraChoice.h"
#include "engine/scene/MoverStep.h"
#include "engine/scene/SceneMemory.h"
#include "engine/scene/SequenceScheduler.h"
#include "engine/scene/TriggerStep.h"
#include "platform/AudioClip.h"
#include "platform/Camera.h"
#include "platform/Behaviour.h"
#include "platform/Material.h"
#include "platform/RenderSettings.h"
#include "platform/SceneObject.h"

namespace vanride {

// A loaded scene: it owns its objects (at stable addresses), its assets and
// the sequences of its behaviours. Built while not live, without hooks;
// awaken() makes it live and runs onCreate/onEnable; the destructor unloads
// it (onDisable, onDestroy, every sequence ended).
class Scene {
public:
    // The backends (if any) are told about every component of the scene.
    Scene(std::string name, int buildIndex, const Backends* backends = nullptr);
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;
    ~Scene();

    const std::string& name() const { return name_; }
    int buildIndex() const { return buildIndex_; }

    SceneObject& create(std::string name, SceneObject* parent = nullptr, bool active = true);
    SceneObject* find(std::string_view path) const;  // "UI/PausePanel", from a root
    const std::vector<SceneObject*>& roots() const { return roots_; }
    // The children of `parent` (the roots when null) named `name`: the first
    // in sibling order and how many there are. O(1): the scene keeps an index.
    using Named = ChildIndex::Named;
    Named named(const SceneObject* parent, std::string_view name) const;
    std::size_t objectCount() const { return objects_.size(); }

    AudioClip& addClip(AudioClip clip);
    Material& addMaterial(Material material);
    const AudioClip* clip(std::string_view name) const;
    const std::deque<AudioClip>& clips() const { return clips_; }
    const Material* material(std::string_view name) const;
    const std::deque<Material>& materials() const { return materials_; }

    SequenceScheduler& sequences() { return sequences_; }
    // Trigger volumes and movers, and the enter / stay / exit events of each
    // fixed step (the engine runs it after the physics of the step).
    TriggerStep& triggers() { return triggers_; }
    // The figures, animals, follow cameras and cutscenes the engine moves.
    MoverStep& movers() { return movers_; }
    RenderSettings& renderSettings() { return renderSettings_; }

    bool live() const { return live_; }
    void awaken();

    // One frame's behaviour steps, in the engine's frame order.
    void runStarts();
    void runUpdates();
    void runLateUpdates();
    void runRemovals(double gameTime);

    std::size_t behaviourCount() const { return behaviours_.size(); }
    // Every camera component ever added, in the order added (active or not):
    // the main camera is looked for among these, not by walking the scene.
    const std::vector<Camera*>& cameras() const { return cameras_; }
    // The camera the scene is seen through in engine frame `frame` (see
    // CameraChoice), worked out once a frame; `fresh` works it out again,
    // as the engine does before drawing, after the frame's scripts ran.
    Camera* viewCamera(std::uint64_t frame, bool fresh = false);

    // The objects whose place (position, rotation or parent) was set since
    // the last call, each once, in the order first moved, swapped into
    // `out` (whose old contents go): a drawing backend follows these instead
    // of reading every object each frame. A moved object's children moved
    // with it without being listed. Until it is taken the list holds each
    // object at most once, so it stays bounded when nobody takes it.
    void takeMoved(std::vector<SceneObject*>& out);

private:
    friend class SceneObject;
    friend class Behaviour;
    friend class Component;
    void attached(SceneObject& object, Component& component);
    void activated(SceneObject& object);
    // onCreate the first time, then onEnable: a behaviour on an object that
    // is now active in the scene.
    void wake(Behaviour& behaviour);
    void deactivated(SceneObject& object);
    void queueStart(Behaviour& behaviour);
    static bool laterInOrder(const Behaviour* a, const Behaviour* b);
    // A component's enabled flag changed (Component::setEnabled).
    void enabledChanged(Component& component);
    template <class Fn>
    void tell(Fn&& fn) {
        if (backends_ && !backends_->empty()) backends_->each(fn);
    }
    void tellDestroyed(SceneObject& object);
    void scheduleRemoval(SceneObject& object, double when);
    void destroyNow(SceneObject& object);
    void unload();
    SceneObject* firstChild(const SceneObject* parent, std::string_view name) const {
        return named(parent, name).first;
    }
    void childAdded(SceneObject& child);
    void childLeft(SceneObject& child);  // call after it left its siblings
    std::string name_;
    int buildIndex_;
    const Backends* backends_;
    bool live_ = false;
    bool unloading_ = false;
    // Before the objects: their components live in it, and end with them.
    BlockMemory componentMemory_;
    StableList<SceneObject, 128> objects_;  // stable addresses, in the order made
    std::vector<SceneObject*> roots_;
    // Paths resolve in O(depth) through this index, not by scanning siblings.
    ChildIndex named_;
    std::vector<Behaviour*> behaviours_;
    // Those the update and late update passes still call, in the same order.
    std::vector<Behaviour*> updaters_;
    std::vector<Behaviour*> lateUpdaters_;
    std::vector<Camera*> cameras_;
    std::vector<SceneObject*> moved_;
    CameraChoice cameraChoice_;
    std::vector<Camera*> activeCameras_;  // scratch of viewCamera
    std::uint64_t viewFrame_ = ~std::uint64_t{0};  // none yet
    Camera* view_ = nullptr;
    std::vector<Behaviour*> pendingStart_;   // woken, waiting for onStart
    std::vector<Behaviour*> deferredStart_;  // to the next frame's pass
    bool starting_ = false;
    struct Removal {
        double when;
        SceneObject* object;
    };
    std::vector<Removal> removals_;
    std::deque<AudioClip> clips_;
    std::deque<Material> materials_;
    TriggerStep triggers_;
    MoverStep movers_;
    SequenceScheduler sequences_;
    RenderSettings renderSettings_;
};

}  // namespace vanride
