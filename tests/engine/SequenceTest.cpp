#include <gtest/gtest.h>

#include <algorithm>

#include <string>
#include <vector>

#include "platform/Time.h"
#include "support/TestWorld.h"

namespace vanride {
namespace {

using test::TestWorld;

// A behaviour whose sequences write what they do, with the game time.
class Recorder : public Behaviour {
public:
    std::vector<std::pair<std::string, double>> events;
    void note(std::string what) { events.emplace_back(std::move(what), Time::time()); }

    TimedSequence waitGame(double s) {
        note("start");
        co_await seconds(s);
        note("resumed");
    }
    TimedSequence waitReal(double s) {
        co_await realSeconds(s);
        note("real");
    }
    TimedSequence frames(int n) {
        for (int i = 0; i < n; ++i) {
            co_await nextFrame();
            note("frame");
        }
    }
    TimedSequence waitFlag(const bool& flag) {
        co_await until([&flag] { return flag; });
        note("flag");
    }
    TimedSequence noWait() {
        note("ran");
        co_return;
    }
    TimedSequence stopsItself() {
        co_await seconds(1);
        note("before stop");
        stopAllSequences();
        note("after stop");  // runs on to its next wait, then ends
        co_await seconds(1);
        note("never");
    }
    TimedSequence deactivatesItself() {
        co_await seconds(1);
        object().setActive(false);
        co_await seconds(1);
        note("never");
    }
};

std::vector<std::string> names(const Recorder& r) {
    std::vector<std::string> out;
    for (auto& e : r.events) out.push_back(e.first);
    return out;
}

TEST(TimedSequence, RunsAtOnceUpToItsFirstWait) {
    TestWorld w;
    auto& r = w.object("r").add<Recorder>();
    r.startSequence(r.waitGame(1));
    EXPECT_EQ(names(r), std::vector<std::string>{"start"});
    EXPECT_EQ(r.runningSequenceCount(), 1u);

    r.startSequence(r.noWait());
    EXPECT_EQ(names(r), (std::vector<std::string>{"start", "ran"}));
    EXPECT_EQ(r.runningSequenceCount(), 1u);  // the finished one is gone
    EXPECT_EQ(w.scene().sequences().liveCount(), 1u);
}

struct DeadlineCase {
    double frame;     // frame length
    double wait;      // seconds to wait
    double expected;  // game time of the first frame at or after the deadline
};

class SequenceDeadline : public ::testing::TestWithParam<DeadlineCase> {};

TEST_P(SequenceDeadline, ResumesOnTheFirstFrameAtOrAfterTheDeadline) {
    const auto& c = GetParam();
    TestWorld w;
    auto& r = w.object("r").add<Recorder>();
    r.startSequence(r.waitGame(c.wait));
    for (int i = 0; i < 10000 && r.events.size() < 2; ++i) w.engine().frame(c.frame, c.frame);
    ASSERT_EQ(r.events.size(), 2u);
    EXPECT_NEAR(r.events[1].second, c.expected, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(Frames, SequenceDeadline,
                         ::testing::Values(DeadlineCase{1.0 / 60, 2, 2.0},      // lands on a frame
                                           DeadlineCase{0.1, 0.25, 0.3},        // between frames: next one
                                           DeadlineCase{1.0 / 60, 0, 1.0 / 60},  // zero: next frame
                                           DeadlineCase{0.5, 0.1, 0.5},
                                           DeadlineCase{1.0 / 60, 37.4, 37.4}));

TEST(TimedSequence, SequencesResumeInDeadlineOrderWhateverOrderTheyStarted) {
    TestWorld w;
    auto& r = w.object("r").add<Recorder>();
    for (double s : {3.0, 1.0, 2.0, 1.0, 0.5}) r.startSequence(r.waitGame(s));
    w.runFor(4);
    std::vector<double> resumed;
    for (auto& e : r.events)
        if (e.first == "resumed") resumed.push_back(e.second);
    ASSERT_EQ(resumed.size(), 5u);
    EXPECT_TRUE(std::is_sorted(resumed.begin(), resumed.end()));
    EXPECT_NEAR(resumed.front(), 0.5, 1e-9);
    EXPECT_NEAR(resumed.back(), 3.0, 1e-9);
}

TEST(TimedSequence, RealTimeWaitsFollowTheRealClock) {
    TestWorld w;
    auto& r = w.object("r").add<Recorder>();
    r.startSequence(r.waitReal(1));
    // Game time races ahead, the real clock does not.
    for (int i = 0; i < 10; ++i) w.engine().frame(1.0, 0.05);
    EXPECT_TRUE(r.events.empty());
    for (int i = 0; i < 10; ++i) w.engine().frame(0.05, 0.05);
    ASSERT_EQ(r.events.size(), 1u);
}

TEST(TimedSequence, NextFrameAndUntil) {
    TestWorld w;
    auto& r = w.object("r").add<Recorder>();
    bool flag = false;
    r.startSequence(r.frames(3));
    r.startSequence(r.waitFlag(flag));
    w.frame();
    w.frame();
    EXPECT_EQ(names(r), (std::vector<std::string>{"frame", "frame"}));
    flag = true;
    w.frame();
    EXPECT_EQ(names(r), (std::vector<std::string>{"frame", "frame", "frame", "flag"}));
    EXPECT_EQ(r.runningSequenceCount(), 0u);
}

TEST(TimedSequence, StopAllEndsEverySequenceOfTheBehaviourOnly) {
    TestWorld w;
    auto& a = w.object("a").add<Recorder>();
    auto& b = w.object("b").add<Recorder>();
    a.startSequence(a.waitGame(1));
    a.startSequence(a.waitGame(2));
    b.startSequence(b.waitGame(1));
    a.stopAllSequences();
    EXPECT_EQ(a.runningSequenceCount(), 0u);
    EXPECT_EQ(w.scene().sequences().liveCount(), 1u);  // frames freed at once
    w.runFor(3);
    EXPECT_EQ(names(a), (std::vector<std::string>{"start", "start"}));
    EXPECT_EQ(names(b), (std::vector<std::string>{"start", "resumed"}));
}

TEST(TimedSequence, ASequenceThatStopsItselfEndsAtItsNextWait) {
    TestWorld w;
    auto& r = w.object("r").add<Recorder>();
    r.startSequence(r.stopsItself());
    w.runFor(5);
    EXPECT_EQ(names(r), (std::vector<std::string>{"before stop", "after stop"}));
    EXPECT_EQ(w.scene().sequences().liveCount(), 0u);
}

TEST(TimedSequence, DeactivatingTheObjectOrAParentEndsItsSequences) {
    TestWorld w;
    auto& parent = w.object("parent");
    auto& r = w.object("child", &parent).add<Recorder>();
    r.startSequence(r.waitGame(1));
    parent.setActive(false);
    EXPECT_EQ(w.scene().sequences().liveCount(), 0u);
    parent.setActive(true);
    w.runFor(2);
    EXPECT_EQ(names(r), std::vector<std::string>{"start"});

    r.startSequence(r.deactivatesItself());
    w.runFor(3);
    EXPECT_EQ(names(r), std::vector<std::string>{"start"});
    EXPECT_EQ(w.scene().sequences().liveCount(), 0u);
}

TEST(TimedSequence, DisablingTheBehaviourKeepsItsSequences) {
    TestWorld w;
    auto& r = w.object("r").add<Recorder>();
    r.startSequence(r.waitGame(1));
    r.setEnabled(false);
    w.runFor(2);
    EXPECT_EQ(names(r), (std::vector<std::string>{"start", "resumed"}));
}

TEST(TimedSequence, AnInactiveObjectCannotStartOne) {
    TestWorld w;
    auto& o = w.object("o", nullptr, false);
    auto& r = o.add<Recorder>();
    r.startSequence(r.waitGame(1));
    EXPECT_TRUE(r.events.empty());
    EXPECT_EQ(w.scene().sequences().liveCount(), 0u);
    EXPECT_EQ(w.log().containing("Sequence not started").size(), 1u);
}

TEST(TimedSequence, RemovingTheObjectEndsItsSequences) {
    TestWorld w;
    auto& o = w.object("o");
    auto& r = o.add<Recorder>();
    r.startSequence(r.waitGame(2));
    o.remove(1);
    w.runFor(0.9);
    EXPECT_TRUE(o.activeInHierarchy());
    w.runFor(0.2);
    EXPECT_TRUE(o.removed());
    EXPECT_FALSE(o.activeInHierarchy());
    EXPECT_EQ(w.scene().find("o"), nullptr);
    w.runFor(2);
    EXPECT_EQ(names(r), std::vector<std::string>{"start"});
}

}  // namespace
}  // namespace vanride
