/*
 * Checks timed sequences: coroutines that a behaviour starts and that pause on game time, real
 * time, the next frame or a condition. The tests build a TestWorld, add a behaviour whose
 * coroutines record what they do, step frames, then compare the record with the counts of live
 * sequences and queued waits. Calling a coroutine runs none of its body; that begins inside
 * startSequence, or when a parent awaits it. Recorder keeps its events in itself, OneFrame
 * compares frame numbers, and Nested writes to one global journal that its fixture clears before a
 * test.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include <string>
#include <vector>

#include "platform/RigidBody.h"
#include "platform/Time.h"
#include "platform/TriggerVolume.h"
#include "support/TestWorld.h"

namespace vanride {
namespace {

using test::TestWorld;

// A behaviour whose sequences write what they do, with the game time.
class Recorder : public Behaviour {
public:
    std::vector<std::pair<std::string, double>> events;
    void note(std::string what) { events.emplace_back(std::move(what), Time::time()); }

    // The call just builds the coroutine; "start" is noted once startSequence runs the body. A
    // record without "start" therefore shows that the sequence was refused before its first step.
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
    // The coroutine keeps the reference, not a copy of the bool, so the caller's flag has to
    // outlive the sequence, and a change made between frames is seen by the condition.
    TimedSequence waitFlag(const bool& flag) {
        co_await until([&flag] { return flag; });
        note("flag");
    }
    TimedSequence noWait() {
        note("ran");
        // Makes this a coroutine although it has no wait; it runs to its end inside startSequence.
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
        // The call returns into the running coroutine, which ends at the next co_await rather than
        // in the middle of a step.
        object().setActive(false);
        co_await seconds(1);
        note("never");
    }
};

// Drops the times, so that a test can compare the order of events exactly and check times apart,
// with a tolerance.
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
    // Counts for the whole scene, where runningSequenceCount counts for one behaviour; 1 means
    // that the finished sequence left nothing behind here either.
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
    // Steps until the second event, "resumed", is there. The limit turns a sequence that does not
    // resume into a failed assertion instead of an endless loop; the longest case needs 37.4 * 60
    // = 2244 frames.
    for (int i = 0; i < 10000 && r.events.size() < 2; ++i) w.engine().frame(c.frame, c.frame);
    ASSERT_EQ(r.events.size(), 2u);
    // A frame of 1/60 is not exact in binary, hence the tolerance. It is far below one frame, so
    // resuming a frame late, about 0.0167 off, still fails.
    EXPECT_NEAR(r.events[1].second, c.expected, 1e-9);
}

// Waits of 2 and 37.4 are whole numbers of 1/60 frames (120 and 2244), where a small rounding
// error could push the resume one frame on.
INSTANTIATE_TEST_SUITE_P(Frames, SequenceDeadline,
                         ::testing::Values(DeadlineCase{1.0 / 60, 2, 2.0},      // lands on a frame
                                           DeadlineCase{0.1, 0.25, 0.3},        // between frames: next one
                                           DeadlineCase{1.0 / 60, 0, 1.0 / 60},  // zero: next frame
                                           DeadlineCase{0.5, 0.1, 0.5},
                                           DeadlineCase{1.0 / 60, 37.4, 37.4}));

TEST(TimedSequence, SequencesResumeInDeadlineOrderWhateverOrderTheyStarted) {
    TestWorld w;
    auto& r = w.object("r").add<Recorder>();
    // These end at 0.5, 1, 1, 2 and 3. The check for sorted times accepts equal ones, so the order
    // between the two waits of 1 s is left open.
    for (double s : {3.0, 1.0, 2.0, 1.0, 0.5}) r.startSequence(r.waitGame(s));
    w.runFor(4);
    std::vector<double> resumed;
    for (auto& e : r.events)
        if (e.first == "resumed") resumed.push_back(e.second);
    // Stops on a wrong count, since front() and back() need a list that is not empty.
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
    // Ten frames took game time to 10 s but the real clock to 0.5 s, half of the wait.
    EXPECT_TRUE(r.events.empty());
    // Another 10 * 0.05 s bring the real clock to the deadline of 1 s.
    for (int i = 0; i < 10; ++i) w.engine().frame(0.05, 0.05);
    ASSERT_EQ(r.events.size(), 1u);
}

TEST(TimedSequence, NextFrameAndUntil) {
    TestWorld w;
    auto& r = w.object("r").add<Recorder>();
    bool flag = false;
    // This one starts before waitFlag, and the order "frame", "flag" expected for the third frame
    // follows from that.
    r.startSequence(r.frames(3));
    r.startSequence(r.waitFlag(flag));
    w.frame();
    w.frame();
    EXPECT_EQ(names(r), (std::vector<std::string>{"frame", "frame"}));
    flag = true;
    // The flag changed between frames, so the condition holds on this one. The loop of three ends
    // on the same frame, which leaves no sequence running.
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
    // Runs past both deadlines of a, 1 s and 2 s, so a stopped wait that still resumed would show
    // in its events.
    w.runFor(3);
    EXPECT_EQ(names(a), (std::vector<std::string>{"start", "start"}));
    EXPECT_EQ(names(b), (std::vector<std::string>{"start", "resumed"}));
}

TEST(TimedSequence, ASequenceThatStopsItselfEndsAtItsNextWait) {
    TestWorld w;
    auto& r = w.object("r").add<Recorder>();
    r.startSequence(r.stopsItself());
    // Covers the wait of 1 s before the stop and the one after it, so "never" would be noted at 2
    // s if the second wait were resumed.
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
    // No frame has run since the start, so the sequence was freed within setActive, called on the
    // parent one level up.
    EXPECT_EQ(w.scene().sequences().liveCount(), 0u);
    parent.setActive(true);
    // Passes the old deadline at 1 s: making the parent active again does not bring the sequence
    // back.
    w.runFor(2);
    EXPECT_EQ(names(r), std::vector<std::string>{"start"});

    // Now the sequence switches off its own object. It notes nothing before that, so the single
    // "start" below is still the one of the earlier sequence.
    r.startSequence(r.deactivatesItself());
    w.runFor(3);
    EXPECT_EQ(names(r), std::vector<std::string>{"start"});
    EXPECT_EQ(w.scene().sequences().liveCount(), 0u);
}

TEST(TimedSequence, DisablingTheBehaviourKeepsItsSequences) {
    TestWorld w;
    auto& r = w.object("r").add<Recorder>();
    r.startSequence(r.waitGame(1));
    // Unlike deactivating the object, this leaves running sequences alone; code that wants them
    // gone has to call stopAllSequences as well.
    r.setEnabled(false);
    w.runFor(2);
    EXPECT_EQ(names(r), (std::vector<std::string>{"start", "resumed"}));
}

TEST(TimedSequence, AnInactiveObjectCannotStartOne) {
    TestWorld w;
    auto& o = w.object("o", nullptr, false);
    auto& r = o.add<Recorder>();
    // The refusal comes before the first step: "start" is not noted, no live sequence remains, and
    // one log line tells of it.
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
    // A removal after 1 s: at 0.9 s the object is still active, at 1.1 s it is gone, ahead of the
    // sequence's deadline at 2 s.
    o.remove(1);
    w.runFor(0.9);
    EXPECT_TRUE(o.activeInHierarchy());
    w.runFor(0.2);
    EXPECT_TRUE(o.removed());
    EXPECT_FALSE(o.activeInHierarchy());
    EXPECT_EQ(w.scene().find("o"), nullptr);
    // Goes on to 3.1 s, past that deadline. The events are read after the removal, so the test
    // relies on the scene keeping the component's memory until then.
    w.runFor(2);
    EXPECT_EQ(names(r), std::vector<std::string>{"start"});
}

}  // namespace
}  // namespace vanride

namespace vanride {
namespace {

using test::TestWorld;

// Where a wait starts within a frame, and which wait it is.
enum class From { Start, Update, LateUpdate, Sequence, Trigger };
enum class Kind { NextFrame, ZeroSeconds, ZeroRealSeconds };

// Starts a single wait from the callback that `from` names and records the frame count before and
// after it, for the test to compare.
class OneFrame : public Behaviour {
public:
    From from = From::Update;
    Kind kind = Kind::NextFrame;
    std::uint64_t startedAt = 0;
    std::uint64_t resumedAt = 0;
    // Without this flag onUpdate would start another wait in each frame and overwrite startedAt.
    bool begun = false;

    TimedSequence waitOnce() {
        startedAt = Time::frameCount();
        switch (kind) {
            case Kind::NextFrame: co_await nextFrame(); break;
            case Kind::ZeroSeconds: co_await seconds(0); break;
            case Kind::ZeroRealSeconds: co_await realSeconds(0); break;
        }
        resumedAt = Time::frameCount();
    }
    // Waits for a few frames first, so it starts the wait from a resume.
    TimedSequence fromSequence() {
        // The resume from this wait happens while sequences are being run, so waitOnce begins its
        // own wait in that phase and must not be picked up again in the same frame.
        co_await seconds(0.05);
        co_await waitOnce();
    }
    void begin(From where) {
        if (from != where || begun) return;
        begun = true;
        // startSequence runs waitOnce up to its wait at once, so startedAt is the frame of the
        // callback; by way of fromSequence it is set some frames later.
        startSequence(from == From::Sequence ? fromSequence() : waitOnce());
    }
    void onStart() override {
        // `from` holds one value, so at most one of these two calls starts something.
        begin(From::Start);
        begin(From::Sequence);
    }
    void onUpdate() override { begin(From::Update); }
    void onLateUpdate() override { begin(From::LateUpdate); }
    void onTriggerEnter(SceneObject&) override { begin(From::Trigger); }
};

struct OneFrameCase {
    const char* name;
    From from;
    Kind kind;
};

class WaitsMeanTheNextFrame : public ::testing::TestWithParam<OneFrameCase> {};

TEST_P(WaitsMeanTheNextFrame, WhereverTheyStart) {
    const auto& c = GetParam();
    TestWorld w;
    SceneObject& o = w.object("o");
    auto& b = o.add<OneFrame>();
    // Set after add, so the test relies on onStart running later than add; otherwise the OnStart
    // case would still see the default, Update.
    b.from = c.from;
    b.kind = c.kind;
    if (c.from == From::Trigger) {
        o.add<RigidBody>();
        o.setPosition({0, 0, -10});
        w.object("zone").add<TriggerVolume>();
        w.runFor(0.1);
        w.driveInto(o, *w.scene().find("zone"));
    }
    w.runFor(0.5);
    ASSERT_TRUE(b.begun);
    ASSERT_GT(b.startedAt, 0u);
    // Exactly one frame on, also for waits of zero length: a wait begun in frame 3 resumes in
    // frame 4, neither in 3 again nor in 5.
    EXPECT_EQ(b.resumedAt, b.startedAt + 1);
}

// The names become part of the test names, where gtest accepts letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Frames, WaitsMeanTheNextFrame,
    ::testing::Values(OneFrameCase{"OnStartNextFrame", From::Start, Kind::NextFrame},
                      OneFrameCase{"OnUpdateNextFrame", From::Update, Kind::NextFrame},
                      OneFrameCase{"OnUpdateZeroSeconds", From::Update, Kind::ZeroSeconds},
                      OneFrameCase{"OnUpdateZeroRealSeconds", From::Update, Kind::ZeroRealSeconds},
                      OneFrameCase{"OnLateUpdateNextFrame", From::LateUpdate, Kind::NextFrame},
                      OneFrameCase{"SequenceNextFrame", From::Sequence, Kind::NextFrame},
                      OneFrameCase{"SequenceZeroSeconds", From::Sequence, Kind::ZeroSeconds},
                      OneFrameCase{"TriggerNextFrame", From::Trigger, Kind::NextFrame},
                      OneFrameCase{"TriggerZeroSeconds", From::Trigger, Kind::ZeroSeconds}),
    [](const auto& info) { return std::string(info.param.name); });

// Sequences that run others inside themselves; a guard in each frame says
// when the frame is freed.
std::vector<std::string> journal;

// Lives as a local in a coroutine, so its destructor runs both when the body reaches its end and
// when a suspended frame is destroyed by a stop.
struct FrameGuard {
    std::string name;
    ~FrameGuard() { journal.push_back(name + " freed"); }
};

class Nested : public Behaviour {
public:
    void note(const std::string& what) {
        // Game time in hundredths of a second. The cast cuts off the fraction, so 0.5 is added to
        // round: 1.4999999 s gives 150.
        journal.push_back(what + " " + std::to_string(static_cast<int>(Time::time() * 100 + 0.5)));
    }
    TimedSequence child(double s) {
        // Made when the body first runs, not when child() is called, so a child that is refused
        // writes no "child freed".
        FrameGuard guard{"child"};
        note("child start");
        co_await seconds(s);
        note("child end");
    }
    TimedSequence grandChild() {
        FrameGuard guard{"grandchild"};
        co_await seconds(0.5);
        note("grandchild end");
    }
    // Two levels below startSequence when awaited by parent: begun at 1 s, it goes on at 1.5 s
    // after the grandchild and ends at 2 s.
    TimedSequence middle() {
        FrameGuard guard{"middle"};
        co_await grandChild();
        note("middle after grandchild");
        co_await seconds(0.5);
        note("middle end");
    }
    TimedSequence parent() {
        FrameGuard guard{"parent"};
        note("parent start");
        co_await child(1);
        note("parent after child");
        co_await middle();
        note("parent end");
    }
    TimedSequence childStopsAll() {
        co_await seconds(1);
        // Called from the child, this ends the whole chain: the child runs on to its next wait,
        // and the parent's co_await does not return.
        stopAllSequences();
        note("child after stop");
        co_await seconds(1);
        note("never");
    }
    TimedSequence parentOfStopper() {
        co_await childStopsAll();
        note("never");
    }
    // Has to be set before awaitsAnother runs, which uses it unchecked.
    Nested* other = nullptr;
    TimedSequence awaitsAnother() {
        note("before");
        co_await other->child(1);
        note("after");
    }
};

class ChildSequences : public ::testing::Test {
protected:
    // The journal is global and outlives a test, so lines of the test before have to go.
    void SetUp() override { journal.clear(); }
    TestWorld w;
};

TEST_F(ChildSequences, AChildRunsInsideItsParentToItsEndThenTheParentGoesOn) {
    auto& n = w.object("n").add<Nested>();
    n.startSequence(n.parent());
    EXPECT_EQ(journal, (std::vector<std::string>{"parent start 0", "child start 0"}));
    EXPECT_EQ(n.runningSequenceCount(), 1u);  // one sequence, whatever it awaits
    w.runFor(3);
    EXPECT_EQ(journal, (std::vector<std::string>{"parent start 0", "child start 0", "child end 100", "child freed",
                                                  "parent after child 100", "grandchild end 150", "grandchild freed",
                                                  "middle after grandchild 150", "middle end 200", "middle freed",
                                                  "parent end 200", "parent freed"}));
    EXPECT_EQ(w.scene().sequences().liveCount(), 0u);
}

TEST_F(ChildSequences, StopAllSequencesEndsParentAndChildAndFreesBothFrames) {
    auto& n = w.object("n").add<Nested>();
    n.startSequence(n.parent());
    w.runFor(0.5);
    n.stopAllSequences();
    // The inner frame is freed before the one that awaits it, and both within the call, before
    // another frame runs.
    EXPECT_EQ(journal, (std::vector<std::string>{"parent start 0", "child start 0", "child freed", "parent freed"}));
    EXPECT_EQ(n.runningSequenceCount(), 0u);
    EXPECT_EQ(w.scene().sequences().liveCount(), 0u);
    // The child's wait until 1 s has left the queue too, so nothing remains there that could
    // resume a freed frame.
    EXPECT_EQ(w.scene().sequences().timedWaitCount(), 0u);
    w.runFor(3);
    EXPECT_EQ(journal.size(), 4u);
}

TEST_F(ChildSequences, DeactivatingTheOwnerEndsParentAndChild) {
    SceneObject& o = w.object("n");
    auto& n = o.add<Nested>();
    n.startSequence(n.parent());
    // The grandchild waits from 1 s to 1.5 s, so three frames are alive here: parent, middle and
    // grandchild.
    w.runFor(1.2);  // inside the grandchild by now
    o.setActive(false);
    EXPECT_EQ(journal.back(), "parent freed");
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "grandchild freed"), 1);
    o.setActive(true);
    w.runFor(3);
    EXPECT_EQ(journal.back(), "parent freed");
    EXPECT_EQ(w.scene().sequences().liveCount(), 0u);
}

TEST_F(ChildSequences, AChildThatStopsAllEndsAtItsNextWaitAndThePartentNeverGoesOn) {
    auto& n = w.object("n").add<Nested>();
    n.startSequence(n.parentOfStopper());
    w.runFor(3);
    EXPECT_EQ(journal, (std::vector<std::string>{"child after stop 100"}));
    EXPECT_EQ(w.scene().sequences().liveCount(), 0u);
}

TEST_F(ChildSequences, AChildOfAnotherBehaviourIsRefusedAndTheParentGoesOn) {
    auto& a = w.object("a").add<Nested>();
    auto& b = w.object("b").add<Nested>();
    a.other = &b;
    a.startSequence(a.awaitsAnother());
    // The refused child never ran a step.
    EXPECT_EQ(journal, (std::vector<std::string>{"before 0", "after 0"}));
    EXPECT_EQ(w.log().containing("cannot run inside one of a").size(), 1u);
}

TEST(TimedSequence, ABehaviourCannotStartASequenceOfAnother) {
    TestWorld w;
    auto& a = w.object("a").add<Recorder>();
    auto& b = w.object("b").add<Recorder>();
    // The coroutine was made by b but handed to a; its owner is the behaviour whose method made
    // it, so a refuses it before its first step.
    a.startSequence(b.waitGame(1));
    EXPECT_TRUE(b.events.empty());
    EXPECT_EQ(w.scene().sequences().liveCount(), 0u);
    EXPECT_EQ(w.log().containing("Sequence not started: it belongs to b, not to a").size(), 1u);
}

TEST(TimedSequence, StoppedSequencesLeaveTheDeadlineQueue) {
    TestWorld w;
    auto& a = w.object("a").add<Recorder>();
    auto& b = w.object("b").add<Recorder>();
    // In order (the run) and out of order (the heap), on both clocks.
    for (int i = 0; i < 300; ++i) {
        // Deadlines near 1e9 s cannot be reached in the test, so these waits leave the queue by
        // being stopped and not by running out.
        a.startSequence(a.waitGame(1e9 + i));
        a.startSequence(a.waitGame(1e9 - i));
        a.startSequence(a.waitReal(1e9 + i));
        b.startSequence(b.waitGame(2 + i % 3));
    }
    // Four waits in each of 300 rounds; the 300 of b stay after a is stopped.
    EXPECT_EQ(w.scene().sequences().timedWaitCount(), 1200u);
    a.stopAllSequences();
    EXPECT_EQ(w.scene().sequences().timedWaitCount(), 300u);
    EXPECT_EQ(w.scene().sequences().liveCount(), 300u);
    w.runFor(5);
    // b waits 2, 3 or 4 s in turn, 100 of each. That 100 resume at 2 s shows that taking out 900
    // other entries left the order of the queue intact.
    EXPECT_EQ(std::count_if(b.events.begin(), b.events.end(),
                            [](auto& e) { return e.first == "resumed" && std::abs(e.second - 2.0) < 1e-6; }),
              100);
    EXPECT_EQ(w.scene().sequences().timedWaitCount(), 0u);
}

TEST(TimedSequence, StopAllSequencesFromInsideEndsTheOthersAtOnceAndItselfAtItsNextWait) {
    TestWorld w;
    auto& r = w.object("r").add<Recorder>();
    r.startSequence(r.waitGame(0.5));
    r.startSequence(r.stopsItself());
    r.startSequence(r.waitGame(2));
    w.runFor(1);
    EXPECT_EQ(r.runningSequenceCount(), 0u);
    EXPECT_EQ(w.scene().sequences().liveCount(), 0u);
    w.runFor(3);
    // The second "start" is from the wait of 2 s, as stopsItself notes nothing at its start. That
    // wait was stopped at 1 s, so one "resumed" is there, from the wait of 0.5 s.
    EXPECT_EQ(names(r), (std::vector<std::string>{"start", "start", "resumed", "before stop", "after stop"}));
}

}  // namespace
}  // namespace vanride
