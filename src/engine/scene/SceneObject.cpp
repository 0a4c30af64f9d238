#include "platform/SceneObject.h"

#include <algorithm>

#include "engine/Trace.h"
#include "engine/scene/Scene.h"
#include "platform/Behaviour.h"

namespace vanride {

SceneObject::SceneObject(Scene& scene, std::string name) : scene_(&scene), name_(std::move(name)) {}

SceneObject::~SceneObject() = default;

void SceneObject::setActive(bool active) {
    if (activeSelf_ == active) return;
    activeSelf_ = active;
    // A scene being built sets its saved flags: only a live scene's changes
    // are the run's.
    if (Trace::on() && scene_->live()) Trace::event((active ? "show " : "hide ") + path());
    refreshHierarchy(parent_ ? parent_->activeInHierarchy_ : !removed_);
}

void SceneObject::refreshHierarchy(bool parentActive) {
    bool now = parentActive && activeSelf_ && !removed_;
    if (now == activeInHierarchy_) return;
    activeInHierarchy_ = now;
    for (const auto& c : components_)
        if (auto* b = dynamic_cast<Behaviour*>(c.get())) b->objectActive_ = now;
    if (now) {
        scene_->activated(*this);
        // A hook above may have changed the children; walk a snapshot.
        auto children = children_;
        for (auto* c : children) c->refreshHierarchy(activeInHierarchy_);
    } else {
        auto children = children_;
        for (auto* c : children) c->refreshHierarchy(false);
        scene_->deactivated(*this);
    }
}

// World values are composed from the root down, each step parent position
// + parent rotation * local, and kept: asking again costs nothing until
// something above moves, and then only the objects below it work theirs out
// again (each from its parent's kept place, the same arithmetic).
namespace {
constexpr std::size_t kShallow = 32;
}

Vec3 SceneObject::position() const {
    if (!parent_) return localPosition_;
    knowPlace();
    return worldPosition_;
}

Quat SceneObject::rotation() const {
    if (!parent_) return localRotation_;
    knowPlace();
    return worldRotation_;
}

// From the highest object of the chain that does not know its place down to
// this one, each from its parent's place.
void SceneObject::knowPlace() const {
    if (placeKnown_) return;
    const SceneObject* chain[kShallow];
    std::size_t n = 0;
    const SceneObject* o = this;
    for (; o && !o->placeKnown_ && n < kShallow; o = o->parent_) chain[n++] = o;
    if (o && !o->placeKnown_) o->knowPlace();  // deeper than the chain holds
    for (std::size_t i = n; i-- > 0;) {
        const SceneObject& c = *chain[i];
        if (const SceneObject* p = c.parent_) {
            c.worldPosition_ = p->worldPosition_ + p->worldRotation_.rotate(c.localPosition_);
            c.worldRotation_ = p->worldRotation_ * c.localRotation_;
        } else {
            c.worldPosition_ = c.localPosition_;
            c.worldRotation_ = c.localRotation_;
        }
        c.placeKnown_ = true;
    }
}

void SceneObject::forgetPlace() {
    // Below an object that does not know its place nothing does.
    thread_local std::vector<SceneObject*> below;
    const std::size_t base = below.size();
    placeKnown_ = false;
    below.push_back(this);
    while (below.size() > base) {
        SceneObject* o = below.back();
        below.pop_back();
        for (SceneObject* c : o->children_)
            if (c->placeKnown_) {
                c->placeKnown_ = false;
                below.push_back(c);
            }
    }
}

void SceneObject::setPosition(Vec3 world) {
    moved();
    if (!parent_) {
        localPosition_ = world;
        return;
    }
    localPosition_ = parent_->rotation().conjugate().rotate(world - parent_->position());
}

void SceneObject::setRotation(Quat world) {
    moved();
    localRotation_ = parent_ ? parent_->rotation().conjugate() * world : world;
}

void SceneObject::rotate(Vec3 axis, float degrees) {
    moved();
    localRotation_ = localRotation_ * Quat::axisAngle(axis, degrees);
}

void SceneObject::listMoved() {
    listedMoved_ = true;
    scene_->moved_.push_back(this);
}

void SceneObject::setParent(SceneObject* parent) {
    if (parent == parent_ || parent == this) return;
    for (auto* p = parent; p; p = p->parent_)
        if (p == this) return;  // would make a loop
    auto& siblings = parent_ ? parent_->children_ : scene_->roots_;
    std::erase(siblings, this);
    scene_->childLeft(*this);
    parent_ = parent;
    moved();  // its world place follows the new parent
    if (!removed_) {
        (parent_ ? parent_->children_ : scene_->roots_).push_back(this);
        scene_->childAdded(*this);
    }
    refreshHierarchy(parent_ ? parent_->activeInHierarchy_ : !removed_);
}

SceneObject* SceneObject::child(std::size_t index) const {
    return index < children_.size() ? children_[index] : nullptr;
}

SceneObject* SceneObject::findChild(std::string_view name) const { return scene_->firstChild(this, name); }

SceneObject* SceneObject::find(std::string_view path) const {
    const SceneObject* at = this;
    while (at && !path.empty()) {
        auto slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        at = at->findChild(part);
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    }
    return const_cast<SceneObject*>(at);
}

std::string SceneObject::path() const { return parent_ ? parent_->path() + "/" + name_ : name_; }

void SceneObject::remove(double delaySeconds) { scene_->scheduleRemoval(*this, delaySeconds); }

void* SceneObject::componentMemory(std::size_t size, std::size_t align) {
    return scene_->componentMemory_.take(size, align);
}

void SceneObject::attach(ComponentPtr component) {
    component->object_ = this;
    Component& ref = *component;
    components_.push_back(std::move(component));
    scene_->attached(*this, ref);
}

}  // namespace vanride
