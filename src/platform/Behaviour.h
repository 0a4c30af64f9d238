#pragma once

#include <cstdint>
#include <vector>

#include "platform/Component.h"
#include "platform/SceneObject.h"
#include "platform/TimedSequence.h"

namespace vanride {

// Base of every game class. The engine calls the hooks in the frame order:
// fixed steps and triggers, onStart, onUpdate, sequences, onLateUpdate.
class Behaviour : public Component {
public:
    ~Behaviour() override;

    // Enabling or disabling runs onEnable/onDisable; sequences keep running.
    void setEnabled(bool on) override;

    virtual void onCreate() {}   // object created (first active in the scene)
    virtual void onStart() {}    // before the behaviour's first frame
    virtual void onUpdate() {}
    virtual void onLateUpdate() {}
    virtual void onEnable() {}
    virtual void onDisable() {}
    virtual void onDestroy() {}  // object removed or scene unloaded
    virtual void onTriggerEnter(SceneObject& /*other*/) {}
    virtual void onTriggerStay(SceneObject& /*other*/) {}
    virtual void onTriggerExit(SceneObject& /*other*/) {}

    // Runs the sequence at once up to its first wait; this behaviour owns it.
    // A behaviour whose object is inactive cannot start one (a warning).
    void startSequence(TimedSequence sequence);
    // Ends every sequence this behaviour owns; frees them at once.
    void stopAllSequences();
    std::size_t runningSequenceCount() const;

    // Engine bookkeeping.
    bool created() const { return created_; }
    bool started() const { return started_; }

private:
    friend class Scene;
    friend class SceneObject;
    bool created_ = false;
    bool started_ = false;
    bool enabledCalled_ = false;  // onEnable ran without a matching onDisable
    std::vector<std::uint64_t> sequences_;  // scheduler ids; stale ones are skipped
};

}  // namespace vanride
