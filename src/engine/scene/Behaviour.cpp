/*
 * Switches a component on and off and starts or stops its timed sequences, leaving the bookkeeping
 * to the scene. Scene notices and callbacks are skipped unless the scene is live and the object
 * active; a sequence that fails the owner or activity test is logged and dropped.
 */
#include "platform/Behaviour.h"

#include "engine/scene/Scene.h"
#include "platform/Log.h"

namespace vanride {

Behaviour::~Behaviour() = default;

void Behaviour::setEnabled(bool on) {
    if (on == enabled_) return;
    enabled_ = on;
    Scene& scene = object().scene();
    if (!scene.live() || !object().activeInHierarchy()) return;
    if (on) {
        scene.enabledChanged(*this);
        scene.wake(*this);
    } else {
        scene.enabledChanged(*this);
        if (enabledCalled_) {
            // Cleared before the callback, so an onDisable that calls setEnabled again finds the
            // flag already settled.
            enabledCalled_ = false;
            onDisable();
        }
    }
}

void Behaviour::startSequence(TimedSequence sequence) {
    if (!sequence) return;
    SceneObject& self = object();
    if (sequence.owner() != this) {
        Log::error("Sequence not started: it belongs to " + sequence.owner()->object().path() + ", not to " +
                   self.path());
        return;
    }
    if (!self.activeInHierarchy() || !self.scene().live()) {
        Log::warning("Sequence not started: object " + self.path() + " is inactive");
        return;
    }
    self.scene().sequences().start(std::move(sequence));
}

void Behaviour::stopAllSequences() {
    if (sequenceCount_ == 0) return;
    object().scene().sequences().stopAllOf(*this);
}

}  // namespace vanride
