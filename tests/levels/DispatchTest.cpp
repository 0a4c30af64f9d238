// The entry and exit dispatch of CarPlayer, checked against the level
// design's own tables (written out here, not taken from the code).
#include <climits>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "levels/EntryTable.h"
#include "levels/LevelFixture.h"

namespace vanride::test {
namespace {

// The levels' speed zones. A top speed of -1 leaves it as it was.
struct Zone {
    // The tag doubles as the test's name suffix, which GoogleTest wants unique and made of
    // letters, digits or underscores.
    const char* tag;
    float torque;
    // Negative is a marker and not a speed: the GOat row has -1, so its test expects the 123 set
    // beforehand to survive the entry.
    float topSpeed;
    // Names of scene objects that the entry turns on and off, then of cues it plays at once. Names
    // in played must be keys of cues, because the check walks cues and not this list.
    std::vector<const char*> shown, hidden, played;
};
// The played lists hold what sounds on the entry itself. L1SpeedLow lists just WolfSound although
// BirdsSound follows after 1 and 3 seconds; such later plays belong in kVoices in EndTest.cpp.
const std::vector<Zone> kZones = {
    {"L1SpeedUp", 380, 105, {"StandingP2"}, {"StandingPL1"}, {"BirdsSound"}},
    {"L1SpeedLow", 370, 90, {}, {}, {"WolfSound"}},
    {"L1SpeedNormal", 370, 90, {}, {}, {"GoatSound", "BirdsSound"}},
    {"ZooActive", 180, 80, {"ZooData", "ParkingpointL1P2"}, {}, {"BirdsSound"}},
    {"pikpersnL3", 250, 80, {}, {}, {"BirdsSound", "pikpersnL2S"}},
    {"SpeedL3", 350, 80, {}, {}, {"BirdsSound"}},
    {"GOat", 220, -1, {}, {}, {"BirdsSound", "GoatSound"}},
    {"L5SpeedLow", 140, 70, {"PassengerL5P2"}, {"StandingPL5"}, {"BirdsSound"}},
    {"L5SpeedLow1", 140, 50, {}, {}, {"BirdsSound"}},
    {"AL5SpeedUp", 350, 100, {}, {}, {}},
    {"slowL5", 100, 50, {"LastPassengerL5"}, {}, {}},
    {"L5Speedup", 340, 100, {}, {}, {"BirdsSound", "WolfSound"}},
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Zone.
// Without it a failure would dump the raw bytes of the struct.
void PrintTo(const Zone& z, std::ostream* os) { *os << z.tag; }

class SpeedZoneTest : public LevelTest, public ::testing::WithParamInterface<Zone> {};

TEST_P(SpeedZoneTest, SetsTheEngineAndItsScenery) {
    const Zone& z = GetParam();
    startLevel(2);
    // Scenery starts in the opposite of its expected state, so an entry that leaves an object
    // alone fails the test.
    for (const char* name : z.shown) obj(name).setActive(false);
    for (const char* name : z.hidden) obj(name).setActive(true);
    // Neither 999 nor 123 occurs in kZones, so a value that was never written cannot pass for one
    // that was.
    vehicle->engineTorque = 999;
    vehicle->maxSpeed = 123;

    enter(z.tag);
    EXPECT_EQ(vehicle->engineTorque, z.torque);
    EXPECT_EQ(vehicle->maxSpeed, z.topSpeed < 0 ? 123 : z.topSpeed);
    for (const char* name : z.shown) EXPECT_TRUE(on(name)) << name;
    for (const char* name : z.hidden) EXPECT_FALSE(on(name)) << name;
    // Looking up a cue that is not in played yields 0, so the loop over cues also proves that no
    // other cue sounded. For L1SpeedNormal, GoatSound and BirdsSound must have played once and the
    // rest not at all.
    std::map<std::string, int> expected;
    for (const char* name : z.played) ++expected[name];
    for (auto& [name, c] : cues) EXPECT_EQ(c->playCount(), expected[name]) << name;
}

INSTANTIATE_TEST_SUITE_P(Levels, SpeedZoneTest, ::testing::ValuesIn(kZones),
                         [](const auto& info) { return std::string(info.param.tag); });

// One-shot voices, animals and scenery, with the component each one sets off.
struct OneShot {
    const char* tag;
    // A pointer to member lets a row name the flag it expects. Several tags share one flag:
    // RukoBhai and CrowA both set RukoBhaii.
    bool CarPlayer::*flag;
    std::vector<const char*> shown, hidden, played;
    // Names of objects whose Animator, ClipAnimation or RouteMover must be enabled after the
    // entry. The same components on unlisted objects must be disabled.
    std::vector<const char*> animators, clips, routes;
};
// Tag and flag names do not pair up by spelling. The tag RukoBhaii sets the flag HalicopterS,
// while the flag RukoBhaii belongs to the tags RukoBhai and CrowA.
const std::vector<OneShot> kOneShots = {
    {"RukoBhai", &CarPlayer::RukoBhaii, {}, {}, {"BirdsSound", "RukoBhai"}, {}, {}, {}},
    {"ShakaLaka", &CarPlayer::ShakaLakaa, {}, {}, {"ShakaLakaSound"}, {}, {}, {}},
    {"Attentionzoo", &CarPlayer::Attentionzooo, {}, {}, {"AttentionZooSound"}, {}, {}, {}},
    {"LBarrier1", &CarPlayer::TigerSoundd, {}, {"StandingPL2"}, {"BirdsSound", "TigerSound"}, {"LBarrier"}, {}, {}},
    {"RBarrier1", &CarPlayer::TigerSoundd, {}, {"StandingPL2"}, {"BirdsSound", "TigerSound"}, {"RBarrier"}, {}, {}},
    {"HalicopterS", &CarPlayer::HalicopterS, {"HelicopterObG", "AnimalsL21"}, {}, {"BirdsSound", "HelicopterSound"},
     {}, {}, {}},
    {"LBarrier2", &CarPlayer::BanderSoundd, {}, {"PublickDataL4"}, {"BirdsSound", "BanderSound"}, {"LBarrier2"},
     {"Gorilla1", "Gorilla2"}, {"Gorilla1", "Gorilla2"}},
    {"RBarrier2", &CarPlayer::BanderSoundd, {}, {"PublickDataL4"}, {"BirdsSound", "BanderSound"}, {"RBarrier2"},
     {"Gorilla1", "Gorilla2"}, {"Gorilla1", "Gorilla2"}},
    {"CrowA", &CarPlayer::RukoBhaii, {}, {}, {"BirdsSound", "CowSound"}, {"CowWalk"}, {}, {"CowWalk"}},
    {"pikpersnL2", &CarPlayer::pikpersnL, {}, {}, {"BirdsSound", "pikpersnL2S"}, {"WolfL2"}, {}, {}},
    {"DriverBhai", &CarPlayer::DriverBhai, {}, {}, {"DriverBhais"}, {}, {}, {}},
    {"HirnwlkL", &CarPlayer::HirnwlkL, {"HirnL2"}, {}, {"BirdsSound"}, {}, {}, {}},
    {"Terminal", &CarPlayer::Terminall, {"PublicEnd"}, {}, {"BirdsSound", "Terminal"}, {}, {}, {}},
    {"ParkAsset", &CarPlayer::DriverBhai, {"ParkStandingPL3"}, {}, {"BirdsSound", "BhaiYheStoph"}, {}, {}, {}},
    {"Samosa", &CarPlayer::DriverBhai, {"AnimalsL31"}, {"StandingPL4"}, {"BirdsSound", "SamosaSound"}, {}, {}, {}},
    {"RukoBhaii", &CarPlayer::HalicopterS, {}, {}, {"BirdsSound", "RukoBhai"}, {}, {}, {}},
    {"TigerPlay", &CarPlayer::HirnwlkL, {}, {}, {"TigerSound", "BirdsSound"}, {}, {"cheetahL5"}, {"cheetahL5"}},
};

void PrintTo(const OneShot& e, std::ostream* os) { *os << e.tag; }

class OneShotTest : public LevelTest, public ::testing::WithParamInterface<OneShot> {};

// Enters the tag twice. The first entry must produce the whole row; the second, with the scenery
// put back, must leave everything as it finds it.
TEST_P(OneShotTest, RunsOnceAndSetsItsFlag) {
    const OneShot& e = GetParam();
    startLevel(0);
    for (const char* name : e.shown) obj(name).setActive(false);
    for (const char* name : e.hidden) obj(name).setActive(true);

    enter(e.tag);
    EXPECT_TRUE(script->*e.flag);
    for (const char* name : e.shown) EXPECT_TRUE(on(name)) << name;
    for (const char* name : e.hidden) EXPECT_FALSE(on(name)) << name;
    std::map<std::string, int> expected;
    for (const char* name : e.played) ++expected[name];
    for (auto& [name, c] : cues) EXPECT_EQ(c->playCount(), expected[name]) << name;
    // Sets turn the lists into a yes or no per object, which is then compared with the enabled
    // state in both directions.
    std::set<std::string> animators(e.animators.begin(), e.animators.end());
    std::set<std::string> clips(e.clips.begin(), e.clips.end());
    std::set<std::string> routes(e.routes.begin(), e.routes.end());
    for (auto& [name, o] : objects) {
        if (!o->get<RouteMover>()) continue;  // the shared panels
        // An object with a RouteMover is taken to carry the other two components as well. For
        // LBarrier2, the object LBarrier2 must have just its Animator on, and Gorilla1 its clip
        // and route but not its Animator.
        EXPECT_EQ(o->get<Animator>()->enabled(), animators.count(name) == 1) << name;
        EXPECT_EQ(o->get<ClipAnimation>()->enabled(), clips.count(name) == 1) << name;
        EXPECT_EQ(o->get<RouteMover>()->enabled(), routes.count(name) == 1) << name;
    }

    // A second entry, even of a new volume with the tag, changes nothing.
    for (const char* name : e.shown) obj(name).setActive(false);
    // Back to the state before the first entry, so a repeated effect would show as a change.
    for (const char* name : e.hidden) obj(name).setActive(true);
    enter(e.tag);
    for (const char* name : e.shown) EXPECT_FALSE(on(name)) << name;
    for (const char* name : e.hidden) EXPECT_TRUE(on(name)) << name;
    // Play counts accumulate over the test, so the totals of the first entry must still hold.
    for (auto& [name, c] : cues) EXPECT_EQ(c->playCount(), expected[name]) << name;
}

INSTANTIATE_TEST_SUITE_P(Levels, OneShotTest, ::testing::ValuesIn(kOneShots),
                         [](const auto& info) { return std::string(info.param.tag); });

// One flag guards several tags: whichever fires first blocks the others.
struct Blocking {
    const char* first;
    std::vector<const char*> blocked;
};
// The blocked tags reach beyond kOneShots: SpeedL3, pikpersnL3, GOat and L5Speedup are speed
// zones, and CutS and CutSL5 start cutscenes. A new tag that shares a flag belongs in the row of
// the tag that blocks it.
const std::vector<Blocking> kBlocking = {
    {"HalicopterS", {"SpeedL3", "RukoBhaii"}},
    {"CrowA", {"RukoBhai", "CutS", "CutSL5"}},
    {"RukoBhai", {"CrowA", "CutS", "CutSL5"}},
    {"pikpersnL2", {"pikpersnL3", "GOat"}},
    {"DriverBhai", {"ParkAsset", "Samosa", "L5Speedup"}},
    {"HirnwlkL", {"TigerPlay"}},
    {"LBarrier1", {"RBarrier1"}},
    {"RBarrier2", {"LBarrier2"}},
};

void PrintTo(const Blocking& b, std::ostream* os) { *os << b.first; }

class BlockingTest : public LevelTest, public ::testing::WithParamInterface<Blocking> {};

// Compares the state before and after the blocked entries, because the first tag has effects of
// its own that must not count against them.
TEST_P(BlockingTest, TheSharedFlagBlocksTheOtherTags) {
    const Blocking& b = GetParam();
    startLevel(3);
    enter(b.first);
    // The snapshots come after this short run, so what the first tag does right away is part of
    // the baseline.
    w.runFor(0.1);
    std::map<std::string, int> before;
    for (auto& [name, c] : cues) before[name] = c->playCount();
    std::map<std::string, bool> shown;
    for (auto& [name, o] : objects) shown[name] = o->activeSelf();
    // Set after the first entry so that its own values are overwritten. If SpeedL3 got through
    // after HalicopterS, the torque would read 350 instead of 999.
    vehicle->engineTorque = 999;
    vehicle->maxSpeed = 123;
    // A cutscene raises the drag to 4 as it starts, so an unchanged drag shows that CutS and
    // CutSL5 did not begin.
    const float drag = body->drag;
    // Compared with this count and not with zero, since a sequence of the first tag may still be
    // running.
    const std::size_t sequences = script->runningSequenceCount();

    for (const char* tag : b.blocked) enter(tag);
    w.runFor(0.1);
    EXPECT_EQ(vehicle->engineTorque, 999);
    EXPECT_EQ(vehicle->maxSpeed, 123);
    EXPECT_EQ(body->drag, drag);
    EXPECT_EQ(script->runningSequenceCount(), sequences);
    for (auto& [name, c] : cues) EXPECT_EQ(c->playCount(), before[name]) << name;
    for (auto& [name, o] : objects) EXPECT_EQ(o->activeSelf(), shown[name]) << name;
}

INSTANTIATE_TEST_SUITE_P(Levels, BlockingTest, ::testing::ValuesIn(kBlocking),
                         [](const auto& info) { return std::string(info.param.first); });

// Tags match exactly, including case: GOat is a zone, but goat and Goat are not. The empty tag
// must match nothing either.
TEST_F(LevelTest, UnknownTagsAndCaseVariantsDoNothing) {
    startLevel(2);
    vehicle->engineTorque = 999;
    vehicle->maxSpeed = 123;
    std::map<std::string, bool> shown;
    for (auto& [name, o] : objects) shown[name] = o->activeSelf();
    for (const char* tag : {"Untagged", "goat", "Goat", "RukoBhaiii", "checkpoint", "waterTag", "PickPersonL6", ""})
        enter(tag);
    // Long enough for delayed effects to show, such as the failure panel or the removal of a
    // checkpoint, which both come one second after a real entry.
    w.runFor(2);
    EXPECT_EQ(vehicle->engineTorque, 999);
    EXPECT_EQ(vehicle->maxSpeed, 123);
    EXPECT_EQ(script->runningSequenceCount(), 0u);
    for (auto& [name, c] : cues) EXPECT_EQ(c->playCount(), 0) << name;
    for (auto& [name, o] : objects) EXPECT_EQ(o->activeSelf(), shown[name]) << name;
    EXPECT_FALSE(script->RukoBhaii || script->pikpersnL || script->HalicopterS);
}

TEST_F(LevelTest, ZonesWithoutAFlagApplyOnEveryEntryAndExitsDoNothing) {
    startLevel(2);
    // The volume is kept so that the same one can be left and entered again.
    SceneObject& up = enter("L1SpeedUp");
    leave(up);
    enter("L1SpeedLow");
    // A marker value: if the second L1SpeedLow entry applied, the torque would go back to 370.
    vehicle->engineTorque = 1;
    enter("L1SpeedLow");  // its flag is set
    EXPECT_EQ(vehicle->engineTorque, 1);
    EXPECT_EQ(plays("WolfSound"), 1);
    enter(up);
    EXPECT_EQ(vehicle->engineTorque, 380);
    EXPECT_EQ(vehicle->maxSpeed, 105);
    // One play for each L1SpeedUp entry. The BirdsSound that follows L1SpeedLow is due a second
    // later, and this test does not wait for it.
    EXPECT_EQ(plays("BirdsSound"), 2);
    // A new marker, so that an exit which applied the zone again would show as 380.
    vehicle->engineTorque = 2;
    leave(up);
    EXPECT_EQ(vehicle->engineTorque, 2);
    EXPECT_EQ(plays("BirdsSound"), 2);
    enter("L1SpeedNormal");
    enter("L1SpeedNormal");
    EXPECT_EQ(plays("GoatSound"), 2);
    EXPECT_EQ(vehicle->engineTorque, 370);
}

// Every tag of the entry table that the design names, and no other.
TEST(EntryTable, NamesEveryTagOfTheLevelsOnce) {
    const std::set<std::string> design = {
        "TunnelCube", "Checkpoint", "WaterTag", "PickPersonL1", "PickP2L1", "DropPersonL1", "PickPersonL2",
        "PickP2L2", "DropPersonL2", "DropPersonL2S", "PickPersonL3", "DropPersonL3", "PickPersonL4", "DropPersonL4",
        "PickPersonL5", "PickP2L5", "DropPersonL5", "L1SpeedUp", "L1SpeedLow", "L1SpeedNormal", "ZooActive",
        "pikpersnL3", "SpeedL3", "GOat", "L5SpeedLow", "L5SpeedLow1", "AL5SpeedUp", "slowL5", "L5Speedup",
        "RukoBhai", "ShakaLaka", "Attentionzoo", "LBarrier1", "RBarrier1", "HalicopterS", "LBarrier2", "RBarrier2",
        "CrowA", "pikpersnL2", "DriverBhai", "HirnwlkL", "Terminal", "ParkAsset", "Samosa", "RukoBhaii",
        "TigerPlay", "CutS", "CutSL5"};
    // A multiset keeps duplicates. With two GOat rows the set comparison below would still pass,
    // but the size would be one too large.
    std::multiset<std::string> tags;
    for (const EntryRow& row : entryRows()) tags.insert(std::string(row.tag));
    EXPECT_EQ(std::set<std::string>(tags.begin(), tags.end()), design);
    EXPECT_EQ(tags.size(), design.size());
    for (const std::string& tag : design) EXPECT_EQ(findEntryRow(tag)->tag, tag);
    // Lookup is case-sensitive too, and a miss gives a null pointer.
    EXPECT_EQ(findEntryRow("goat"), nullptr);
}

}  // namespace
}  // namespace vanride::test
