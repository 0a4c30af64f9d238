/*
 * Checks two advert services behind one interface: a scripted one that records calls and lets a
 * test decide how a rewarded advert ends, and a simulated one that logs requests and models fill,
 * offline play and time on screen. Both deliver rewards when the engine ends a frame, never inside
 * the request, and drop a reward whose scene has unloaded. The tests therefore make requests, step
 * the engine, and only then count rewards. For timed adverts they also call update() before each
 * frame, as that moves the advert along.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/Engine.h"
#include "support/ScriptedAdService.h"
#include "engine/services/SimulatedAdService.h"
#include "support/LogCapture.h"

namespace vanride {
namespace {

using test::LogCapture;

// Two empty scenes, so a test can unload the one that asked for an advert.
void addTwoScenes(Engine& engine) {
    engine.scenes().add(0, "First", [](Scene&) { return true; });
    engine.scenes().add(1, "Second", [](Scene&) { return true; });
    // A failed ASSERT leaves only this helper, not the test that called it.
    ASSERT_TRUE(engine.scenes().loadNow(0));
}

// Keeps only the texts, in order, so a test can compare the complete log and catch extra, missing
// or misplaced lines.
std::vector<std::string> messages(const LogCapture& log) {
    std::vector<std::string> out;
    for (const auto& line : log.lines()) out.push_back(line.message);
    return out;
}

TEST(AdServiceInstance, IsWhatWasInstalledAndNullWithout) {
    ScriptedAdService service;
    AdService::setInstance(&service);
    EXPECT_EQ(AdService::instance(), &service);
    // The service is a local object, so the static instance must be cleared before it goes out of
    // scope.
    AdService::setInstance(nullptr);
    EXPECT_EQ(AdService::instance(), nullptr);
}

TEST(ScriptedAdService, RecordsEveryCallWithItsSlotAndGameTime) {
    Engine engine;
    ScriptedAdService ads;
    ads.showBanner(3);
    // Half a second passes between the first and second call, which shows that times come from the
    // engine's clock. Calls without a slot are recorded with -1.
    engine.runFor(0.5);
    ads.hideAllBanners();
    ads.showBanner(0);
    ads.showBanner(1);
    ads.showInterstitial();
    ads.showRewarded([] {});

    const auto& calls = ads.calls();
    ASSERT_EQ(calls.size(), 6u);
    EXPECT_EQ(calls[0].op, AdOp::ShowBanner);
    EXPECT_EQ(calls[0].slot, 3);
    EXPECT_DOUBLE_EQ(calls[0].time, 0.0);
    EXPECT_EQ(calls[1].op, AdOp::HideAllBanners);
    EXPECT_EQ(calls[1].slot, -1);
    EXPECT_NEAR(calls[1].time, 0.5, 1e-9);
    EXPECT_EQ(calls[4].op, AdOp::ShowInterstitial);
    EXPECT_EQ(calls[5].op, AdOp::ShowRewarded);
    EXPECT_EQ(calls[5].slot, -1);
    EXPECT_EQ(ads.count(AdOp::ShowBanner), 3u);
    EXPECT_EQ(ads.count(AdOp::ShowRewarded), 1u);
    EXPECT_EQ(ads.bannerSlots(), (std::vector<int>{3, 0, 1}));
    ads.clear();
    EXPECT_TRUE(ads.calls().empty());
}

// Earn pays once at the end of the frame and Close pays nothing. The extra second after the first
// frame would reveal a reward paid twice, and no advert may be left waiting in either mode.
TEST(ScriptedAdService, RewardFollowsTheModeAndRunsOnlyAtTheEndOfAFrame) {
    struct Case {
        ScriptedAdService::RewardMode mode;
        int rewards;
    };
    for (const Case& c : {Case{ScriptedAdService::RewardMode::Earn, 1},
                          Case{ScriptedAdService::RewardMode::Close, 0}}) {
        SCOPED_TRACE(c.rewards);
        Engine engine;
        ScriptedAdService ads;
        ads.setRewardMode(c.mode);
        int rewarded = 0;
        ads.showRewarded([&] { ++rewarded; });
        EXPECT_EQ(rewarded, 0) << "never inside the request";
        engine.frame();
        EXPECT_EQ(rewarded, c.rewards);
        engine.runFor(1.0);
        EXPECT_EQ(rewarded, c.rewards) << "once at most";
        EXPECT_EQ(ads.waitingRewarded(), 0u);
    }
}

// Of the three waiting adverts, the first is closed without reward, the second pays on the next
// frame and the third on a later one, giving 2 then 3. A fourth finish finds nothing and returns
// false.
TEST(ScriptedAdService, ManualAdvertsWaitAndEndOldestFirst) {
    Engine engine;
    ScriptedAdService ads;
    ads.setRewardMode(ScriptedAdService::RewardMode::Manual);
    std::vector<int> rewarded;
    ads.showRewarded([&] { rewarded.push_back(1); });
    ads.showRewarded([&] { rewarded.push_back(2); });
    ads.showRewarded([&] { rewarded.push_back(3); });
    engine.runFor(1.0);
    EXPECT_TRUE(rewarded.empty());
    EXPECT_EQ(ads.waitingRewarded(), 3u);

    EXPECT_TRUE(ads.finishRewarded(false));  // closed: the first gives nothing
    EXPECT_TRUE(ads.finishRewarded(true));
    EXPECT_TRUE(rewarded.empty()) << "queued, not run inside finishRewarded";
    engine.frame();
    EXPECT_EQ(rewarded, (std::vector<int>{2}));
    EXPECT_TRUE(ads.finishRewarded(true));
    EXPECT_FALSE(ads.finishRewarded(true)) << "none left";
    engine.runFor(0.5);
    EXPECT_EQ(rewarded, (std::vector<int>{2, 3}));
}

// In the earn case the reward is already due when the scene changes; in the manual case the advert
// ends only after the change. Both must pay nothing, because a reward belongs to the scene that
// asked for it.
TEST(ScriptedAdService, RewardOfAnUnloadedSceneIsDropped) {
    LogCapture log;
    struct Case {
        ScriptedAdService::RewardMode mode;
        const char* name;
    };
    for (const Case& c : {Case{ScriptedAdService::RewardMode::Earn, "earn"},
                          Case{ScriptedAdService::RewardMode::Manual, "manual"}}) {
        SCOPED_TRACE(c.name);
        Engine engine;
        addTwoScenes(engine);
        ScriptedAdService ads;
        ads.setRewardMode(c.mode);
        int rewarded = 0;
        ads.showRewarded([&] { ++rewarded; });
        ASSERT_TRUE(engine.scenes().loadNow(1));
        ads.finishRewarded(true);
        engine.runFor(0.5);
        EXPECT_EQ(rewarded, 0);
    }
}

// A request with an empty callback is still counted and can still be finished; the frames that
// follow would run the callback if it were called unchecked.
TEST(ScriptedAdService, EmptyRewardIsHarmless) {
    Engine engine;
    ScriptedAdService ads;
    ads.showRewarded({});
    ads.setRewardMode(ScriptedAdService::RewardMode::Manual);
    ads.showRewarded({});
    EXPECT_TRUE(ads.finishRewarded(true));
    engine.runFor(0.5);
    EXPECT_EQ(ads.count(AdOp::ShowRewarded), 2u);
}

// Slot 0 is requested twice: the log has a line for each request, but the visible list holds it
// once and is sorted, so 3, 0, 1, 0 becomes 0, 1, 3.
TEST(SimulatedAdService, LogsEveryRequestWithItsSlotAndKeepsTheBanners) {
    Engine engine;
    LogCapture log;
    SimulatedAdService ads;
    ads.showBanner(3);
    ads.showBanner(0);
    ads.showBanner(1);
    ads.showBanner(0);
    EXPECT_EQ(ads.visibleBanners(), (std::vector<int>{0, 1, 3}));
    ads.hideAllBanners();
    EXPECT_TRUE(ads.visibleBanners().empty());
    ads.showBanner(2);
    ads.showInterstitial();
    // This frame ends the interstitial, so its finished line comes before the rewarded request in
    // the log.
    engine.frame();
    ads.showRewarded([] {});
    engine.frame();

    EXPECT_EQ(messages(log), (std::vector<std::string>{
                                 "Ads: show banner slot 3",
                                 "Ads: show banner slot 0",
                                 "Ads: show banner slot 1",
                                 "Ads: show banner slot 0",
                                 "Ads: hide all banners",
                                 "Ads: show banner slot 2",
                                 "Ads: show interstitial",
                                 "Ads: interstitial finished",
                                 "Ads: show rewarded",
                                 "Ads: rewarded finished, reward earned",
                             }));
    for (const auto& line : log.lines()) EXPECT_EQ(line.level, LogLevel::Info) << line.message;
    EXPECT_EQ(ads.visibleBanners(), (std::vector<int>{2}));
}

// With the default settings the advert ends on the first frame without any update() call. The 30
// further rounds check that neither update() nor a frame pays the reward again.
TEST(SimulatedAdService, FilledRewardedRunsItsRewardOnceAtTheEndOfTheFrame) {
    Engine engine;
    LogCapture log;
    SimulatedAdService ads;
    int rewarded = 0;
    ads.showRewarded([&] { ++rewarded; });
    EXPECT_EQ(rewarded, 0) << "never inside the request";
    EXPECT_TRUE(ads.showingAdvert());
    EXPECT_TRUE(ads.showingRewarded());
    engine.frame();
    EXPECT_EQ(rewarded, 1);
    EXPECT_FALSE(ads.showingAdvert());
    for (int i = 0; i < 30; ++i) {
        ads.update();
        engine.frame();
    }
    EXPECT_EQ(rewarded, 1);
}

// The request is logged first and the reason for showing nothing second, for each kind of advert.
// A refused advert never counts as showing, and later updates must not pay its reward.
TEST(SimulatedAdService, OfflineOrNoFillShowsNothingAndRewardsNothing) {
    struct Case {
        const char* name;
        SimulatedAdService::Settings settings;
        std::vector<std::string> lines;
    };
    SimulatedAdService::Settings offline;
    offline.offline = true;
    SimulatedAdService::Settings empty;
    empty.fillRate = 0.0;
    const std::vector<Case> cases = {
        {"offline", offline,
         {"Ads: show banner slot 3", "Ads: offline, banner slot 3 not shown", "Ads: show interstitial",
          "Ads: offline, interstitial not shown", "Ads: show rewarded", "Ads: offline, rewarded not shown"}},
        {"no fill", empty,
         {"Ads: show banner slot 3", "Ads: no fill for banner slot 3", "Ads: show interstitial",
          "Ads: no fill for interstitial", "Ads: show rewarded", "Ads: no fill for rewarded"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Engine engine;
        LogCapture log;
        SimulatedAdService ads(c.settings);
        int rewarded = 0;
        ads.showBanner(3);
        ads.showInterstitial();
        ads.showRewarded([&] { ++rewarded; });
        EXPECT_FALSE(ads.showingAdvert());
        EXPECT_TRUE(ads.visibleBanners().empty());
        for (int i = 0; i < 10; ++i) {
            ads.update();
            engine.frame();
        }
        EXPECT_EQ(rewarded, 0);
        EXPECT_EQ(messages(log), c.lines);
    }
}

// Writes 40 requests as a string of 1 for paid and 0 for not filled. The same seed must give the
// same string and another seed a different one. Finding both digits rules out a service that is
// repeatable only because it always, or never, fills.
TEST(SimulatedAdService, FillIsRepeatableForASeed) {
    auto pattern = [](std::uint32_t seed) {
        Engine engine;
        LogCapture log;
        SimulatedAdService::Settings settings;
        settings.fillRate = 0.5;
        settings.seed = seed;
        SimulatedAdService ads(settings);
        std::string filled;
        for (int i = 0; i < 40; ++i) {
            int rewarded = 0;
            ads.showRewarded([&] { ++rewarded; });
            // Ends the advert before the next request, so each digit reflects that request alone.
            engine.frame();
            filled += rewarded ? '1' : '0';
        }
        return filled;
    };
    const std::string first = pattern(7);
    EXPECT_EQ(first, pattern(7));
    EXPECT_NE(first.find('1'), std::string::npos);
    EXPECT_NE(first.find('0'), std::string::npos);
    EXPECT_NE(first, pattern(8));
}

TEST(SimulatedAdService, TimedAdvertRewardsOnlyAfterItsTimeOnScreen) {
    LogCapture log;
    Engine engine;
    SimulatedAdService::Settings settings;
    settings.advertSeconds = 2.0;
    SimulatedAdService ads(settings);
    auto runUntil = [&](double t) {
        // The small tolerance keeps rounding in the summed frame times from adding an extra frame
        // when the clock is a hair short of t.
        while (engine.time() + 1e-9 < t) {
            ads.update();
            engine.frame();
        }
    };
    runUntil(1.0);
    int rewarded = 0;
    // Asked for at about 1 s and lasting 2 s, the advert is due to end at about 3 s; the checks at
    // 2.95 and 3.05 sit on either side.
    ads.showRewarded([&] { ++rewarded; });
    runUntil(2.95);
    EXPECT_EQ(rewarded, 0);
    EXPECT_TRUE(ads.showingAdvert());
    runUntil(3.05);
    EXPECT_EQ(rewarded, 1);
    EXPECT_FALSE(ads.showingAdvert());
    runUntil(5.0);
    EXPECT_EQ(rewarded, 1);
}

// The advert is closed after one of its two seconds. The 180 frames that follow, three seconds at
// 1/60 s each, run past its normal end to show that no late reward arrives.
TEST(SimulatedAdService, ClosingEarlyGivesNoReward) {
    Engine engine;
    LogCapture log;
    SimulatedAdService::Settings settings;
    settings.advertSeconds = 2.0;
    SimulatedAdService ads(settings);
    int rewarded = 0;
    ads.showRewarded([&] { ++rewarded; });
    engine.runFor(1.0);
    ads.closeAdvertEarly();
    EXPECT_FALSE(ads.showingAdvert());
    for (int i = 0; i < 180; ++i) {
        ads.update();
        engine.frame();
    }
    EXPECT_EQ(rewarded, 0);
    EXPECT_TRUE(log.contains("Ads: rewarded closed early, no reward"));
}

// The close comes before the end of the frame in which the advert would have paid, and must still
// win.
TEST(SimulatedAdService, ClosingAZeroSecondAdvertInItsFrameGivesNoReward) {
    LogCapture log;
    Engine engine;
    SimulatedAdService ads;
    int rewarded = 0;
    ads.showRewarded([&] { ++rewarded; });
    ads.closeAdvertEarly();
    engine.runFor(0.5);
    EXPECT_EQ(rewarded, 0);
}

// Requests made while a timed advert is up are refused, not queued: after the first has ended and
// paid, the second reward still never comes.
TEST(SimulatedAdService, OneFullScreenAdvertAtATime) {
    Engine engine;
    LogCapture log;
    SimulatedAdService::Settings settings;
    settings.advertSeconds = 1.0;
    SimulatedAdService ads(settings);
    int first = 0;
    int second = 0;
    ads.showRewarded([&] { ++first; });
    ads.showRewarded([&] { ++second; });
    ads.showInterstitial();
    for (int i = 0; i < 120; ++i) {
        ads.update();
        engine.frame();
    }
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 0);
    EXPECT_TRUE(log.contains("Ads: an advert is already showing, rewarded not shown"));
    EXPECT_TRUE(log.contains("Ads: an advert is already showing, interstitial not shown"));
}

// Unlike timed adverts, zero-second ones do not block each other: all three requests are accepted
// within one frame, and the rewards run in request order at its end.
TEST(SimulatedAdService, ZeroSecondAdvertsOfOneFrameAllEnd) {
    LogCapture log;
    Engine engine;
    SimulatedAdService ads;
    std::vector<int> rewarded;
    ads.showRewarded([&] { rewarded.push_back(1); });
    ads.showInterstitial();
    ads.showRewarded([&] { rewarded.push_back(2); });
    EXPECT_TRUE(rewarded.empty());
    engine.frame();
    EXPECT_EQ(rewarded, (std::vector<int>{1, 2}));
    EXPECT_FALSE(ads.showingAdvert());
}

// Covers an ending that falls on the next frame and one that needs a second of updates. The scene
// changes in between, so the first reward is lost, yet the advert must still come down. The second
// request is made from the new scene and pays, which brings the count to 1.
TEST(SimulatedAdService, RewardOfAnUnloadedSceneIsDroppedAndTheServiceRecovers) {
    LogCapture log;
    for (double seconds : {0.0, 1.0}) {
        SCOPED_TRACE(seconds);
        Engine engine;
        addTwoScenes(engine);
        SimulatedAdService::Settings settings;
        settings.advertSeconds = seconds;
        SimulatedAdService ads(settings);
        int rewarded = 0;
        ads.showRewarded([&] { ++rewarded; });
        ASSERT_TRUE(engine.scenes().loadNow(1));
        for (int i = 0; i < 90; ++i) {
            ads.update();
            engine.frame();
        }
        EXPECT_EQ(rewarded, 0);
        EXPECT_TRUE(log.contains("Ads: rewarded finished after its scene unloaded, no reward"));
        EXPECT_FALSE(ads.showingAdvert()) << "a dropped ending must not leave the advert up";

        ads.showRewarded([&] { ++rewarded; });
        for (int i = 0; i < 90; ++i) {
            ads.update();
            engine.frame();
        }
        EXPECT_EQ(rewarded, 1);
    }
}

// -1 and 4 lie just outside the slots 0 to 3. Each is refused with a warning and leaves no banner
// visible.
TEST(SimulatedAdService, BannerSlotOutsideTheListIsRefused) {
    Engine engine;
    LogCapture log;
    SimulatedAdService ads;
    ads.showBanner(-1);
    ads.showBanner(4);
    EXPECT_TRUE(ads.visibleBanners().empty());
    EXPECT_EQ(log.containing("not shown").size(), 2u);
    for (const auto& line : log.containing("not shown")) EXPECT_EQ(line.level, LogLevel::Warning);
}

// The service is destroyed with a reward still pending. It must remove itself as the installed
// instance, and the frames that follow must neither reach the destroyed object nor run the reward.
TEST(SimulatedAdService, DestroyedServiceIsNeitherCalledNorLeftInstalled) {
    LogCapture log;
    Engine engine;
    int rewarded = 0;
    auto ads = std::make_unique<SimulatedAdService>();
    AdService::setInstance(ads.get());
    ads->showRewarded([&] { ++rewarded; });
    ads.reset();
    EXPECT_EQ(AdService::instance(), nullptr);
    engine.runFor(0.5);
    EXPECT_EQ(rewarded, 0);
}

}  // namespace
}  // namespace vanride
