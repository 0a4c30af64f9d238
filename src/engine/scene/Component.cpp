/*
 * Flips the enabled flag and, on a real change, tells the owning scene.
 */
#include "platform/Component.h"

#include "engine/scene/Scene.h"

namespace vanride {

void Component::setEnabled(bool on) {
    if (on == enabled_) return;
    enabled_ = on;
    if (object_) object_->scene().enabledChanged(*this);
}

}  // namespace vanride
