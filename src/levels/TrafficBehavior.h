#pragma once

#include "platform/AudioSource.h"
#include "platform/Behaviour.h"
#include "platform/Describe.h"
#include "platform/SceneObject.h"
#include "platform/TimedSequence.h"

namespace vanride {

// A traffic vehicle that blinks while the player's van is close and sounds
// its horn once; the horn is ready again 5 s after the van has gone.
class TrafficBehavior : public Behaviour {
public:
    // Designer fields, in declaration order.
    SceneObject* Blinker = nullptr;
    SceneObject* Headlights = nullptr;   // for the designer; not switched here
    SceneObject* BrakeLights = nullptr;  // for the designer; not switched here
    AudioSource* horn = nullptr;

    static void describe(Describe<TrafficBehavior>& d);

    void onTriggerEnter(SceneObject& other) override;
    void onTriggerExit(SceneObject& other) override;

    void ActivateBlinkerAndHorn();
    TimedSequence Hornoff();

    bool hornSounded() const { return hornPlayed; }

private:
    bool hornPlayed = false;
};

}  // namespace vanride
