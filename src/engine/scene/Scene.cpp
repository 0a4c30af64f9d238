/*
 * Runs a scene from building through play to unloading and calls the behaviour hooks at the right
 * moments. Objects and components are entered in flat lists and a name index as they are made, so
 * the frame passes need not walk the tree. Two flags steer the hooks: nothing is woken before
 * live_ is set, and once unloading_ is set activated() does nothing while deactivated() still
 * works. After awaken() a frame goes through the start, update, late update and removal passes.
 * Removed objects are marked and unlinked but stay in objects_, so pointers to them hold until the
 * scene ends.
 */
#include "engine/scene/Scene.h"

#include <algorithm>

#include "platform/AudioSource.h"
#include "platform/Camera.h"
#include "platform/Time.h"

namespace vanride {

namespace {
// An AudioSource marked playOnCreate starts when its object is first active
// in a live scene (its scene's start, or a show later), unless something
// has played it already.
void playOnCreate(const SceneObject& object) {
    for (AudioSource* a : object.getAll<AudioSource>())
        if (a->playOnCreate && a->enabled() && a->playCount() == 0) a->play();
}
}  // namespace

// `backends` is not owned and may be null. It must outlive the scene, because the destructor still
// tells it about the unload.
Scene::Scene(std::string name, int buildIndex, const Backends* backends)
    : name_(std::move(name)), buildIndex_(buildIndex), backends_(backends) {}

// Unloading runs in the destructor body, while the members still exist, so the onDisable and
// onDestroy hooks can use the scene.
Scene::~Scene() { unload(); }

SceneObject& Scene::create(std::string name, SceneObject* parent, bool active) {
    SceneObject& o = objects_.emplace_back(*this, std::move(name));
    o.activeSelf_ = active;
    o.parent_ = parent;
    (parent ? parent->children_ : roots_).push_back(&o);
    // Needs parent_ and name_ set, since the index files the object under that pair.
    childAdded(o);
    // A new object has no behaviours yet, so nothing is told.
    o.activeInHierarchy_ = active && (!parent || parent->activeInHierarchy_);
    return o;
}

// For "UI/PausePanel" the root is "UI" and SceneObject::find resolves the rest. Later roots named
// "UI" are tried only when the first one lacks the rest; a path without a slash gives the first
// such root.
SceneObject* Scene::find(std::string_view path) const {
    auto slash = path.find('/');
    std::string_view root = path.substr(0, slash);
    SceneObject* first = firstChild(nullptr, root);
    if (!first) return nullptr;
    if (slash == std::string_view::npos) return first;
    std::string_view rest = path.substr(slash + 1);
    if (auto* found = first->find(rest)) return found;
    // Roots of the same name are tried in order; rare, so a scan.
    bool after = false;
    for (auto* r : roots_) {
        if (r == first) {
            after = true;
            continue;
        }
        if (!after || r->name() != root) continue;
        if (auto* found = r->find(rest)) return found;
    }
    return nullptr;
}

Scene::Named Scene::named(const SceneObject* parent, std::string_view name) const { return named_.find(parent, name); }

void Scene::childAdded(SceneObject& child) { named_.add(child.parent_, child.name_, &child); }

// With three siblings named "Crate" the count drops to 2, and if the first one left, the scan
// picks the next in sibling order. The child must already be out of the sibling list, or the scan
// could find it again, while its parent_ must still be the old one.
void Scene::childLeft(SceneObject& child) {
    Named* n = named_.entry(child.parent_, child.name_);
    if (!n) return;
    if (n->count == 1) {
        named_.erase(child.parent_, child.name_);
        return;
    }
    --n->count;
    if (n->first != &child) return;
    const auto& siblings = child.parent_ ? child.parent_->children_ : roots_;
    for (auto* s : siblings)
        if (s->name_ == child.name_) {
            n->first = s;
            return;
        }
}

// A deque does not move its elements when it grows at the end, so references handed out earlier
// stay good.
AudioClip& Scene::addClip(AudioClip clip) { return clips_.emplace_back(std::move(clip)); }
Material& Scene::addMaterial(Material material) { return materials_.emplace_back(std::move(material)); }

const AudioClip* Scene::clip(std::string_view name) const {
    for (const auto& c : clips_)
        if (c.name == name) return &c;
    return nullptr;
}

const Material* Scene::material(std::string_view name) const {
    for (const auto& m : materials_)
        if (m.name == name) return &m;
    return nullptr;
}

// In a scene being built this only registers the component; in a live one it also activates or
// wakes it at once if its object is active.
void Scene::attached(SceneObject& object, Component& component) {
    triggers_.componentAdded(component);
    movers_.componentAdded(component);
    tell([&](EngineBackend& e) { e.onComponentAdded(component); });
    if (auto* camera = dynamic_cast<Camera*>(&component)) cameras_.push_back(camera);
    if (live_ && !unloading_ && object.activeInHierarchy() && component.enabled()) {
        movers_.componentActivated(component);
        tell([&](EngineBackend& e) { e.onComponentActivated(component); });
    }
    auto* b = dynamic_cast<Behaviour*>(&component);
    if (!b) return;
    // The place in the order of adding; runStarts() sorts by it and recognises newcomers by it.
    b->index_ = static_cast<std::uint32_t>(behaviours_.size());
    b->objectActive_ = object.activeInHierarchy();
    behaviours_.push_back(b);
    updaters_.push_back(b);
    lateUpdaters_.push_back(b);
    if (live_ && object.activeInHierarchy()) wake(*b);
}

void Scene::queueStart(Behaviour& b) {
    if (b.started_ || b.startQueued_) return;
    b.startQueued_ = true;
    pendingStart_.push_back(&b);
    // While runStarts() empties the list it is a heap, which a plain append would break. At other
    // times order does not matter, as make_heap comes first.
    if (starting_) std::push_heap(pendingStart_.begin(), pendingStart_.end(), laterInOrder);
}

// A disabled behaviour on an active object still gets onCreate, but no onEnable and no place in
// the start queue.
void Scene::wake(Behaviour& b) {
    if (!b.created_) {
        // Set before the hook, so an onCreate that hides and shows its own object does not get
        // called a second time.
        b.created_ = true;
        b.onCreate();
    }
    // onCreate may have hidden the object again.
    if (b.enabled_ && !b.enabledCalled_ && b.object().activeInHierarchy()) {
        b.enabledCalled_ = true;
        b.onEnable();
    }
    // Only a behaviour that can start waits for onStart: one on a hidden
    // object or disabled is queued when it is woken again.
    if (b.enabled_ && b.object().activeInHierarchy()) queueStart(b);
}

void Scene::awaken() {
    if (live_) return;
    // Set before the hooks run, so that what they add is woken as it arrives.
    live_ = true;
    // Backends first: the bodies and nodes exist when behaviours wake.
    if (backends_ && !backends_->empty())
        for (std::size_t k = 0, n = objects_.size(); k < n; ++k) {
            SceneObject& o = objects_[k];
            if (!o.activeInHierarchy()) continue;
            for (std::size_t i = 0; i < o.components_.size(); ++i) {
                Component& c = *o.components_[i];
                if (c.enabled()) tell([&](EngineBackend& e) { e.onComponentActivated(c); });
            }
        }
    for (std::size_t k = 0, n = objects_.size(); k < n; ++k)
        if (objects_[k].activeInHierarchy()) playOnCreate(objects_[k]);
    // onCreate may add behaviours; those are told by attached() themselves.
    std::size_t n = behaviours_.size();
    for (std::size_t i = 0; i < n; ++i) {
        Behaviour* b = behaviours_[i];
        if (b->object().activeInHierarchy()) wake(*b);
    }
}

void Scene::activated(SceneObject& object) {
    if (!live_ || unloading_) return;
    for (std::size_t i = 0; i < object.components_.size(); ++i) {
        Component& c = *object.components_[i];
        if (!c.enabled()) continue;
        movers_.componentActivated(c);
        tell([&](EngineBackend& e) { e.onComponentActivated(c); });
    }
    playOnCreate(object);
    // A separate list, so hooks may add components while it is walked.
    std::vector<Behaviour*> list = object.getAll<Behaviour>();
    for (auto* b : list) {
        // A hook that hides the object ends the pass; those not reached are woken when it is shown
        // again.
        if (!object.activeInHierarchy()) return;
        wake(*b);
    }
}

void Scene::deactivated(SceneObject& object) {
    // unloading_ is not tested here, because unload() relies on this method for the onDisable
    // calls.
    if (!live_) return;
    std::vector<Behaviour*> list = object.getAll<Behaviour>();
    for (auto* b : list) {
        b->stopAllSequences();
        // Pairs the hooks: onDisable only follows an onEnable, and clearing the flag lets the next
        // show call onEnable again.
        if (b->enabledCalled_) {
            b->enabledCalled_ = false;
            b->onDisable();
        }
    }
    for (std::size_t i = 0; i < object.components_.size(); ++i) {
        Component& c = *object.components_[i];
        if (c.enabled()) tell([&](EngineBackend& e) { e.onComponentDeactivated(c); });
    }
}

void Scene::enabledChanged(Component& c) {
    // A change on a hidden object is not passed on; activated() reads the flag when the object is
    // shown.
    if (!live_ || unloading_ || !c.object().activeInHierarchy()) return;
    if (c.enabled()) {
        movers_.componentActivated(c);
        tell([&](EngineBackend& e) { e.onComponentActivated(c); });
    } else
        tell([&](EngineBackend& e) { e.onComponentDeactivated(c); });
}

void Scene::tellDestroyed(SceneObject& object) {
    for (std::size_t i = 0; i < object.components_.size(); ++i) {
        Component& c = *object.components_[i];
        tell([&](EngineBackend& e) { e.onComponentDestroyed(c); });
    }
}

// Standard heaps keep the largest on top, so the reversed comparison brings the smallest index out
// first: 7, 2, 5 leave as 2, 5, 7.
bool Scene::laterInOrder(const Behaviour* a, const Behaviour* b) { return a->index_ > b->index_; }

void Scene::runStarts() {
    if (pendingStart_.empty()) return;
    // In the order the behaviours were added. One woken during this pass
    // starts in it when it comes after the one starting now, else (and when
    // added during the pass) on the next frame.
    std::make_heap(pendingStart_.begin(), pendingStart_.end(), laterInOrder);
    // With 10 behaviours the limit is 10. If number 4 is starting and wakes 6, that one starts in
    // this pass; 2, or a new one numbered 10, is deferred and stays flagged as queued, so it is
    // not queued twice.
    const auto limit = static_cast<std::uint32_t>(behaviours_.size());
    std::uint32_t at = 0;
    bool any = false;
    starting_ = true;
    while (!pendingStart_.empty()) {
        std::pop_heap(pendingStart_.begin(), pendingStart_.end(), laterInOrder);
        Behaviour* b = pendingStart_.back();
        pendingStart_.pop_back();
        if (b->index_ >= limit || (any && b->index_ < at)) {
            deferredStart_.push_back(b);
            continue;
        }
        any = true;
        at = b->index_;
        // Cleared before the checks, so one hidden or disabled while waiting is dropped here and
        // can queue again when woken.
        b->startQueued_ = false;
        if (b->started_ || b->object().removed()) continue;
        if (b->created_ && b->enabled_ && b->object().activeInHierarchy()) {
            b->started_ = true;
            b->onStart();
        }
    }
    starting_ = false;
    // pendingStart_ is empty by now, so the swap hands it the deferred ones and leaves
    // deferredStart_ empty.
    pendingStart_.swap(deferredStart_);
}

namespace {
// One update pass over `list` (behaviours in the order added): each that can
// run is called; one whose hook turned out to be the base's empty one leaves
// the list. Behaviours added during the pass wait for the next one.
template <class Call>
void updatePass(std::vector<Behaviour*>& list, bool Behaviour::*empty, Call call) {
    const std::size_t n = list.size();
    std::size_t kept = 0;
    for (std::size_t i = 0; i < n; ++i) {
        Behaviour* b = list[i];
        call(b);
        // Kept entries slide down over dropped ones: of A, B, C, D without B, three fill places 0
        // to 2 and the erase takes out place 3, leaving those appended during the pass.
        if (!(b->*empty)) list[kept++] = b;
    }
    list.erase(list.begin() + static_cast<std::ptrdiff_t>(kept), list.begin() + static_cast<std::ptrdiff_t>(n));
}
}  // namespace

void Scene::runUpdates() {
    updatePass(updaters_, &Behaviour::noUpdate_, [](Behaviour* b) {
        // started_ keeps onUpdate from running before onStart. objectActive_ is the behaviour's
        // own copy of its object's state, kept current by refreshHierarchy().
        if (b->started_ && b->enabled_ && b->objectActive_) b->onUpdate();
    });
}

void Scene::runLateUpdates() {
    updatePass(lateUpdaters_, &Behaviour::noLateUpdate_, [](Behaviour* b) {
        if (b->started_ && b->enabled_ && b->objectActive_) b->onLateUpdate();
    });
}

void Scene::scheduleRemoval(SceneObject& object, double delay) {
    if (object.removed_) return;
    // A negative delay counts as zero; at time 12.0 a delay of 2.5 gives 14.5. An object may be
    // listed twice, as destroyNow() ignores the second.
    removals_.push_back({Time::time() + std::max(0.0, delay), &object});
}

void Scene::runRemovals(double gameTime) {
    if (removals_.empty()) return;
    // Gathered before anything is destroyed, since an onDestroy hook may ask for another removal
    // and grow removals_.
    std::vector<SceneObject*> due;
    std::erase_if(removals_, [&](const Removal& r) {
        // The tolerance makes a removal set for 14.5 due at 14.49999995 too, so a rounding
        // difference does not cost it a frame.
        if (r.when > gameTime + 1e-7) return false;
        due.push_back(r.object);
        return true;
    });
    for (auto* o : due) destroyNow(*o);
}

namespace {
void collectSubtree(SceneObject& o, std::vector<SceneObject*>& out) {
    out.push_back(&o);
    for (std::size_t i = 0; i < o.childCount(); ++i) collectSubtree(*o.child(i), out);
}
}  // namespace

void Scene::destroyNow(SceneObject& object) {
    if (object.removed_) return;
    std::vector<SceneObject*> subtree;
    // Collected before the hooks run, since they may change the children. Parents come before
    // their children, which sets the onDestroy order.
    collectSubtree(object, subtree);
    object.removed_ = true;
    object.refreshHierarchy(false);
    for (auto* o : subtree) {
        o->removed_ = true;
        for (auto* b : o->getAll<Behaviour>())
            if (b->created_) b->onDestroy();
    }
    for (auto* o : subtree) tellDestroyed(*o);
    auto& siblings = object.parent_ ? object.parent_->children_ : roots_;
    // Has to come before childLeft(), which scans the remaining siblings.
    std::erase(siblings, &object);
    childLeft(object);
}

void Scene::unload() {
    if (unloading_) return;
    unloading_ = true;
    // Everything not removed before: its components are destroyed now, also
    // when the scene was built and never shown.
    std::vector<SceneObject*> all;
    auto roots = roots_;
    for (auto* r : roots) collectSubtree(*r, all);
    if (live_) {
        // The roots are all taken down first, so the onDisable calls come before the first
        // onDestroy. live_ must still be true here, or deactivated() would return at once.
        for (auto* r : roots) {
            r->removed_ = true;
            r->refreshHierarchy(false);
        }
        for (auto* o : all) {
            o->removed_ = true;
            for (auto* b : o->getAll<Behaviour>())
                if (b->created_) b->onDestroy();
        }
    }
    sequences_.stopAll();
    for (auto* o : all) tellDestroyed(*o);
    tell([&](EngineBackend& e) { e.onSceneUnloaded(*this); });
    live_ = false;
}

}  // namespace vanride

namespace vanride {

void Scene::takeMoved(std::vector<SceneObject*>& out) {
    out.clear();
    // The caller's emptied vector becomes the new list, so both buffers are reused; clearing the
    // flags lets the objects be listed again.
    out.swap(moved_);
    for (SceneObject* o : out) o->listedMoved_ = false;
}

}  // namespace vanride
