#pragma once

#include <cstddef>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/Component.h"
#include "platform/Math.h"

namespace vanride {

class Scene;

// A scene keeps its components together in its own memory: owning one
// ends its life, and the scene frees the memory when it goes.
struct EndComponent {
    void operator()(Component* component) const noexcept { component->~Component(); }
};
using ComponentPtr = std::unique_ptr<Component, EndComponent>;

// An object of the loaded scene. The scene owns it at a stable address; the
// game holds plain pointers that it never frees. A removed object leaves the
// hierarchy and is deactivated, but its memory lives until the scene unloads.
class SceneObject {
public:
    SceneObject(Scene& scene, std::string name);
    SceneObject(const SceneObject&) = delete;
    SceneObject& operator=(const SceneObject&) = delete;
    ~SceneObject();

    const std::string& name() const { return name_; }
    const std::string& tag() const { return tag_; }
    void setTag(std::string tag) { tag_ = std::move(tag); }
    bool compareTag(std::string_view tag) const { return tag_ == tag; }

    // Active flag. Changing it runs onEnable/onDisable of the behaviours
    // below whose hierarchy state changes; deactivating ends their sequences.
    void setActive(bool active);
    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const { return activeInHierarchy_; }

    // Transform. World values compose the parents' positions and rotations.
    Vec3 localPosition() const { return localPosition_; }
    Quat localRotation() const { return localRotation_; }
    void setLocalPosition(Vec3 p) {
        localPosition_ = p;
        moved();
    }
    void setLocalRotation(Quat q) {
        localRotation_ = q;
        moved();
    }
    Vec3 position() const;
    Quat rotation() const;
    void setPosition(Vec3 world);
    void setRotation(Quat world);
    void rotate(Vec3 axis, float degrees);  // about a local axis

    SceneObject* parent() const { return parent_; }
    void setParent(SceneObject* parent);
    std::size_t childCount() const { return children_.size(); }
    SceneObject* child(std::size_t index) const;
    SceneObject* findChild(std::string_view name) const;  // direct child by name
    // Path from this object, names separated by '/'.
    SceneObject* find(std::string_view path) const;
    std::string path() const;  // from the scene root

    // Removes the object from the scene after `delaySeconds` of game time
    // (at the end of the frame when 0).
    void remove(double delaySeconds = 0);
    bool removed() const { return removed_; }

    Scene& scene() const { return *scene_; }

    template <class T>
    T* get() const {
        for (const auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get())) return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> getAll() const {
        std::vector<T*> out;
        for (const auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
        return out;
    }
    // First T on this object or any descendant, active or not.
    template <class T>
    T* getInChildren() const {
        if (auto* t = get<T>()) return t;
        for (auto* c : children_)
            if (auto* t = c->getInChildren<T>()) return t;
        return nullptr;
    }
    template <class T, class... Args>
    T& add(Args&&... args) {
        static_assert(std::is_base_of_v<Component, T>);
        T* made = ::new (componentMemory(sizeof(T), alignof(T))) T(std::forward<Args>(args)...);
        attach(ComponentPtr(made));
        return *made;
    }
    const std::vector<ComponentPtr>& components() const { return components_; }

private:
    friend class Scene;
    // Room for a component in the scene's memory, beside the ones added before.
    void* componentMemory(std::size_t size, std::size_t align);
    void attach(ComponentPtr component);
    void refreshHierarchy(bool parentActive);
    // Puts the object on its scene's list of moved objects (once until the
    // list is taken): see Scene::takeMoved.
    void moved() {
        if (placeKnown_) forgetPlace();
        if (!listedMoved_) listMoved();
    }
    void listMoved();
    // The world place is worked out when asked and kept until the object or
    // one above it moves; then it and everything below forget theirs. (An
    // object knows its place only while its parent knows its own.)
    void forgetPlace();
    void knowPlace() const;

    Scene* scene_;
    std::string name_;
    std::string tag_ = "Untagged";
    bool activeSelf_ = true;
    bool activeInHierarchy_ = true;
    bool removed_ = false;
    bool listedMoved_ = false;
    Vec3 localPosition_{};
    Quat localRotation_{};
    mutable bool placeKnown_ = false;
    mutable Vec3 worldPosition_{};
    mutable Quat worldRotation_{};
    SceneObject* parent_ = nullptr;
    std::vector<SceneObject*> children_;
    std::vector<ComponentPtr> components_;
};

}  // namespace vanride
