// Passenger groups, boarding volumes, parking markers and traffic vehicles.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gameplay/GameManager.h"
#include "levels/ParkingPoint.h"
#include "levels/PassengerManager.h"
#include "levels/TrafficBehavior.h"
#include "levels/characterdestroy.h"
#include "menu/MainMenu.h"
#include "platform/Animator.h"
#include "platform/AudioSource.h"
#include "platform/PathFollower.h"
#include "platform/RigidBody.h"
#include "platform/TriggerVolume.h"
#include "support/TestWorld.h"
#include "support/ShippedContent.h"

namespace vanride {
namespace {

// Builds small scenes in a TestWorld, moves objects into and out of trigger volumes or lets the
// clock run, and reads the outcome from animator triggers, path start counts, active flags and the
// log. PassengersTest supplies the builders for figures, volumes and movers; BoardingTest adds a
// GameManager with five seat lists. A boarding volume picks its list through the static
// MainMenu::levelNo, so that is set before anything enters. Because such statics outlive a single
// test, teardown resets the game's globals.
constexpr double kFrame = 1.0 / 60.0;

class PassengersTest : public ::testing::Test {
protected:
    test::TestWorld w;

    // gtest calls this before the fixture is destroyed, so the scene in w still exists while the
    // globals are reset.
    void TearDown() override { test::resetGameGlobals(); }

    // The two components can be left out one at a time, so a test can see which step of the walk
    // is lost without them.
    SceneObject& figure(const std::string& name, bool follower = true, bool animator = true) {
        SceneObject& o = w.object(name);
        o.setTag("BusPassengers");
        if (follower) o.add<PathFollower>();
        if (animator) o.add<Animator>();
        return o;
    }
    // A missing animator counts as zero triggers, so a figure without one reads the same as a
    // figure that has not set off.
    static int walkTriggers(SceneObject& o) {
        auto* a = o.get<Animator>();
        return a ? a->triggerCount("Walk") : 0;
    }
    static int pathStarts(SceneObject& o) {
        auto* p = o.get<PathFollower>();
        return p ? p->startCount() : 0;
    }
    // A trigger volume of the test scene.
    SceneObject& volume(const std::string& name) {
        SceneObject& o = w.object(name);
        o.add<TriggerVolume>().size = {2, 2, 2};
        // The counter goes up before it is used, so the first volume sits at z = 100 and the
        // second at 200. Boxes of size 2 then stay apart, and driving into one cannot set off
        // another.
        o.setPosition({0, 0, 100.0f * static_cast<float>(++volumes_)});
        return o;
    }
    // Something that moves but is not a passenger: a van or a car.
    SceneObject& mover(const std::string& name, const std::string& tag) {
        SceneObject& o = w.object(name);
        o.setTag(tag);
        o.add<RigidBody>();
        // Volumes are placed at x = 0 with z from 100 up, so a mover starts clear of them and no
        // entry happens before enter() is called.
        o.setPosition({-50, 0, 0});
        return o;
    }
    void enter(SceneObject& volume, SceneObject& other) { w.driveInto(other, volume); }
    void exit(SceneObject& volume, SceneObject& other) { w.driveOutOf(other, volume); }

private:
    int volumes_ = 0;
};

// delayBetweenMovements keeps its default here, which the expected times take to be one second.
TEST_F(PassengersTest, AGroupOfSixSetsOffOneASecondAndTakesSixSeconds) {
    auto& group = w.object("Group").add<PassengerManager>();
    std::vector<SceneObject*> figures;
    for (int i = 0; i < 6; ++i) figures.push_back(&figure("P" + std::to_string(i)));
    group.passengers = figures;
    w.frame();

    const double t0 = w.time();
    group.startSequence(group.MovePassengersOneByOne());
    std::vector<double> setOff(6, -1);
    double ended = -1;
    // State is read before the frame advances, so anything done inside startSequence itself is
    // recorded at 0 s. The loop gives up after 480 frames (8 s); ended then stays -1 and fails the
    // lower bound instead of hanging the test.
    for (int f = 0; f < 8 * 60 && ended < 0; ++f) {
        for (int i = 0; i < 6; ++i)
            if (setOff[i] < 0 && walkTriggers(*figures[i]) == 1) setOff[i] = w.time() - t0;
        if (group.runningSequenceCount() == 0) ended = w.time() - t0;
        w.frame();
    }
    for (int i = 0; i < 6; ++i) {
        // A delay can only be seen to end on a frame, so a figure may be noted up to one frame
        // off; the 1e-6 absorbs rounding in the summed time.
        EXPECT_NEAR(setOff[i], i, kFrame + 1e-6) << "figure " << i;
        EXPECT_EQ(pathStarts(*figures[i]), 1) << "figure " << i;
    }
    // The sixth sets off 5 s after the first; the walk ends after the last delay.
    EXPECT_GE(ended, 6 - 1e-6);
    EXPECT_LT(ended, 6 + 2 * kFrame);
}

// With a delay of 0.5 s the four entries fall at 0, 0.5, 1.0 and 1.5 s and the sequence ends at
// 2.0 s. If the null entry took no time, the last figure would set off at 1.0 s and the check at
// 1.4 s would fail.
TEST_F(PassengersTest, AFigureLackingAComponentMissesThatStepButKeepsItsDelay) {
    auto& group = w.object("Group").add<PassengerManager>();
    group.delayBetweenMovements = 0.5f;
    SceneObject& noPath = figure("NoPath", false, true);
    SceneObject& noAnimator = figure("NoAnimator", true, false);
    SceneObject& last = figure("Last");
    group.passengers = {&noPath, &noAnimator, nullptr, &last};
    w.frame();
    const double t0 = w.time();
    group.MovePassengers();

    // The first entry is handled inside the call to MovePassengers, before any frame has run.
    EXPECT_EQ(walkTriggers(noPath), 1);
    EXPECT_EQ(pathStarts(noAnimator), 0);
    w.runUntil(t0 + 1.4);
    EXPECT_EQ(pathStarts(noAnimator), 1);
    EXPECT_EQ(pathStarts(last), 0);
    // The unset entry costs its figure, not its half second.
    w.runUntil(t0 + 1.5 + 2 * kFrame);
    EXPECT_EQ(pathStarts(last), 1);
    EXPECT_EQ(walkTriggers(last), 1);
    EXPECT_EQ(w.log().containing("an entry of passengers is not set").size(), 1u);
    w.runUntil(t0 + 2.1);
    EXPECT_EQ(group.runningSequenceCount(), 0u);
}

// The walk works from the list as it was at the call. A sequence that read the live list would
// reach b after a's delay, well within the 3 s run.
TEST_F(PassengersTest, TheListIsTakenWhenTheWalkBegins) {
    auto& group = w.object("Group").add<PassengerManager>();
    SceneObject& a = figure("A");
    SceneObject& b = figure("B");
    group.passengers = {&a};
    w.frame();
    group.MovePassengers();
    group.passengers.push_back(&b);
    w.runFor(3);
    EXPECT_EQ(walkTriggers(a), 1);
    EXPECT_EQ(walkTriggers(b), 0);
}

// Without entries there is no delay to wait for, so the sequence is over when MovePassengers
// returns and no further frame is needed.
TEST_F(PassengersTest, AnEmptyGroupEndsAtOnce) {
    auto& group = w.object("Group").add<PassengerManager>();
    w.frame();
    group.MovePassengers();
    EXPECT_EQ(group.runningSequenceCount(), 0u);
    EXPECT_EQ(PassengerManager::instance, &group);
}

// The seated figures of GameManager, by the place of the running level.
class BoardingTest : public PassengersTest {
protected:
    GameManager* gm = nullptr;
    std::vector<SceneObject*> lists[5];

    void SetUp() override {
        gm = &w.object("GameManager").add<GameManager>();
        // The order of these member pointers is the mapping from levelNo to seat list. Swapping
        // two entries would make the tests expect figures in the wrong list.
        std::vector<SceneObject*> GameManager::*fields[] = {&GameManager::Bus2, &GameManager::Bus3,
                                                            &GameManager::PassengersSittinginBus, &GameManager::Bus4,
                                                            &GameManager::Bus5};
        for (int l = 0; l < 5; ++l) {
            for (int i = 0; i < 4; ++i)
                lists[l].push_back(&w.object("Seat" + std::to_string(l) + "_" + std::to_string(i), nullptr, false));
            gm->*fields[l] = lists[l];
        }
    }
    // Gives one digit per seat in list order, so "0110" means the second and third figures are
    // shown.
    static std::string pattern(const std::vector<SceneObject*>& objects) {
        std::string s;
        for (auto* o : objects) s += o->activeSelf() ? '1' : '0';
        return s;
    }
};

// The count goes up first and then serves as the index. Two passengers therefore show seats 1 and
// 2, giving "0110", and seat 0 stays hidden.
TEST_F(BoardingTest, EachBoardingPassengerVanishesAndTheNextSeatedFigureShows) {
    // levelNo 0 plays L2 (Bus2), 1 L3 (Bus3), 2 L1 (PassengersSittinginBus), 3 L4, 4 L5.
    for (int levelNo = 0; levelNo < 5; ++levelNo) {
        MainMenu::levelNo = levelNo;
        auto& door = volume("Door" + std::to_string(levelNo)).add<characterdestroy>();
        door.gameplay = gm;
        SceneObject& first = figure("First" + std::to_string(levelNo));
        SceneObject& second = figure("Second" + std::to_string(levelNo));
        enter(door.object(), first);
        enter(door.object(), second);
        EXPECT_FALSE(first.activeSelf());
        EXPECT_FALSE(second.activeSelf());
        EXPECT_EQ(door.count, 2);
        for (int l = 0; l < 5; ++l) EXPECT_EQ(pattern(lists[l]), l == levelNo ? "0110" : "0000") << levelNo << " " << l;
        // The seats are hidden again because the next round expects "0000" from every list but its
        // own.
        for (auto* seat : lists[levelNo]) seat->setActive(false);
    }
    // The log is not cleared between rounds, so two passengers in each of five levels add up to
    // ten.
    EXPECT_EQ(w.log().matching("triggered").size(), 10u);
}

TEST_F(BoardingTest, OnlyBoardingPassengersAreTaken) {
    MainMenu::levelNo = 2;
    auto& door = volume("Door").add<characterdestroy>();
    SceneObject& van = mover("Van", "Player");
    enter(door.object(), van);
    EXPECT_TRUE(van.activeSelf());
    EXPECT_EQ(door.count, 0);
    EXPECT_FALSE(w.log().contains("triggered"));
}

// Place 5 is one past the five lists. Only the seated figure is lost; hiding and counting the
// passenger do not depend on the level.
TEST_F(BoardingTest, ALevelPlaceOutsideTheListShowsNoFigure) {
    MainMenu::levelNo = 5;  // after the last level's next-level press
    auto& door = volume("Door").add<characterdestroy>();
    SceneObject& p = figure("P");
    enter(door.object(), p);
    EXPECT_FALSE(p.activeSelf());
    EXPECT_EQ(door.count, 1);
    for (auto& list : lists) EXPECT_EQ(pattern(list), "0000");
}

TEST_F(BoardingTest, ASeatedIndexOutsideTheListWarnsAndShowsNothing) {
    MainMenu::levelNo = 2;
    struct Case {
        std::int32_t start;
        std::int32_t after;
    };
    // The index is the count after the increase: -3 gives -2, below the list; 3 gives 4, one past
    // the last of four seats; 40 gives 41, far past it. A start of 2 would still be valid and show
    // seat 3.
    for (Case c : {Case{-3, -2}, Case{3, 4}, Case{40, 41}}) {
        // Clearing the log lets each case count its own single warning.
        w.log().clear();
        auto& door = volume("Door" + std::to_string(c.start)).add<characterdestroy>();
        door.count = c.start;
        SceneObject& p = figure("P" + std::to_string(c.start));
        enter(door.object(), p);
        // Still hidden and counted.
        EXPECT_FALSE(p.activeSelf()) << c.start;
        EXPECT_EQ(door.count, c.after);
        EXPECT_EQ(pattern(lists[2]), "0000") << c.start;
        auto warnings = w.log().containing("outside PassengersSittinginBus");
        ASSERT_EQ(warnings.size(), 1u) << c.start;
        EXPECT_EQ(warnings[0].level, LogLevel::Warning);
    }
}

TEST_F(BoardingTest, WithoutAGameManagerThePassengerIsStillTakenWithOneWarning) {
    MainMenu::levelNo = 2;
    gm->object().remove();
    w.frame();
    // If Instance were still set, the rest would exercise the ordinary path, so the test stops
    // here.
    ASSERT_EQ(GameManager::Instance, nullptr);
    auto& door = volume("Door").add<characterdestroy>();
    SceneObject& p = figure("P");
    enter(door.object(), p);
    EXPECT_FALSE(p.activeSelf());
    EXPECT_EQ(door.count, 1);
    EXPECT_EQ(w.log().containing("GameManager.Instance").size(), 1u);
}

TEST_F(PassengersTest, AParkingMarkerKnowsWhileTheVanStandsInIt) {
    SceneObject& marker = volume("Marker");
    auto& animator = marker.add<Animator>();
    marker.add<ParkingPoint>();
    SceneObject& van = mover("Van", "Player");
    SceneObject& other = mover("Car", "Untagged");
    w.frame();

    enter(marker, other);
    w.runFixedSteps(2);
    EXPECT_FALSE(animator.getBool("Inside"));
    exit(marker, other);

    enter(marker, van);
    for (int step = 0; step < 3; ++step) {
        // Both flags are set wrong before each step. That they are right again afterwards shows
        // the marker writes them on every fixed step while the van is inside, not just once on
        // entry.
        animator.setBool("Inside", false);
        animator.setBool("Outside", true);
        w.runFixedSteps(1);
        EXPECT_TRUE(animator.getBool("Inside")) << step;
        EXPECT_FALSE(animator.getBool("Outside")) << step;
    }
    exit(marker, van);
    EXPECT_TRUE(animator.getBool("Outside"));
    EXPECT_FALSE(animator.getBool("Inside"));
}

// Taking the first exit as 0 s and ignoring the short moves, the van is back at 3 s and the horn
// is silent, the rearm comes at 5 s, and the entry near 9.95 s sounds it again. After the
// following exit a full 5.05 s pass before the last entry, which sounds it a third time.
TEST_F(PassengersTest, TheTrafficHornSoundsAgainOnlyFiveSecondsAfterTheVanLeft) {
    SceneObject& car = volume("Car");
    auto& traffic = car.add<TrafficBehavior>();
    traffic.Blinker = &w.object("Blinker", &car, false);
    traffic.horn = &car.add<AudioSource>();
    SceneObject& van = mover("Van", "Player");
    SceneObject& bike = mover("Bike", "Untagged");
    w.frame();

    enter(car, bike);
    EXPECT_FALSE(traffic.Blinker->activeSelf());
    EXPECT_EQ(traffic.horn->playCount(), 0);

    enter(car, van);
    EXPECT_TRUE(traffic.Blinker->activeSelf());
    EXPECT_EQ(traffic.horn->playCount(), 1);
    exit(car, van);
    EXPECT_FALSE(traffic.Blinker->activeSelf());

    // Back within 5 s: blinker on, horn silent.
    w.runFor(3);
    enter(car, van);
    EXPECT_TRUE(traffic.Blinker->activeSelf());
    EXPECT_EQ(traffic.horn->playCount(), 1);
    // The first exit's rearm still comes 5 s after that exit, with the van inside.
    w.runFor(2.05);
    EXPECT_FALSE(traffic.hornSounded());
    exit(car, van);

    // Cleared by the first exit's rearm, so the horn sounds although the van
    // left only 4.9 s ago.
    w.runFor(4.9);
    enter(car, van);
    EXPECT_EQ(traffic.horn->playCount(), 2);
    exit(car, van);
    w.runFor(5.05);
    enter(car, van);
    EXPECT_EQ(traffic.horn->playCount(), 3);
}

}  // namespace
}  // namespace vanride
