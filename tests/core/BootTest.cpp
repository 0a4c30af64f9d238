/*
 * Runs the two boot scenes in a simulated world and checks when each hands over to the menu and
 * which advert calls happen on the way. The fixture registers three scenes under fixed indices; a
 * test loads one directly, steps time to just before and just after an expected event, then reads
 * the active scene, the recorded advert calls and the log.
 */
#include <gtest/gtest.h>

#include "core/SceneLoad.h"
#include "core/Splash.h"
#include "platform/SceneManager.h"
#include "support/TestWorld.h"

namespace vanride {
namespace {

using test::TestWorld;

// runUntil(t) stops on the first 1/60 s frame at or after t.
class Boot : public ::testing::Test {
protected:
    void SetUp() override {
        w.addScene(0, "Boot", [](Scene& s) {
            s.create("Splash").add<Splash>();
            return true;
        });
        w.addScene(10, "QuickBoot", [](Scene& s) {
            s.create("SceneLoad").add<SceneLoad>();
            return true;
        });
        // The menu scene has no builder, since only its name and the moment it loads matter here.
        w.addScene(1, "MainMenu", {});
    }
    // Gives -1 when the menu never loaded, so the EXPECT_NEAR against 6.0 fails instead of front()
    // being read on an empty list.
    double menuLoadTime() {
        auto lines = w.log().matching("Loading scene 1 \"MainMenu\"");
        return lines.empty() ? -1 : lines.front().time;
    }
    TestWorld w;
};

TEST_F(Boot, SplashShowsBannerThreeAtTwoSecondsAndLoadsTheMenuAtSix) {
    w.engine().scenes().loadNow(0);
    // 1.98 s ends on frame 119, at about 1.983 s, the last one before the banner is due.
    w.runUntil(1.98);
    EXPECT_TRUE(w.ads().calls().empty());
    w.runUntil(5.98);
    ASSERT_EQ(w.ads().calls().size(), 1u);
    EXPECT_EQ(w.ads().calls()[0].op, AdOp::ShowBanner);
    EXPECT_EQ(w.ads().calls()[0].slot, 3);
    EXPECT_NEAR(w.ads().calls()[0].time, 2.0, 1e-6);
    EXPECT_EQ(SceneManager::activeSceneName(), "Boot");

    // 6.01 s ends on frame 361, at about 6.017 s, just past the handover.
    w.runUntil(6.01);
    EXPECT_EQ(SceneManager::activeSceneName(), "MainMenu");
    EXPECT_NEAR(menuLoadTime(), 6.0, 1e-6);
    // Leaving the boot scene disables the splash, which hides the banners.
    ASSERT_EQ(w.ads().calls().size(), 2u);
    EXPECT_EQ(w.ads().calls()[1].op, AdOp::HideAllBanners);
    EXPECT_NEAR(w.ads().calls()[1].time, 6.0, 1e-6);
}

TEST_F(Boot, WithoutAnAdServiceTheSplashStillHandsOverAtSix) {
    w.withoutAds();
    w.engine().scenes().loadNow(0);
    w.runUntil(5.98);
    EXPECT_EQ(SceneManager::activeSceneName(), "Boot");
    w.runUntil(6.01);
    EXPECT_EQ(SceneManager::activeSceneName(), "MainMenu");
    EXPECT_NEAR(menuLoadTime(), 6.0, 1e-6);
    EXPECT_TRUE(w.ads().calls().empty());
}

TEST_F(Boot, SceneLoadHandsOverOnItsFirstFrame) {
    w.engine().scenes().loadNow(10);
    w.frame();
    EXPECT_EQ(SceneManager::activeSceneName(), "MainMenu");
    EXPECT_TRUE(w.ads().calls().empty());
}

}  // namespace
}  // namespace vanride
