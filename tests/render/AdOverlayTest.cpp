/*
 * Checks how the overlay turns the simulated advert service's state and the world's clock into
 * banner strips, a countdown and a close button. Each test starts adverts on the service, and most
 * let frames pass before they read a newly computed state or press through the overlay. The
 * overlay is handed the service, time and canvas on every call.
 */
#include <gtest/gtest.h>

#include "engine/services/SimulatedAdService.h"
#include "render/AdOverlay.h"
#include "support/TestWorld.h"

namespace vanride {
namespace {

struct Adverts {
    test::TestWorld world;
    SimulatedAdService ads{[] {
        SimulatedAdService::Settings s;
        s.advertSeconds = AdOverlay::kAdvertSeconds;
        return s;
    }()};
    Canvas canvas{1280, 720};
    void frames(double seconds) {
        const double until = world.time() + seconds;
        // The small tolerance keeps rounding in the summed frame times from adding a frame: a
        // clock at 0.9999999999 counts as having reached 1.
        while (world.time() + 1e-9 < until) {
            ads.update();
            world.frame();
        }
    }
    // Presses the close button's centre whether or not it is closable yet; the result tells
    // whether the overlay took the press, not whether the advert closed.
    bool pressClose() {
        const auto st = AdOverlay::stateOf(ads, world.time(), canvas);
        return AdOverlay::press(ads, world.time(), canvas, st.close.centreX(), st.close.centreY());
    }
};

TEST(AdOverlayTest, BannersAreStripsAtTheirSlots) {
    Adverts a;
    a.ads.showBanner(0);
    a.ads.showBanner(2);
    const auto st = AdOverlay::stateOf(a.ads, a.world.time(), a.canvas);
    ASSERT_EQ(st.banners.size(), 2u);
    EXPECT_EQ(st.banners[0].rect.y, 0);                             // slot 0 along the top
    EXPECT_EQ(st.banners[1].rect.y + st.banners[1].rect.h, 720);  // slot 2 along the bottom
    EXPECT_FALSE(st.fullScreen);
}

TEST(AdOverlayTest, AnInterstitialCanBeClosedOnlyAfterAFewSeconds) {
    Adverts a;
    a.ads.showInterstitial();
    a.frames(1);
    auto st = AdOverlay::stateOf(a.ads, a.world.time(), a.canvas);
    ASSERT_TRUE(st.fullScreen);
    EXPECT_FALSE(st.closable);
    EXPECT_EQ(st.countdown, "Close in 2 s");
    EXPECT_TRUE(a.pressClose());  // the overlay takes the press...
    EXPECT_TRUE(a.ads.showingAdvert());  // ...but does not close yet
    a.frames(2.1);
    st = AdOverlay::stateOf(a.ads, a.world.time(), a.canvas);
    EXPECT_TRUE(st.closable);
    a.pressClose();
    EXPECT_FALSE(a.ads.showingAdvert());
    EXPECT_TRUE(a.world.log().contains("Ads: interstitial closed early"));
}

TEST(AdOverlayTest, ARewardedAdvertCountsDownAndRewardsOnlyWhenItRunsToItsEnd) {
    Adverts a;
    int rewards = 0;
    a.ads.showRewarded([&] { ++rewards; });
    a.frames(1.5);
    auto st = AdOverlay::stateOf(a.ads, a.world.time(), a.canvas);
    EXPECT_TRUE(st.rewarded);
    EXPECT_TRUE(st.closable);
    // The checks at 5.9 s and 6.2 s below put the advert's length at about 6 s, so some 4.5 s
    // remain here and show as 5.
    EXPECT_EQ(st.countdown, "Reward in 5 s");
    a.pressClose();  // closed early
    a.frames(6);
    EXPECT_EQ(rewards, 0);

    a.ads.showRewarded([&] { ++rewards; });
    a.frames(5.9);
    EXPECT_EQ(rewards, 0);
    a.frames(0.3);
    EXPECT_EQ(rewards, 1);
    EXPECT_FALSE(a.ads.showingAdvert());
    a.frames(2);
    EXPECT_EQ(rewards, 1);  // once
}

TEST(AdOverlayTest, PressesPassThroughWhenNoFullScreenAdvertIsUp) {
    Adverts a;
    a.ads.showBanner(0);
    EXPECT_FALSE(AdOverlay::press(a.ads, a.world.time(), a.canvas, 640, 40));
}

}  // namespace
}  // namespace vanride
