/*
 * Runs an interstitial advert manager frame by frame in a test world and checks when it requests
 * adverts and what its countdown panel shows. Each test calls start(), which builds the objects,
 * wires the manager and runs one frame; the times passed to at() count from that frame. Adverts
 * are read back from the ad service's recorded calls, not from the manager's own state.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ads/InterstitialAdManager.h"
#include "support/ScriptedAdService.h"
#include "platform/TextLabel.h"
#include "support/TestWorld.h"

namespace vanride {
namespace {

using test::TestWorld;

constexpr double kFrame = 1.0 / 60.0;
constexpr double kSlack = 2 * kFrame;  // a due time lands within a frame or two

// The pointers stay null until start() fills them, so only setup of the world itself, such as
// removing the ad service, can come before it.
class InterstitialAdManagerTest : public ::testing::Test {
protected:
    TestWorld w;
    SceneObject* panel = nullptr;
    TextLabel* text = nullptr;
    SceneObject* watched = nullptr;
    SceneObject* manager = nullptr;
    InterstitialAdManager* ads = nullptr;
    double t0 = 0;  // game time of the frame on which the countdown begins

    // The manager starts counting on its first frame; `interval` as the
    // designer set it.
    void start(float interval = 90) {
        panel = &w.object("TimerImage", nullptr, false);
        text = &w.object("CountdownText", panel).add<TextLabel>();
        watched = &w.object("CompletePanel", nullptr, false);
        // Created inactive so that the fields below are set before the manager first runs.
        manager = &w.object("AdManager", nullptr, false);
        ads = &manager->add<InterstitialAdManager>();
        ads->timerImage = panel;
        ads->countdownText = text;
        // The null entry comes first, so the tests also need the manager to step over an empty
        // slot to reach the watched object.
        ads->monitoredObjects = {nullptr, watched};
        ads->interval = interval;
        manager->setActive(true);
        w.frame();
        t0 = w.time();
        // A failure here leaves start() only; the body of the calling test still runs on.
        ASSERT_TRUE(ads->adCountdownActive);
    }
    // Takes a moment, not a length: at(87) followed by at(90.5) runs 3.5 s.
    void at(double seconds) { w.runUntil(t0 + seconds); }
    std::vector<double> adTimes() {
        std::vector<double> out;
        // Times are made relative to t0, so they compare directly with the values given to at().
        for (const auto& c : w.ads().calls())
            if (c.op == AdOp::ShowInterstitial) out.push_back(c.time - t0);
        return out;
    }
    bool panelShown() const { return panel->activeSelf(); }
};

TEST_F(InterstitialAdManagerTest, CountsDownFiveToOneThenRequestsTheAdvert) {
    start();
    at(84.9);
    EXPECT_FALSE(panelShown());
    EXPECT_TRUE(adTimes().empty());

    // Every text the panel shows, in order, frame by frame until the advert.
    std::vector<std::string> seen;
    // The limit of 95 s ends the loop when no advert comes, so the test fails instead of hanging.
    while (adTimes().empty() && w.time() < t0 + 95) {
        w.frame();
        // Stores a text only when it differs from the last one, which turns many frames into one
        // entry for each number.
        if (panelShown() && (seen.empty() || seen.back() != text->text)) seen.push_back(text->text);
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"Ad loads in: 5", "Ad loads in: 4", "Ad loads in: 3",
                                              "Ad loads in: 2", "Ad loads in: 1"}));
    ASSERT_EQ(adTimes().size(), 1u);
    EXPECT_NEAR(adTimes()[0], 90, kSlack);
    EXPECT_FALSE(panelShown());
    // The next countdown has begun, at once and from 90 s.
    EXPECT_TRUE(ads->adCountdownActive);
    EXPECT_NEAR(ads->countdownTime, 90, kSlack);
}

TEST_F(InterstitialAdManagerTest, PanelTurnsUpAtFiveSecondsLeftAndRoundsUp) {
    start();
    // The margin of 0.05 s is three frames, enough to stay clear of the exact frame on which the
    // panel changes.
    at(85 - 0.05);
    EXPECT_FALSE(panelShown());
    at(85 + 0.05);
    EXPECT_TRUE(panelShown());
    EXPECT_EQ(text->text, "Ad loads in: 5");
    at(85.8);  // 4.2 left reads 5
    EXPECT_EQ(text->text, "Ad loads in: 5");
    at(86.1);  // 3.9 left reads 4
    EXPECT_EQ(text->text, "Ad loads in: 4");
}

TEST_F(InterstitialAdManagerTest, MonitoredObjectThreeSecondsBeforePostponesByTwentySeconds) {
    start();
    at(87);
    ASSERT_TRUE(panelShown());
    EXPECT_EQ(text->text, "Ad loads in: 3");
    watched->setActive(true);
    w.frame();
    // Later times are measured from here: with 20 s on the clock the panel is due at tp + 15 and
    // the advert at tp + 20.
    const double tp = w.time() - t0;  // the frame that postponed
    EXPECT_FALSE(panelShown());
    EXPECT_NEAR(ads->countdownTime, 20, kSlack);
    watched->setActive(false);

    // Just past 90 s, when the advert would have come without the postponement.
    at(90.5);
    EXPECT_TRUE(adTimes().empty());
    at(tp + 15 - 0.1);
    EXPECT_FALSE(panelShown());
    at(tp + 15 + 0.1);
    EXPECT_TRUE(panelShown());
    EXPECT_EQ(text->text, "Ad loads in: 5");
    at(tp + 21);
    ASSERT_EQ(adTimes().size(), 1u);
    EXPECT_NEAR(adTimes()[0], tp + 20, kSlack);
}

TEST_F(InterstitialAdManagerTest, MonitoredObjectStillActivePostponesAgain) {
    start();
    at(87);
    watched->setActive(true);
    at(87 + 40);  // two postponements, the panel never back
    EXPECT_TRUE(adTimes().empty());
    EXPECT_FALSE(panelShown());
    EXPECT_GT(ads->countdownTime, 5);
    watched->setActive(false);
    // At most 20 s were left on release, so 25 s more covers one advert and ends well before the
    // next, 90 s later.
    at(87 + 65);
    EXPECT_EQ(adTimes().size(), 1u);
}

TEST_F(InterstitialAdManagerTest, MonitoredObjectWithMoreThanFiveSecondsLeftChangesNothing) {
    start();
    at(10);
    watched->setActive(true);
    // The object is released at 80 s, before the last five seconds begin at 85, so the advert
    // keeps its time.
    at(80);
    EXPECT_FALSE(panelShown());
    watched->setActive(false);
    at(91);
    ASSERT_EQ(adTimes().size(), 1u);
    EXPECT_NEAR(adTimes()[0], 90, kSlack);
}

TEST_F(InterstitialAdManagerTest, MonitoredObjectUnderAnInactiveParentCountsAsInactive) {
    start();
    SceneObject& hidden = w.object("Hidden", nullptr, false);
    SceneObject& child = w.object("Child", &hidden);
    ads->monitoredObjects = {&child};
    // The child's own flag is on, so a manager that looked only at that flag would postpone the
    // advert.
    ASSERT_TRUE(child.activeSelf());
    EXPECT_FALSE(ads->CheckForActiveObjects());
    at(91);
    EXPECT_EQ(adTimes().size(), 1u);
    hidden.setActive(true);
    EXPECT_TRUE(ads->CheckForActiveObjects());
}

TEST_F(InterstitialAdManagerTest, DesignerIntervalOfSixtyThenNinetyAfterEveryAdvert) {
    start(60);
    // Ends 5 s after the third advert: 60, then 60 + 90 = 150, then 150 + 90 = 240.
    at(60 + 185);
    const auto times = adTimes();
    ASSERT_EQ(times.size(), 3u);
    EXPECT_NEAR(times[0], 60, kSlack);
    EXPECT_NEAR(times[1], 150, kSlack);
    EXPECT_NEAR(times[2], 240, kSlack);
    // The manager has replaced the designer's 60 in the field itself.
    EXPECT_FLOAT_EQ(ads->interval, 90);
}

TEST_F(InterstitialAdManagerTest, TimeScaleZeroStandsStill) {
    start();
    at(87.5);
    ASSERT_TRUE(panelShown());
    const std::string shown = text->text;
    // Saved so that the wait after the pause can be worked out from what was left.
    const float left = ads->countdownTime;
    for (int i = 0; i < 60 * 30; ++i) w.engine().frame(0, kFrame);  // 30 s of real time, no game time
    EXPECT_EQ(text->text, shown);
    EXPECT_FLOAT_EQ(ads->countdownTime, left);
    EXPECT_TRUE(panelShown());
    EXPECT_TRUE(adTimes().empty());
    // Time running again picks up where it stood.
    w.runFor(left + 0.05);
    EXPECT_EQ(adTimes().size(), 1u);
}

TEST_F(InterstitialAdManagerTest, WithoutAdServiceTheNextCountdownStartsAsAfterAnAdvert) {
    // Must come before start(), so that the manager never runs with a service present.
    w.withoutAds();
    start(30);
    at(30.1);
    EXPECT_FALSE(panelShown());
    EXPECT_TRUE(ads->adCountdownActive);
    // The first countdown ended at 30 s, so 0.1 s of the new one has already gone.
    EXPECT_NEAR(ads->countdownTime, 90 - 0.1, kSlack);
    EXPECT_FLOAT_EQ(ads->interval, 90);
    // 85.1 s into the second countdown 4.9 s are left, so the panel is up again.
    at(30 + 85.1);
    EXPECT_TRUE(panelShown());
    EXPECT_TRUE(w.ads().calls().empty());
}

TEST_F(InterstitialAdManagerTest, WithoutPanelOrTextTheAdvertsStillCome) {
    start();
    // Cleared after start(), which sets both; the manager has to do without them from its second
    // frame on.
    ads->timerImage = nullptr;
    ads->countdownText = nullptr;
    at(91);
    EXPECT_EQ(adTimes().size(), 1u);
}

}  // namespace
}  // namespace vanride
