// The game's one run loop on the headless clock: frames, hands, and the game
// standing still under a full-screen advert or while the app is away.
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "app/RunLoop.h"
#include "engine/services/SimulatedAdService.h"
#include "platform/AdService.h"
#include "support/TestWorld.h"

namespace vanride {
namespace {

// Fixed frames; counts the input it was asked for and the still screens.
struct FakeFront : FrontEnd {
    double dt = 1.0 / 60;
    int inputs = 0;
    int stills = 0;
    bool away = false;
    bool open = true;
    std::optional<int> framesLeft;
    std::optional<double> nextFrame() override {
        if (framesLeft && (*framesLeft)-- <= 0) return std::nullopt;
        return dt;
    }
    bool takeInput(double) override {
        ++inputs;
        return open;
    }
    bool suspended() const override { return away; }
    void showStill() override { ++stills; }
};

class Loop : public ::testing::Test {
protected:
    Loop() {
        SimulatedAdService::Settings settings;
        settings.advertSeconds = 2.0;
        ads.emplace(settings);
        AdService::setInstance(&*ads);
    }
    ~Loop() override { AdService::setInstance(nullptr); }
    void passes(RunLoop& loop, int n) {
        for (int i = 0; i < n; ++i) loop.step(front);
    }
    test::TestWorld w;
    std::optional<SimulatedAdService> ads;
    FakeFront front;
};

TEST_F(Loop, EachPassTakesInputThenTheHandsThenRunsAFrame) {
    RunLoop loop(w.engine(), &*ads);
    std::vector<int> order;
    loop.setHands([&] {
        order.push_back(front.inputs);
        return true;
    });
    passes(loop, 3);
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));  // the hands after each pass's input
    EXPECT_EQ(w.engine().frameCount(), 3u);
    EXPECT_NEAR(w.time(), 3.0 / 60, 1e-9);
    EXPECT_NEAR(loop.realSeconds(), 3.0 / 60, 1e-9);
}

TEST_F(Loop, TheRunEndsWhenTheHandsStopItTheFrontEndClosesOrRunsOutOrTheTimeIsUp) {
    {
        RunLoop loop(w.engine(), &*ads);
        int calls = 0;
        loop.setHands([&] { return ++calls < 10; });
        loop.run(front, std::nullopt, [] { return false; });
        EXPECT_EQ(w.engine().frameCount(), 9u);
    }
    {
        RunLoop loop(w.engine(), &*ads);
        front.framesLeft = 5;
        loop.run(front, std::nullopt, [] { return false; });
        EXPECT_EQ(w.engine().frameCount(), 14u);
        front.framesLeft.reset();
        front.open = false;
        EXPECT_EQ(loop.step(front), RunLoop::Step::Closed);
        EXPECT_EQ(w.engine().frameCount(), 14u);
        front.open = true;
        loop.run(front, 1.0, [] { return false; });
        EXPECT_NEAR(w.time(), 1.0, 1e-9);
    }
}

TEST_F(Loop, UnderAFullScreenAdvertTheGameStandsStillAndGoesOnWithItsReward) {
    front.dt = 1.0 / 64;  // passes that add up to the advert's 2 s exactly
    RunLoop loop(w.engine(), &*ads);
    int hands = 0;
    loop.setHands([&] {
        ++hands;
        return true;
    });
    passes(loop, 30);
    int rewards = 0;
    double rewardedAt = -1;
    // Asked for inside a frame, as the game asks.
    w.engine().post([&] { ads->showRewarded([&] {
        ++rewards;
        rewardedAt = w.time();
    }); });
    passes(loop, 1);
    ASSERT_TRUE(ads->showingAdvert());
    const double askedAt = w.time();
    const auto frames = w.engine().frameCount();
    const int handsBefore = hands;

    // The advert's 2 s, but for one pass: no frame, no game time, no hands;
    // the screen is shown still each pass.
    passes(loop, 127);
    EXPECT_TRUE(ads->showingAdvert());
    EXPECT_EQ(w.engine().frameCount(), frames);
    EXPECT_EQ(w.time(), askedAt);
    EXPECT_EQ(hands, handsBefore);
    EXPECT_EQ(front.stills, 127);
    EXPECT_EQ(rewards, 0);

    // The pass its time runs out gives the reward, before the game goes on
    // where it stood.
    EXPECT_EQ(loop.step(front), RunLoop::Step::Ran);
    EXPECT_FALSE(ads->showingAdvert());
    EXPECT_EQ(rewards, 1);
    EXPECT_EQ(rewardedAt, askedAt);
    EXPECT_EQ(w.engine().frameCount(), frames + 1);
    EXPECT_NEAR(w.time(), askedAt + 1.0 / 64, 1e-9);
    EXPECT_EQ(hands, handsBefore + 1);

    // An interstitial closed early lets the game go on in that same pass.
    w.engine().post([&] { ads->showInterstitial(); });
    passes(loop, 1);
    ASSERT_TRUE(ads->showingAdvert());
    const double shownAt = w.time();
    passes(loop, 10);
    EXPECT_EQ(w.time(), shownAt);
    ads->closeAdvertEarly();
    EXPECT_EQ(loop.step(front), RunLoop::Step::Ran);
    EXPECT_NEAR(w.time(), shownAt + 1.0 / 64, 1e-9);
}

TEST_F(Loop, AnAdvertTheHandsPutUpCoversTheScreenAfterTheirFrame) {
    // As headless, where the frame a press asked in runs with it.
    front.dt = 1.0 / 64;
    RunLoop loop(w.engine(), &*ads);
    bool asked = false;
    int rewards = 0;
    loop.setHands([&] {
        if (!asked && w.engine().frameCount() == 10) {
            asked = true;
            ads->showRewarded([&] { ++rewards; });
        }
        return true;
    });
    passes(loop, 10);
    EXPECT_EQ(loop.step(front), RunLoop::Step::Ran);
    const double shownAt = w.time();
    passes(loop, 127);
    EXPECT_EQ(w.engine().frameCount(), 11u);
    EXPECT_EQ(w.time(), shownAt);
    EXPECT_EQ(rewards, 0);
    EXPECT_EQ(loop.step(front), RunLoop::Step::Ran);
    EXPECT_EQ(rewards, 1);
    EXPECT_NEAR(w.time(), shownAt + 1.0 / 64, 1e-9);
}

TEST_F(Loop, WhileTheAppIsAwayNoFrameRuns) {
    RunLoop loop(w.engine(), &*ads);
    passes(loop, 5);
    front.away = true;
    EXPECT_EQ(loop.step(front), RunLoop::Step::Still);
    passes(loop, 50);
    EXPECT_EQ(w.engine().frameCount(), 5u);
    front.away = false;
    EXPECT_EQ(loop.step(front), RunLoop::Step::Ran);
    EXPECT_EQ(w.engine().frameCount(), 6u);
}

TEST_F(Loop, HeadlessAZeroSecondAdvertNeverHoldsAFrame) {
    SimulatedAdService instant;
    AdService::setInstance(&instant);
    RunLoop loop(w.engine(), &instant);
    int rewards = 0;
    w.engine().post([&] { instant.showRewarded([&] { ++rewards; }); });
    passes(loop, 2);
    EXPECT_EQ(rewards, 1);
    EXPECT_EQ(w.engine().frameCount(), 2u);
    EXPECT_EQ(front.stills, 0);
    AdService::setInstance(&*ads);
}

}  // namespace
}  // namespace vanride
