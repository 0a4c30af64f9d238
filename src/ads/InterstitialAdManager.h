#pragma once

#include <vector>

#include "platform/Behaviour.h"
#include "platform/Describe.h"
#include "platform/SceneObject.h"
#include "platform/TextLabel.h"
#include "platform/TimedSequence.h"

namespace vanride {

// Asks for an interstitial advert at a steady pace while its scene runs:
// the first after `interval` seconds of game time, every later one 90 s
// after the one before. In the last 5 seconds a panel counts down
// "Ad loads in: 5" ... "1". While one of the monitored objects is active in
// those last seconds the advert waits: the countdown goes back to 20 s.
class InterstitialAdManager : public Behaviour {
public:
    static constexpr float kWindow = 5;       // seconds before the advert the panel shows
    static constexpr float kPostponed = 20;   // countdown after a postponement
    static constexpr float kAfterAdvert = 90; // interval after every advert

    // Designer fields, in declaration order.
    SceneObject* timerImage = nullptr;
    TextLabel* countdownText = nullptr;
    std::vector<SceneObject*> monitoredObjects;
    float interval = kAfterAdvert;

    // State.
    float countdownTime = 0;
    bool adCountdownActive = false;

    static void describe(Describe<InterstitialAdManager>& d) {
        VANRIDE_FIELD(d, timerImage);
        VANRIDE_FIELD(d, countdownText);
        VANRIDE_FIELD(d, monitoredObjects);
        VANRIDE_FIELD(d, interval);
    }

    void onStart() override;
    void onUpdate() override;

    // True when a monitored object is active in the scene (its parents too).
    bool CheckForActiveObjects() const;
    void ShowInterstitialAd();

    TimedSequence Countdown();
};

}  // namespace vanride
