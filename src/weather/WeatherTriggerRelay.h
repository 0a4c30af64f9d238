#pragma once

#include "core/Warnings.h"
#include "platform/Behaviour.h"
#include "platform/Describe.h"
#include "platform/SceneObject.h"
#include "platform/TimedSequence.h"

namespace vanride {

class PlayerWeatherTrigger;

// On each player van: notices the level's weather zone (a volume tagged
// "WeatherAni"), brakes the van and runs the lead-in to the weather offer.
class WeatherTriggerRelay : public Behaviour {
public:
    // Designer field: the level's weather offer.
    PlayerWeatherTrigger* weatherTrigger = nullptr;

    static void describe(Describe<WeatherTriggerRelay>& d);

    void onTriggerEnter(SceneObject& other) override;
    TimedSequence Load();

private:
    void setDrag(float drag);
    Warnings warnings_;
};

}  // namespace vanride
