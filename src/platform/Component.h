#pragma once

namespace vanride {

class SceneObject;

// Something attached to a scene object. Plain state headless; the front
// ends give the derived kinds sight, sound and motion.
class Component {
public:
    Component() = default;
    Component(const Component&) = delete;
    Component& operator=(const Component&) = delete;
    virtual ~Component() = default;

    SceneObject& object() const { return *object_; }

    bool enabled() const { return enabled_; }
    // The backends hear of it when the component starts or stops taking part.
    virtual void setEnabled(bool on);

private:
    friend class SceneObject;
    SceneObject* object_ = nullptr;

protected:
    bool enabled_ = true;
};

}  // namespace vanride
