#include "platform/Behaviour.h"

#include <algorithm>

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
        scene.wake(*this);
    } else if (enabledCalled_) {
        enabledCalled_ = false;
        onDisable();
    }
}

void Behaviour::startSequence(TimedSequence sequence) {
    if (!sequence) return;
    SceneObject& self = object();
    if (!self.activeInHierarchy() || !self.scene().live()) {
        Log::warning("Sequence not started: object " + self.path() + " is inactive");
        return;
    }
    auto& scheduler = self.scene().sequences();
    // Forget the ids of sequences that have ended.
    std::erase_if(sequences_, [&](std::uint64_t id) { return !scheduler.alive(id); });
    if (auto id = scheduler.start(std::move(sequence))) sequences_.push_back(id);
}

void Behaviour::stopAllSequences() {
    if (sequences_.empty()) return;
    auto& scheduler = object().scene().sequences();
    auto ids = std::move(sequences_);
    sequences_.clear();
    for (auto id : ids) scheduler.stop(id);
}

std::size_t Behaviour::runningSequenceCount() const {
    auto& scheduler = object().scene().sequences();
    return static_cast<std::size_t>(
        std::count_if(sequences_.begin(), sequences_.end(), [&](std::uint64_t id) { return scheduler.alive(id); }));
}

}  // namespace vanride
