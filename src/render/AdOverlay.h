#pragma once

#include <string>
#include <vector>

#include "render/UiLayout.h"

namespace vanride {

class SimulatedAdService;

// What the simulated ad service puts on screen, worked out from its state:
// banners as strips at their slots, and a full-screen advert over the game.
// An interstitial can be closed once it has been up for a few seconds; a
// rewarded advert counts down to its reward and can be closed at any time,
// which forfeits the reward.
class AdOverlay {
public:
    static constexpr double kInterstitialCloseAfter = 3.0;  // seconds on screen
    static constexpr double kAdvertSeconds = 6.0;           // how long the window's adverts run

    struct Banner {
        int slot = 0;
        Rect rect;
    };
    struct State {
        std::vector<Banner> banners;
        bool fullScreen = false;
        bool rewarded = false;
        Rect panel;
        std::string title;
        std::string countdown;  // "Reward in 4 s" / "Advert ends in 2 s"
        Rect close;
        bool closable = false;
    };

    // Banner slot to its place: 0 and 3 along the top, 1 and 2 along the bottom.
    static Rect bannerRect(int slot, const Canvas& canvas);
    static State stateOf(const SimulatedAdService& ads, double now, const Canvas& canvas);

    // A press at (x, y) while an advert is up. Closes it when the press is on
    // an enabled close button. True when the overlay took the press (every
    // press does while a full-screen advert is up).
    static bool press(SimulatedAdService& ads, double now, const Canvas& canvas, float x, float y);
};

}  // namespace vanride
