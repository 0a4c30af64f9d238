/*
 * Answers the van's touch of a weather zone by switching the zone off, claiming the lead-in from
 * the weather trigger and starting a timed sequence. The sequence brakes the van, takes its
 * controls away and calls the trigger behind a black panel. Drag rises in two steps and is not
 * lowered again here.
 */
#include "weather/WeatherTriggerRelay.h"

#include "gameplay/GameManager.h"
#include "platform/Log.h"
#include "platform/RigidBody.h"
#include "weather/PlayerWeatherTrigger.h"

namespace vanride {

namespace {
constexpr double kBrakeSeconds = 2;
constexpr double kBlackSeconds = 2;
constexpr double kRevealSeconds = 1;
constexpr float kBrakingDrag = 2;
constexpr float kHeldDrag = 10;
}  // namespace

void WeatherTriggerRelay::describe(Describe<WeatherTriggerRelay>& d) {
    VANRIDE_FIELD(d, weatherTrigger);
}

void WeatherTriggerRelay::setDrag(float drag) {
    if (auto* body = object().get<RigidBody>()) body->drag = drag;
}

void WeatherTriggerRelay::onTriggerEnter(SceneObject& other) {
    if (!other.compareTag("WeatherAni")) return;
    // Comes before the other checks, so the zone goes even when no lead-in follows.
    other.setActive(false);
    if (!weatherTrigger) {
        Log::warning("WeatherTriggerRelay: weatherTrigger is not set; the weather zone is ignored.");
        return;
    }
    // A second zone in one level would brake the van and hide its controls
    // for an offer that is never made again.
    if (!weatherTrigger->claimLeadIn()) return;
    setDrag(kBrakingDrag);
    startSequence(Load());
}

// Counted from the touch, the controls go at 2 s, the trigger is called at 4 s and the panel lifts
// at 5 s.
TimedSequence WeatherTriggerRelay::Load() {
    co_await seconds(kBrakeSeconds);
    GameManager* gm = warnings_.published(GameManager::Instance, "WeatherTriggerRelay", "GameManager.Instance",
                                          "the controls, black panel and follow camera are left alone.");
    if (gm && gm->Controls) gm->Controls->setActive(false);
    setDrag(kHeldDrag);
    if (gm && gm->BlackPanel) gm->BlackPanel->setActive(true);
    co_await seconds(kBlackSeconds);
    // Read again after the wait, because the manager may have changed meanwhile.
    gm = GameManager::Instance;
    if (weatherTrigger) weatherTrigger->OnPlayerEnterTrigger(object());
    if (gm && gm->FollowCamera) gm->FollowCamera->setActive(false);
    co_await seconds(kRevealSeconds);
    gm = GameManager::Instance;
    if (gm && gm->BlackPanel) gm->BlackPanel->setActive(false);
}

}  // namespace vanride
