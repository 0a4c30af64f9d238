#include <gtest/gtest.h>

#include <cmath>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "platform/PathFollower.h"
#include "platform/RigidBody.h"
#include "platform/Time.h"
#include "platform/TriggerVolume.h"
#include "platform/VehicleController.h"
#include "support/TestWorld.h"

namespace vanride {
namespace {

using test::TestWorld;

// Every trigger event heard, in order, by any Listener: "<who> enter <other>".
std::vector<std::string> heard;

class Listener : public Behaviour {
public:
    std::string who;
    std::function<void(SceneObject&)> onEnter;  // a reaction, when set
    void onTriggerEnter(SceneObject& other) override {
        heard.push_back(who + " enter " + other.name());
        if (onEnter) onEnter(other);
    }
    void onTriggerStay(SceneObject& other) override { heard.push_back(who + " stay " + other.name()); }
    void onTriggerExit(SceneObject& other) override { heard.push_back(who + " exit " + other.name()); }
};

class Triggers : public ::testing::Test {
protected:
    void SetUp() override { heard.clear(); }

    SceneObject& van(const std::string& name = "van", Vec3 at = {0, 0, -50}) {
        SceneObject& o = w.object(name);
        o.add<RigidBody>();
        o.add<VehicleController>();
        o.setPosition(at);
        listen(o, name);
        return o;
    }
    SceneObject& zone(const std::string& name, Vec3 at = {}, Vec3 size = {4, 4, 4}) {
        SceneObject& o = w.object(name);
        o.add<TriggerVolume>().size = size;
        o.setPosition(at);
        listen(o, name);
        return o;
    }
    Listener& listen(SceneObject& o, const std::string& who) {
        auto& l = o.add<Listener>();
        l.who = who;
        return l;
    }
    TestWorld w;
};

TEST_F(Triggers, AVanCrossingAVolumeEntersStaysOnEveryFixedStepAndExits) {
    SceneObject& car = van();
    SceneObject& box = zone("zone");
    w.frame();
    EXPECT_TRUE(heard.empty());

    w.driveInto(car, box);
    EXPECT_EQ(heard, (std::vector<std::string>{"zone enter van", "van enter zone"}));
    EXPECT_TRUE(w.scene().triggers().inside(*box.get<TriggerVolume>(), car));

    heard.clear();
    const double from = w.time();
    w.runFixedSteps(3);
    EXPECT_EQ(heard, (std::vector<std::string>{"zone stay van", "van stay zone", "zone stay van", "van stay zone",
                                                "zone stay van", "van stay zone"}));
    // Stays follow the 50 Hz fixed step, not the 60 Hz frame.
    EXPECT_NEAR(w.time() - from, 0.06, 1.0 / 60 + 1e-9);

    heard.clear();
    w.driveOutOf(car, box);
    EXPECT_EQ(heard, (std::vector<std::string>{"zone exit van", "van exit zone"}));
    EXPECT_EQ(car.position(), (Vec3{0, 0, -50}));  // back where it came from
    heard.clear();
    w.runFor(1);
    EXPECT_TRUE(heard.empty());
}

TEST_F(Triggers, EventsAreDeliveredAfterTheStepExitsFirst) {
    SceneObject& car = van();
    SceneObject& a = zone("a", {0, 0, 0});
    SceneObject& b = zone("b", {10, 0, 0});
    w.driveInto(car, a);
    heard.clear();
    // From one box straight into the next within one step.
    w.driveInto(car, b);
    EXPECT_EQ(heard, (std::vector<std::string>{"a exit van", "van exit a", "b enter van", "van enter b"}));
}

TEST_F(Triggers, AReactionThatHidesTheVolumeStillLetsTheVanHearTheEnterThenItExits) {
    SceneObject& car = van();
    SceneObject& box = zone("zone");
    // The volume's own behaviour hides it on the first entry, as one-shot
    // volumes do; the van hears the entry of that same step all the same.
    box.get<Listener>()->onEnter = [&](SceneObject&) { box.setActive(false); };
    w.driveInto(car, box);
    EXPECT_EQ(heard, (std::vector<std::string>{"zone enter van", "van enter zone"}));
    heard.clear();
    w.runFixedSteps(1);
    // The pair ended with the volume: only the van, still active, hears it.
    EXPECT_EQ(heard, (std::vector<std::string>{"van exit zone"}));
    heard.clear();
    w.runFixedSteps(5);
    EXPECT_TRUE(heard.empty());
}

TEST_F(Triggers, AReactionThatHidesTheVanStillDeliversTheStepToEveryBehaviour) {
    SceneObject& car = van();
    listen(car, "van2");
    SceneObject& other = zone("other", {0, 0, 0}, {8, 8, 8});
    SceneObject& box = zone("zone");
    // The first volume's reaction hides the van: the van's behaviours, and
    // the second volume, still hear every event of the step.
    other.get<Listener>()->onEnter = [&](SceneObject& who) { who.setActive(false); };
    w.driveInto(car, box);
    EXPECT_EQ(heard, (std::vector<std::string>{"other enter van", "van enter other", "van2 enter other",
                                                "zone enter van", "van enter zone", "van2 enter zone"}));
    EXPECT_FALSE(car.activeInHierarchy());
    heard.clear();
    w.runFixedSteps(1);
    EXPECT_EQ(heard, (std::vector<std::string>{"other exit van", "zone exit van"}));
}

TEST_F(Triggers, RemovingTheVolumeEndsThePairAtTheNextStep) {
    SceneObject& car = van();
    SceneObject& box = zone("zone");
    box.get<Listener>()->onEnter = [&](SceneObject&) { box.remove(); };
    w.driveInto(car, box);
    heard.clear();
    w.runFixedSteps(2);
    EXPECT_TRUE(box.removed());
    EXPECT_EQ(heard, (std::vector<std::string>{"van exit zone"}));
}

TEST_F(Triggers, ADisabledBehaviourHearsNothingAndADisabledVolumeSeesNoOne) {
    SceneObject& car = van();
    SceneObject& box = zone("zone");
    car.get<Listener>()->setEnabled(false);
    w.driveInto(car, box);
    EXPECT_EQ(heard, (std::vector<std::string>{"zone enter van"}));
    heard.clear();
    car.get<Listener>()->setEnabled(true);
    w.runFixedSteps(1);
    EXPECT_EQ(heard, (std::vector<std::string>{"zone stay van", "van stay zone"}));

    heard.clear();
    box.get<TriggerVolume>()->setEnabled(false);
    w.runFixedSteps(1);
    EXPECT_EQ(heard, (std::vector<std::string>{"zone exit van", "van exit zone"}));
    heard.clear();
    w.runFixedSteps(3);
    EXPECT_TRUE(heard.empty());
}

TEST_F(Triggers, OnlyMoversEnterVolumes) {
    struct Case {
        const char* name;
        std::function<void(SceneObject&)> equip;
        bool enters;
    };
    const std::vector<Case> cases{
        {"rigid body", [](SceneObject& o) { o.add<RigidBody>(); }, true},
        {"vehicle controller", [](SceneObject& o) { o.add<VehicleController>(); }, true},
        {"walking passenger", [](SceneObject& o) { o.add<PathFollower>(); }, true},
        {"scenery", [](SceneObject&) {}, false},
        {"another volume", [](SceneObject& o) { o.add<TriggerVolume>(); }, false},
    };
    SceneObject& box = zone("zone");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        heard.clear();
        SceneObject& o = w.object(c.name);
        o.setPosition({0, 0, -50});
        c.equip(o);
        w.driveInto(o, box);
        EXPECT_EQ(heard, c.enters ? std::vector<std::string>{std::string("zone enter ") + c.name}
                                  : std::vector<std::string>{});
        o.setActive(false);
        w.runFixedSteps(1);
    }
}

TEST_F(Triggers, TheBoxFollowsTheVolumesPositionRotationAndSize) {
    struct Case {
        Vec3 point;
        bool inside;
    };
    // A 10 x 2 x 4 box at (100, 0, 0), turned 90 degrees about y: its long
    // side runs along the world's z.
    SceneObject& parent = w.object("parent");
    parent.setPosition({100, 0, 0});
    SceneObject& o = w.object("box", &parent);
    auto& box = o.add<TriggerVolume>();
    box.size = {10, 2, 4};
    o.setLocalRotation(Quat::axisAngle({0, 1, 0}, 90));
    const Case cases[] = {
        {{100, 0, 0}, true},   {{100, 0, 4.9f}, true},  {{100, 0, -4.9f}, true}, {{100, 0, 5.2f}, false},
        {{104.9f, 0, 0}, false}, {{101.9f, 0, 0}, true}, {{100, 1.1f, 0}, false}, {{0, 0, 0}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.point.x << "," << c.point.y << "," << c.point.z);
        EXPECT_EQ(TriggerStep::contains(box, c.point), c.inside);
    }
}

// The step's box test against movers standing at the corners of a long,
// turned, tilted volume: just inside each corner enters, just past one face
// does not, whatever shortcut the step takes for movers far away.
TEST_F(Triggers, TheStepsBoxTestFindsMoversInTheCornersOfATurnedVolume) {
    SceneObject& o = zone("strip", {20, 3, -7}, {30, 2, 0.5f});
    o.setRotation(Quat::axisAngle({0, 1, 0}, 35) * Quat::axisAngle({1, 0, 0}, 10));
    const Vec3 half{15, 1, 0.25f};
    std::vector<std::string> inside, outside;
    int n = 0;
    for (float sx : {-1.0f, 1.0f})
        for (float sy : {-1.0f, 1.0f})
            for (float sz : {-1.0f, 1.0f}) {
                const Vec3 corner{sx * half.x, sy * half.y, sz * half.z};
                const std::string in = "in" + std::to_string(n), out = "out" + std::to_string(n);
                // Past the face of the corner's thinnest side, by a few centimetres.
                const Vec3 past{corner.x, corner.y, corner.z * 1.2f};
                SceneObject& a = w.object(in);
                a.add<PathFollower>();
                a.setPosition(o.position() + o.rotation().rotate(corner * 0.98f));
                SceneObject& b = w.object(out);
                b.add<PathFollower>();
                b.setPosition(o.position() + o.rotation().rotate(past));
                inside.push_back("strip enter " + in);
                outside.push_back("strip enter " + out);
                ++n;
            }
    w.runFixedSteps(1);
    for (const auto& e : inside) EXPECT_NE(std::find(heard.begin(), heard.end(), e), heard.end()) << e;
    for (const auto& e : outside) EXPECT_EQ(std::find(heard.begin(), heard.end(), e), heard.end()) << e;
}

// A row of walkers along x through two volumes side by side: each volume
// hears exactly the walkers inside it; one walker lost out of the world (not
// a number) is in none and keeps nobody else out.
TEST_F(Triggers, TheBoxTestFindsEachMoverOfARowInTheVolumesItStandsIn) {
    zone("left", {-5, 0, 0}, {4, 2, 2});
    zone("right", {5, 0, 0}, {4, 2, 2});
    SceneObject& lost = w.object("lost");
    lost.add<PathFollower>();
    lost.setPosition({std::nanf(""), 0, 0});
    std::vector<std::string> want;
    for (int i = 0; i <= 40; ++i) {
        const float x = -10.0f + 0.5f * static_cast<float>(i);
        SceneObject& walker = w.object("w" + std::to_string(i));
        walker.add<PathFollower>();
        walker.setPosition({x, 0.5f, 0.3f});
        if (x >= -7 && x <= -3) want.push_back("left enter w" + std::to_string(i));
        if (x >= 3 && x <= 7) want.push_back("right enter w" + std::to_string(i));
    }
    w.runFixedSteps(1);
    std::vector<std::string> enters;
    for (const auto& e : heard)
        if (e.find(" enter ") != std::string::npos) enters.push_back(e);
    std::sort(enters.begin(), enters.end());
    std::sort(want.begin(), want.end());
    EXPECT_EQ(enters, want);
}

TEST_F(Triggers, APhysicsBackendFillsTheSameBufferInsteadOfTheBoxTest) {
    SceneObject& car = van("van", {0, 0, 0});  // inside the box, yet physics says no
    SceneObject& box = zone("zone");
    bool touching = false;
    w.engine().setPhysicsReportsOverlaps(true);
    w.engine().addFixedStep([&](Scene& scene, double) {
        if (touching) scene.triggers().overlaps().push_back({box.get<TriggerVolume>(), &car});
    });
    w.runFixedSteps(2);
    EXPECT_TRUE(heard.empty());
    touching = true;
    w.runFixedSteps(2);
    EXPECT_EQ(heard, (std::vector<std::string>{"zone enter van", "van enter zone", "zone stay van", "van stay zone"}));
}

// Physics reports the pairs of the movers and volumes it claims; the box
// test fills in every other pair (a walker has no shape of its own).
TEST_F(Triggers, ClaimedPairsArePhysicsAloneAndTheBoxTestFillsInTheRest) {
    SceneObject& car = van("van", {0, 0, 0});      // inside the box, yet physics says no
    van("walker", {0, 0, 1});                      // inside the box, by the box test
    SceneObject& box = zone("zone");
    bool touching = false;
    w.engine().addFixedStep([&](Scene& scene, double) {
        scene.triggers().claim(car);
        scene.triggers().claim(*box.get<TriggerVolume>());
        if (touching) scene.triggers().overlaps().push_back({box.get<TriggerVolume>(), &car});
    });
    w.runFixedSteps(1);
    EXPECT_EQ(heard, (std::vector<std::string>{"zone enter walker", "walker enter zone"}));
    heard.clear();
    touching = true;
    w.runFixedSteps(1);
    EXPECT_EQ(heard, (std::vector<std::string>{"zone enter van", "van enter zone", "zone stay walker",
                                               "walker stay zone"}));
}

TEST_F(Triggers, ABehaviourAddedLaterHearsTheNextEvents) {
    SceneObject& car = van();
    SceneObject& box = zone("zone");
    w.driveInto(car, box);
    heard.clear();
    listen(car, "late");
    w.runFixedSteps(1);
    EXPECT_EQ(heard, (std::vector<std::string>{"zone stay van", "van stay zone", "late stay zone"}));
}

}  // namespace
}  // namespace vanride
