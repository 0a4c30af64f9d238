#pragma once

#include <cstdint>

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
    // A class without its own onUpdate or onLateUpdate is left out of that
    // pass once the base's empty one has run (overrides do not call it).
    virtual void onUpdate() { noUpdate_ = true; }
    virtual void onLateUpdate() { noLateUpdate_ = true; }
    virtual void onEnable() {}
    virtual void onDisable() {}
    virtual void onDestroy() {}  // object removed or scene unloaded
    virtual void onTriggerEnter(SceneObject& /*other*/) {}
    virtual void onTriggerStay(SceneObject& /*other*/) {}
    virtual void onTriggerExit(SceneObject& /*other*/) {}

    // Runs the sequence at once up to its first wait; this behaviour owns it.
    // A behaviour whose object is inactive cannot start one (a warning), nor
    // one that another behaviour owns (an error line).
    void startSequence(TimedSequence sequence);
    // Ends every sequence this behaviour owns, with the children they await.
    // Each one that is waiting ends at once: its frame is freed and it leaves
    // its queue. Called from inside one of them (or from code that one of them
    // called), that one cannot be cut short where it stands: it runs on to its
    // next co_await (or its end), and ends there without resuming; no wait and
    // no child started after the call runs. runningSequenceCount() is 0 as
    // soon as the call returns. Sequences of other behaviours go on.
    void stopAllSequences();
    std::size_t runningSequenceCount() const { return sequenceCount_; }

    // Engine bookkeeping.
    bool created() const { return created_; }
    bool started() const { return started_; }

private:
    friend class Scene;
    friend class SceneObject;
    friend class SequenceScheduler;
    bool created_ = false;
    bool started_ = false;
    bool enabledCalled_ = false;  // onEnable ran without a matching onDisable
    bool startQueued_ = false;    // in the scene's queue for onStart
    // The object's activeInHierarchy, kept here so that the frame's update
    // passes read only the behaviours, not every object they sit on.
    bool objectActive_ = false;
    bool noUpdate_ = false;      // its onUpdate is the base's empty one
    bool noLateUpdate_ = false;  // and its onLateUpdate
    std::uint32_t index_ = 0;     // among the scene's behaviours, in the order added
    // The sequences it owns: a list through the scheduler's slots.
    std::uint32_t firstSequence_ = UINT32_MAX;
    std::size_t sequenceCount_ = 0;
};

}  // namespace vanride
