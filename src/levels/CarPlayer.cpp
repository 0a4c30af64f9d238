/*
 * Turns the van's entry into tagged trigger volumes into game effects. A fixed table maps each tag
 * to a list of actions; onTriggerEnter finds the row, tests its once-only flag if it has one, and
 * runs the actions in order on the objects and cues that this van's fields name. Longer events are
 * sequences started from a row, while the van rigs, cameras and indicator sound are reached
 * through GameManager::Instance. The same table drives part of the content checks, so a stop row
 * is checked once it names its marker. An unset object or cue, or an absent manager, skips that
 * step of the dispatch.
 */
#include "levels/CarPlayer.h"

#include <algorithm>
#include <iterator>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "gameplay/GameManager.h"
#include "levels/EntryTable.h"
#include "platform/Animator.h"
#include "platform/AudioListener.h"
#include "platform/ClipAnimation.h"
#include "platform/Log.h"
#include "platform/RigidBody.h"
#include "platform/RouteMover.h"
#include "platform/VehicleController.h"

namespace vanride {

// The once-only flags of the entry table, such as RukoBhaii and HalicopterS, are described here
// beside the objects and sounds. A flag that is already true when play starts keeps the rows that
// name it from running at all.
void CarPlayer::describe(Describe<CarPlayer>& d) {
    VANRIDE_FIELD(d, Level5DropPassengers);
    VANRIDE_FIELD(d, Level5P2Passengers);
    VANRIDE_FIELD(d, Level5Passengers);
    VANRIDE_FIELD(d, Level4P2Passengers);
    VANRIDE_FIELD(d, Level4Passengers);
    VANRIDE_FIELD(d, Level3Passengers);
    VANRIDE_FIELD(d, Level2DPassengers);
    VANRIDE_FIELD(d, Level2P3PassengersD1);
    VANRIDE_FIELD(d, Level2P2Passengers);
    VANRIDE_FIELD(d, Level2Passengers);
    VANRIDE_FIELD(d, Level1Passengers);
    VANRIDE_FIELD(d, Level1P2Passengers);
    VANRIDE_FIELD(d, Level1P3Passengers);
    VANRIDE_FIELD(d, PublickDataL4);
    VANRIDE_FIELD(d, StandingPL4);
    VANRIDE_FIELD(d, AnimalsL31);
    VANRIDE_FIELD(d, CHeetahL4);
    VANRIDE_FIELD(d, PublicEnd);
    VANRIDE_FIELD(d, AnimalsL21);
    VANRIDE_FIELD(d, StandingPL2);
    VANRIDE_FIELD(d, LoadingPanel);
    VANRIDE_FIELD(d, PassengerL5P2);
    VANRIDE_FIELD(d, LastPassengerL5);
    VANRIDE_FIELD(d, AnimalsL5);
    VANRIDE_FIELD(d, StandingPL5);
    VANRIDE_FIELD(d, cheetahL5);
    VANRIDE_FIELD(d, TimelineL5P2);
    VANRIDE_FIELD(d, SittingPesengerL5);
    VANRIDE_FIELD(d, DropPesengerL5);
    VANRIDE_FIELD(d, ParkingpointL5P3);
    VANRIDE_FIELD(d, ParkingpointL5P2);
    VANRIDE_FIELD(d, CheckPointsL5);
    VANRIDE_FIELD(d, ParkingpointL5);
    VANRIDE_FIELD(d, DropPesengerL4);
    VANRIDE_FIELD(d, SittingPesengerL4);
    VANRIDE_FIELD(d, ParkingpointL4P2);
    VANRIDE_FIELD(d, TimelineL4P2);
    VANRIDE_FIELD(d, Gorilla2);
    VANRIDE_FIELD(d, CheckPointsL4);
    VANRIDE_FIELD(d, ParkingpointL4);
    VANRIDE_FIELD(d, BusBike);
    VANRIDE_FIELD(d, BikeUpD);
    VANRIDE_FIELD(d, ParkingpointL3P2);
    VANRIDE_FIELD(d, SittingPesengerL3);
    VANRIDE_FIELD(d, ParkStandingPL3);
    VANRIDE_FIELD(d, CheckPointsL3);
    VANRIDE_FIELD(d, TimelineL3P3);
    VANRIDE_FIELD(d, PStandPasenger);
    VANRIDE_FIELD(d, TimelineL3P2);
    VANRIDE_FIELD(d, ParkingpointL3);
    VANRIDE_FIELD(d, HelicopterObG);
    VANRIDE_FIELD(d, PStand);
    VANRIDE_FIELD(d, HirnL2);
    VANRIDE_FIELD(d, WolfL2);
    VANRIDE_FIELD(d, DropPassengerL2);
    VANRIDE_FIELD(d, SittingPesengerL2);
    VANRIDE_FIELD(d, Sitp1);
    VANRIDE_FIELD(d, DropPesengerL2P1);
    VANRIDE_FIELD(d, DropP1L2);
    VANRIDE_FIELD(d, ParkingpointL2P2);
    VANRIDE_FIELD(d, PickP2L2);
    VANRIDE_FIELD(d, CowWalk);
    VANRIDE_FIELD(d, Gorilla1);
    VANRIDE_FIELD(d, CheckPointsL2);
    VANRIDE_FIELD(d, ParkingpointL2);
    VANRIDE_FIELD(d, RBarrier2);
    VANRIDE_FIELD(d, LBarrier2);
    VANRIDE_FIELD(d, RBarrier);
    VANRIDE_FIELD(d, LBarrier);
    VANRIDE_FIELD(d, StandingP2);
    VANRIDE_FIELD(d, CompletePanel);
    VANRIDE_FIELD(d, StandingPL1);
    VANRIDE_FIELD(d, SittingPesenger);
    VANRIDE_FIELD(d, DropPesenger);
    VANRIDE_FIELD(d, BackdorTimeL);
    VANRIDE_FIELD(d, ZooData);
    VANRIDE_FIELD(d, CheckPointsL1);
    VANRIDE_FIELD(d, TimelineL1P2);
    VANRIDE_FIELD(d, PickP2L1);
    VANRIDE_FIELD(d, ParkingpointL1P2);
    VANRIDE_FIELD(d, Controls);
    VANRIDE_FIELD(d, ParkingpointL1P1);
    VANRIDE_FIELD(d, BlackPanel);
    VANRIDE_FIELD(d, LevelFailPanel);
    VANRIDE_FIELD(d, Lev1PlayerPos);
    VANRIDE_FIELD(d, MainMenuMusic);
    VANRIDE_FIELD(d, GPMSound);
    VANRIDE_FIELD(d, PoliceSciron);
    VANRIDE_FIELD(d, BurgarRate);
    VANRIDE_FIELD(d, SamosaSound);
    VANRIDE_FIELD(d, BhaiYheStoph);
    VANRIDE_FIELD(d, HelicopterSound);
    VANRIDE_FIELD(d, Terminal);
    VANRIDE_FIELD(d, DriverBhais);
    VANRIDE_FIELD(d, JaldiAio);
    VANRIDE_FIELD(d, pikpersnL2S);
    VANRIDE_FIELD(d, CowSound);
    VANRIDE_FIELD(d, BanderSound);
    VANRIDE_FIELD(d, TigerSound);
    VANRIDE_FIELD(d, AttentionZooSound);
    VANRIDE_FIELD(d, FemailB);
    VANRIDE_FIELD(d, ShakaLakaSound);
    VANRIDE_FIELD(d, PressureSound);
    VANRIDE_FIELD(d, PeopleTalking);
    VANRIDE_FIELD(d, LoBhai);
    VANRIDE_FIELD(d, BirdsSound);
    VANRIDE_FIELD(d, RukoBhai);
    VANRIDE_FIELD(d, WolfSound);
    VANRIDE_FIELD(d, GoatSound);
    VANRIDE_FIELD(d, RukoBhaii);
    VANRIDE_FIELD(d, ShakaLakaa);
    VANRIDE_FIELD(d, Attentionzooo);
    VANRIDE_FIELD(d, WolfSoundd);
    VANRIDE_FIELD(d, TigerSoundd);
    VANRIDE_FIELD(d, BanderSoundd);
    VANRIDE_FIELD(d, HalicopterS);
    VANRIDE_FIELD(d, pikpersnL);
    VANRIDE_FIELD(d, DriverBhai);
    VANRIDE_FIELD(d, HirnwlkL);
    VANRIDE_FIELD(d, Terminall);
    VANRIDE_FIELD(d, MissionScore);
    // The lambda captures nothing and receives the instance as an argument, so the check always
    // reads the fields of the van it is given.
    d.check([](const CarPlayer& c, ContentReport& r) { c.checkContent(r); });
}

// ---------------------------------------------------------------------------
// The entry table

namespace {

using A = EntryAction;
using K = EntryAction::Kind;
using G = EntryRow::Group;
using C = CarPlayer;
using M = GameManager;

// These helpers fill an action by position: kind, object, cue, value, van, sequence. A helper that
// needs a later slot must pad the earlier ones, so a change in the order of EntryAction's members
// has to be repeated in each of them. They store pointers to members, not objects, which lets one
// table serve any CarPlayer; the real object is looked up when the row runs.
A show(SceneObject* C::*o) { return {K::Show, o}; }
A hide(SceneObject* C::*o) { return {K::Hide, o}; }
A play(AudioSource* C::*cue) { return {K::Play, nullptr, cue}; }
A stop(AudioSource* C::*cue) { return {K::Stop, nullptr, cue}; }
A torque(float v) { return {K::Torque, nullptr, nullptr, v}; }
A topSpeed(float v) { return {K::TopSpeed, nullptr, nullptr, v}; }
// The van is named through a GameManager member because the rigs belong to the manager, not to
// this class.
A drag(SceneObject* M::*van, float v) { return {K::VanDrag, nullptr, nullptr, v, van}; }
A enableAnimator(SceneObject* C::*o) { return {K::EnableAnimator, o}; }
A enableClip(SceneObject* C::*o) { return {K::EnableClip, o}; }
A enableRoute(SceneObject* C::*o) { return {K::EnableRoute, o}; }
// Keeps the member function itself, not a running sequence, so each entry that reaches this action
// makes a new one.
A start(TimedSequence (C::*s)()) { return {K::Start, nullptr, nullptr, 0, nullptr, s}; }
// For kinds that need no operand; the remaining slots keep their defaults.
A just(K kind) { return {kind}; }

constexpr float kHeld = 4;  // drag that holds the van at a stop or a cutscene

// A row gives the tag, the group, the once-only flag, the actions and, for stops, the marker with
// its field name for reports. Rows that name the same flag shut each other out: entering LBarrier1
// sets TigerSoundd, so RBarrier1 then does nothing, and the reverse. A row with a null flag runs
// at every entry. Stops have no flag and rely on their hidden marker instead, so the hide action
// must stay in a stop's list. Tags are matched exactly: RukoBhai and RukoBhaii are separate rows
// with separate flags.
std::vector<EntryRow> buildRows() {
    return {
        // System tags.
        {"TunnelCube", G::System, nullptr, {just(K::EnterTunnel)}},
        {"Checkpoint", G::System, nullptr, {just(K::Checkpoint)}},
        {"WaterTag", G::System, nullptr, {just(K::EngineOff), start(&C::LevFail)}},

        // Stops: hold the van, hide the marker and the controls, run the stop.
        {"PickPersonL1", G::Stop, nullptr,
         {drag(&M::Player1, kHeld), hide(&C::ParkingpointL1P1), hide(&C::Controls), start(&C::PickL1)},
         &C::ParkingpointL1P1, "ParkingpointL1P1"},
        {"PickP2L1", G::Stop, nullptr,
         {drag(&M::Player1, kHeld), hide(&C::PickP2L1), hide(&C::Controls), start(&C::Pick2L1)}, &C::PickP2L1, "PickP2L1"},
        {"DropPersonL1", G::Stop, nullptr,
         {drag(&M::Player1, kHeld), hide(&C::ParkingpointL1P2), hide(&C::Controls), hide(&C::CheckPointsL1),
          start(&C::DropL1)},
         &C::ParkingpointL1P2, "ParkingpointL1P2"},
        {"PickPersonL2", G::Stop, nullptr,
         {drag(&M::Player2, kHeld), hide(&C::ParkingpointL2), hide(&C::Controls), start(&C::PickL2)},
         &C::ParkingpointL2, "ParkingpointL2"},
        {"PickP2L2", G::Stop, nullptr,
         {drag(&M::Player2, kHeld), hide(&C::PickP2L2), hide(&C::Controls), start(&C::Pick2L2)}, &C::PickP2L2, "PickP2L2"},
        {"DropPersonL2", G::Stop, nullptr,
         {drag(&M::Player2, kHeld), hide(&C::DropP1L2), hide(&C::Controls), start(&C::DropL2P1)}, &C::DropP1L2, "DropP1L2"},
        {"DropPersonL2S", G::Stop, nullptr,
         {drag(&M::Player2, kHeld), hide(&C::ParkingpointL2P2), hide(&C::Controls), hide(&C::CheckPointsL2),
          start(&C::DropL2)},
         &C::ParkingpointL2P2, "ParkingpointL2P2"},
        {"PickPersonL3", G::Stop, nullptr,
         {drag(&M::Player3, kHeld), hide(&C::ParkingpointL3), hide(&C::Controls), start(&C::PickL3)},
         &C::ParkingpointL3, "ParkingpointL3"},
        {"DropPersonL3", G::Stop, nullptr,
         {drag(&M::Player3, kHeld), hide(&C::Controls), hide(&C::ParkingpointL3P2), hide(&C::CheckPointsL3),
          just(K::EngineOff), just(K::StopIndicator), stop(&C::GPMSound), just(K::Level3End)},
         &C::ParkingpointL3P2, "ParkingpointL3P2"},
        {"PickPersonL4", G::Stop, nullptr,
         {drag(&M::Player4, kHeld), hide(&C::ParkingpointL4), hide(&C::Controls), start(&C::PickL4)},
         &C::ParkingpointL4, "ParkingpointL4"},
        {"DropPersonL4", G::Stop, nullptr,
         {drag(&M::Player4, kHeld), hide(&C::Controls), hide(&C::ParkingpointL4P2), hide(&C::CheckPointsL4),
          start(&C::DropL4)},
         &C::ParkingpointL4P2, "ParkingpointL4P2"},
        {"PickPersonL5", G::Stop, nullptr,
         {drag(&M::Player2, kHeld), hide(&C::ParkingpointL5), hide(&C::Controls), start(&C::PickL5)},
         &C::ParkingpointL5, "ParkingpointL5"},
        {"PickP2L5", G::Stop, nullptr,
         {drag(&M::Player2, kHeld), hide(&C::ParkingpointL5P2), hide(&C::Controls), start(&C::Pick2L5)},
         &C::ParkingpointL5P2, "ParkingpointL5P2"},
        {"DropPersonL5", G::Stop, nullptr,
         {drag(&M::Player2, kHeld), hide(&C::Controls), hide(&C::ParkingpointL5P3), hide(&C::CheckPointsL5),
          start(&C::DropL5)},
         &C::ParkingpointL5P3, "ParkingpointL5P3"},

        // Speed zones.
        {"L1SpeedUp", G::SpeedZone, nullptr,
         {torque(380), topSpeed(105), play(&C::BirdsSound), hide(&C::StandingPL1), show(&C::StandingP2)}},
        {"L1SpeedLow", G::SpeedZone, &C::WolfSoundd,
         {torque(370), topSpeed(90), play(&C::WolfSound), start(&C::WolfS)}},
        {"L1SpeedNormal", G::SpeedZone, nullptr,
         {torque(370), topSpeed(90), play(&C::GoatSound), play(&C::BirdsSound)}},
        {"ZooActive", G::SpeedZone, nullptr,
         {show(&C::ZooData), torque(180), topSpeed(80), play(&C::BirdsSound), show(&C::ParkingpointL1P2)}},
        {"pikpersnL3", G::SpeedZone, &C::pikpersnL,
         {play(&C::BirdsSound), play(&C::pikpersnL2S), torque(250), topSpeed(80)}},
        {"SpeedL3", G::SpeedZone, &C::HalicopterS, {play(&C::BirdsSound), torque(350), topSpeed(80)}},
        {"GOat", G::SpeedZone, &C::pikpersnL, {torque(220), play(&C::BirdsSound), play(&C::GoatSound)}},
        {"L5SpeedLow", G::SpeedZone, nullptr,
         {torque(140), topSpeed(70), play(&C::BirdsSound), hide(&C::StandingPL5), show(&C::PassengerL5P2)}},
        {"L5SpeedLow1", G::SpeedZone, nullptr, {torque(140), topSpeed(50), play(&C::BirdsSound)}},
        {"AL5SpeedUp", G::SpeedZone, nullptr, {torque(350), topSpeed(100)}},
        {"slowL5", G::SpeedZone, nullptr, {torque(100), topSpeed(50), show(&C::LastPassengerL5)}},
        {"L5Speedup", G::SpeedZone, &C::DriverBhai,
         {torque(340), topSpeed(100), play(&C::BirdsSound), play(&C::WolfSound), start(&C::Samonsl5)}},

        // One-shot voices, animals and scenery.
        {"RukoBhai", G::OneShot, &C::RukoBhaii, {play(&C::BirdsSound), play(&C::RukoBhai)}},
        {"ShakaLaka", G::OneShot, &C::ShakaLakaa, {play(&C::ShakaLakaSound), start(&C::shaka)}},
        {"Attentionzoo", G::OneShot, &C::Attentionzooo, {play(&C::AttentionZooSound)}},
        {"LBarrier1", G::OneShot, &C::TigerSoundd,
         {enableAnimator(&C::LBarrier), play(&C::BirdsSound), play(&C::TigerSound), hide(&C::StandingPL2)}},
        {"RBarrier1", G::OneShot, &C::TigerSoundd,
         {enableAnimator(&C::RBarrier), play(&C::BirdsSound), play(&C::TigerSound), hide(&C::StandingPL2)}},
        {"HalicopterS", G::OneShot, &C::HalicopterS,
         {show(&C::HelicopterObG), play(&C::BirdsSound), show(&C::AnimalsL21), play(&C::HelicopterSound)}},
        {"LBarrier2", G::OneShot, &C::BanderSoundd,
         {enableAnimator(&C::LBarrier2), enableClip(&C::Gorilla1), enableRoute(&C::Gorilla1), enableClip(&C::Gorilla2),
          enableRoute(&C::Gorilla2), play(&C::BirdsSound), play(&C::BanderSound), hide(&C::PublickDataL4)}},
        {"RBarrier2", G::OneShot, &C::BanderSoundd,
         {enableAnimator(&C::RBarrier2), enableClip(&C::Gorilla1), enableRoute(&C::Gorilla1), enableClip(&C::Gorilla2),
          enableRoute(&C::Gorilla2), play(&C::BirdsSound), play(&C::BanderSound), hide(&C::PublickDataL4)}},
        {"CrowA", G::OneShot, &C::RukoBhaii,
         {enableAnimator(&C::CowWalk), enableRoute(&C::CowWalk), play(&C::BirdsSound), play(&C::CowSound)}},
        {"pikpersnL2", G::OneShot, &C::pikpersnL,
         {enableAnimator(&C::WolfL2), play(&C::BirdsSound), play(&C::pikpersnL2S)}},
        {"DriverBhai", G::OneShot, &C::DriverBhai, {play(&C::DriverBhais)}},
        {"HirnwlkL", G::OneShot, &C::HirnwlkL, {play(&C::BirdsSound), show(&C::HirnL2)}},
        {"Terminal", G::OneShot, &C::Terminall, {play(&C::BirdsSound), play(&C::Terminal), show(&C::PublicEnd)}},
        {"ParkAsset", G::OneShot, &C::DriverBhai,
         {play(&C::BirdsSound), play(&C::BhaiYheStoph), show(&C::ParkStandingPL3)}},
        {"Samosa", G::OneShot, &C::DriverBhai,
         {play(&C::BirdsSound), play(&C::SamosaSound), hide(&C::StandingPL4), show(&C::AnimalsL31),
          start(&C::Samons)}},
        {"RukoBhaii", G::OneShot, &C::HalicopterS, {play(&C::BirdsSound), play(&C::RukoBhai)}},
        {"TigerPlay", G::OneShot, &C::HirnwlkL,
         {enableClip(&C::cheetahL5), enableRoute(&C::cheetahL5), play(&C::TigerSound), play(&C::BirdsSound)}},

        // Driving cutscenes: the van is held until the cutscene gives it back.
        {"CutS", G::Cutscene, &C::RukoBhaii, {hide(&C::Controls), drag(&M::Player4, kHeld), start(&C::CutSene)}},
        {"CutSL5", G::Cutscene, &C::RukoBhaii,
         {hide(&C::Controls), play(&C::CowSound), drag(&M::Player2, kHeld), start(&C::CutSenel5)}},
    };
}

// Enables the component of type T on the object. An unset object or one without that component is
// passed over without a warning, so a row can name enableClip and enableRoute for the same animal
// even if it carries just one of the two.
template <class T>
void enable(SceneObject* o) {
    if (!o) return;
    if (auto* c = o->get<T>()) c->setEnabled(true);
}

}  // namespace

// The table is built on the first call and then never changes. Its rows therefore keep their
// addresses, which findEntryRow depends on when it hands out pointers to them.
const std::vector<EntryRow>& entryRows() {
    static const std::vector<EntryRow> rows = buildRows();
    return rows;
}

// Returns the row for a tag, or null when the table has none, which is how volumes meant for other
// code are ignored. The index is built once, on the first call, and its keys and pointers refer to
// the static rows instead of copying them.
const EntryRow* findEntryRow(std::string_view tag) {
    static const auto byTag = [] {
        std::unordered_map<std::string_view, const EntryRow*> m;
        // emplace keeps an existing key, so if two rows had the same tag the first in the table
        // would win and the later one would never be found.
        for (const EntryRow& row : entryRows()) m.emplace(row.tag, &row);
        return m;
    }();
    auto it = byTag.find(tag);
    return it == byTag.end() ? nullptr : it->second;
}

// ---------------------------------------------------------------------------
// Content checks

namespace {

// Visits the root first and then its children, depth first and in child order. The visitor is
// passed down as an lvalue, so one and the same object sees the whole walk and can gather results.
// Null children are skipped.
template <class F>
void eachInSubtree(const SceneObject& root, F&& visit) {
    visit(root);
    for (std::size_t i = 0; i < root.childCount(); ++i)
        if (const SceneObject* c = root.child(i)) eachInSubtree(*c, visit);
}

// Climbs the parent links to the root of the object's part of the scene; an object without a
// parent is its own top.
const SceneObject& topOf(const SceneObject& o) {
    const SceneObject* top = &o;
    while (top->parent()) top = top->parent();
    return *top;
}

}  // namespace

// Reports content that would make entries misbehave during play: too few placement points,
// checkpoints without both signs, and stop volumes that outlive their marker. It only reads the
// scene and sends what it finds to the report, while placeVan and checkpoint still guard
// themselves at run time.
void CarPlayer::checkContent(ContentReport& r) const {
    r.atLeast("Lev1PlayerPos", Lev1PlayerPos.size(), kPlacementPoints);

    // A checkpoint hides its first child and shows its second.
    const std::pair<const char*, SceneObject*> groups[] = {{"CheckPointsL1", CheckPointsL1},
                                                           {"CheckPointsL2", CheckPointsL2},
                                                           {"CheckPointsL3", CheckPointsL3},
                                                           {"CheckPointsL4", CheckPointsL4},
                                                           {"CheckPointsL5", CheckPointsL5}};
    for (const auto& [field, group] : groups) {
        // A van need not have the checkpoint groups of every level, so an unset one is no fault
        // here.
        if (!group) continue;
        // The init capture copies the field name into an ordinary variable, because before C++20 a
        // lambda could not capture a structured binding directly.
        eachInSubtree(*group, [&, field = field](const SceneObject& o) {
            if (o.compareTag("Checkpoint") && o.childCount() < 2)
                r.fault(field, "checkpoint \"" + o.path() + "\" has " + std::to_string(o.childCount()) +
                                   (o.childCount() == 1 ? " child" : " children") + ", needs 2");
        });
    }

    // A stop's volume must vanish with the marker its entry hides, or the
    // stop could run again (and a final one pay again). Every volume with a
    // stop's tag in the marker's part of the scene must be the marker or
    // lie under it.
    // Each part is walked once for every stop's tag: a level holds thousands
    // of objects and a score of stops.
    std::unordered_set<std::string_view> stopTags;
    // The set holds views of the table's own tags, which stay valid because the rows are static.
    // Rows of other groups are left out, as their volumes have no marker to lie under.
    for (const EntryRow& row : entryRows())
        if (row.group == EntryRow::Group::Stop && row.marker) stopTags.insert(row.tag);
    using Tagged = std::unordered_map<std::string_view, std::vector<const SceneObject*>>;  // in the walk's order
    // One entry for each top object reached so far, with the stop volumes found below it sorted by
    // tag. If ParkingpointL1P1 and PickP2L1 share a top, the PickPersonL1 row does the walk and
    // the PickP2L1 row reuses its result.
    std::vector<std::pair<const SceneObject*, Tagged>> parts;
    for (const EntryRow& row : entryRows()) {
        if (row.group != EntryRow::Group::Stop || !row.marker) continue;
        const SceneObject* marker = this->*row.marker;
        // Without a marker there is no part of the scene to search, so the stop is passed over.
        if (!marker) continue;
        const SceneObject& top = topOf(*marker);
        // Parts are told apart by the address of their top object, not by name.
        auto part = std::find_if(parts.begin(), parts.end(), [&](const auto& p) { return p.first == &top; });
        if (part == parts.end()) {
            // The reference into the vector stays valid during the walk because nothing is added
            // to parts until the walk is over.
            Tagged& tagged = parts.emplace_back(&top, Tagged{}).second;
            // Collects volumes for every stop tag at once, not just for the current row, so that
            // later rows with the same top need no walk of their own.
            eachInSubtree(top, [&](const SceneObject& o) {
                if (stopTags.contains(o.tag())) tagged[o.tag()].push_back(&o);
            });
            // emplace_back may have moved the storage and made the old iterator invalid, so the
            // new last entry is fetched again.
            part = std::prev(parts.end());
        }
        // A tag that does not occur in this part gives no report. Otherwise each volume found is
        // tested by itself: one tagged DropPersonL1 must be ParkingpointL1P2 or sit below it.
        if (auto found = part->second.find(row.tag); found != part->second.end())
            for (const SceneObject* o : found->second) r.under(row.markerField, *o, marker);
    }
}

// ---------------------------------------------------------------------------
// Dispatch

void CarPlayer::onStart() { AudioListener::setVolume(1); }

// Runs the table row for the volume the van has entered. All its actions are carried out within
// this call; only the sequences they start go on later.
void CarPlayer::onTriggerEnter(SceneObject& volume) {
    const EntryRow* row = findEntryRow(volume.tag());
    if (!row) return;
    if (row->flag) {
        // The flag belongs to this van and not to the volume, so several volumes with one tag, or
        // rows that share the flag, count as a single event.
        if (this->*row->flag) return;
        // Set before the actions run, so another entry sees the event as used even while a
        // sequence it started is still going.
        this->*row->flag = true;
    }
    // The order in the row is the order of effect. DropPersonL3, for example, holds the van, hides
    // the controls, stops the engine and the sounds, and only then ends the level.
    for (const EntryAction& a : row->actions) {
        switch (a.kind) {
            case K::Show:
                // The member pointer is resolved against this van, and an unset field leaves the
                // step out without stopping the rest of the row.
                if (SceneObject* o = this->*a.object) o->setActive(true);
                break;
            case K::Hide:
                if (SceneObject* o = this->*a.object) o->setActive(false);
                break;
            case K::Play:
                if (AudioSource* cue = this->*a.cue) cue->play();
                break;
            case K::Stop:
                if (AudioSource* cue = this->*a.cue) cue->stop();
                break;
            case K::Torque: setTorque(a.value); break;
            case K::TopSpeed: setTopSpeed(a.value); break;
            case K::VanDrag: setVanDrag(a.van, a.value); break;
            case K::EnableAnimator: enable<Animator>(this->*a.object); break;
            case K::EnableClip: enable<ClipAnimation>(this->*a.object); break;
            case K::EnableRoute: enable<RouteMover>(this->*a.object); break;
            // Calling the member creates the sequence and startSequence takes it over; the loop
            // goes on without waiting for it to finish.
            case K::Start: startSequence((this->*a.sequence)()); break;
            case K::EnterTunnel: isInTunnel = true; break;
            // The one action that works on the entered volume itself instead of a field named in
            // the row.
            case K::Checkpoint: checkpoint(volume); break;
            case K::EngineOff: engineOff(); break;
            case K::StopIndicator: stopIndicatorSound(); break;
            case K::Level3End:
                if (GameManager* gm = manager()) gm->Level3End();
                break;
        }
    }
}

// Swaps the signs of one checkpoint and then removes it. The Checkpoint row has no once-only flag
// because all checkpoints share that tag: a flag would let the first one work and silence the
// others. The warning key contains the volume's path, so each faulty checkpoint is named once.
void CarPlayer::checkpoint(SceneObject& volume) {
    // A checkpoint is designed with two children: the sign to hide and the one to show.
    if (volume.childCount() < 2)
        warnings_.once("Checkpoint:" + volume.path(), "CarPlayer: checkpoint " + volume.path() + " has " +
                                                          std::to_string(volume.childCount()) +
                                                          " children, needs 2; the missing ones are skipped");
    // The two children are handled separately, so a checkpoint with a single child still hides it
    // and merely has nothing to show.
    if (SceneObject* first = volume.child(0)) first->setActive(false);
    if (SceneObject* second = volume.child(1)) second->setActive(true);
    // Comes last because the removal takes the whole volume; the 1.0 defers it, so the sign just
    // shown is not taken away at once.
    volume.remove(1.0);
}

// ---------------------------------------------------------------------------
// Shared pieces

GameManager* CarPlayer::manager() {
    // Reads Instance afresh on each call, since it changes with the loaded scene. The result can
    // be null, and the callers here test it before use.
    return warnings_.published(GameManager::Instance, "CarPlayer", "GameManager.Instance", "its steps are skipped");
}

// Looks for the controller on the object that carries this component. Torque, top speed and engine
// changes therefore act on this van, whereas drag and placement act on whichever manager rig the
// caller names.
VehicleController* CarPlayer::vehicle() const { return object().get<VehicleController>(); }

// The value stays until something else writes it. L1SpeedUp gives 380 and a later ZooActive lowers
// it to 180; leaving a zone restores nothing.
void CarPlayer::setTorque(float torque) {
    if (auto* v = vehicle()) v->engineTorque = torque;
}

// Set apart from the torque because some zones change just one of them: GOat sets torque 220 and
// leaves the limit of the zone before it.
void CarPlayer::setTopSpeed(float topSpeed) {
    if (auto* v = vehicle()) v->maxSpeed = topSpeed;
}

// Does nothing when the object has no vehicle controller, like the two setters above.
void CarPlayer::engineOff() {
    if (auto* v = vehicle()) v->killEngine();
}

// Writes the drag of the rig's rigid body, looked up through the manager. The old value is not
// saved, so whoever releases the van must know which drag to give it. The rig follows the level
// being played: the L5 stops hold Player2, just as the L2 stops do.
void CarPlayer::setVanDrag(SceneObject* GameManager::*van, float drag) {
    GameManager* gm = manager();
    if (!gm) return;
    if (SceneObject* rig = gm->*van) {
        if (auto* body = rig->get<RigidBody>()) body->drag = drag;
    }
}

// Moves a manager rig to a placement point, taking over both position and rotation so that the van
// also faces the right way. If the point or the rig is unset, or there is no manager, the van
// stays where it is.
void CarPlayer::placeVan(SceneObject* GameManager::*van, std::size_t point) {
    // Points count from 0, so with 3 entries 2 is the last valid one and 3 is refused. This is
    // tested before the manager is asked for, so a short list is reported even when no manager
    // exists. The key holds the number, which gives each bad point its own single warning.
    if (point >= Lev1PlayerPos.size()) {
        warnings_.once("Lev1PlayerPos:" + std::to_string(point),
                       "CarPlayer: placement point " + std::to_string(point) + " is outside Lev1PlayerPos (" +
                     std::to_string(Lev1PlayerPos.size()) + " entries); the van is not placed");
        return;
    }
    SceneObject* at = Lev1PlayerPos[point];
    GameManager* gm = manager();
    if (!at || !gm) return;
    if (SceneObject* rig = gm->*van) {
        rig->setPosition(at->position());
        rig->setRotation(at->rotation());
    }
}

// Runs a GameManager operation that takes no arguments and returns nothing, so that sequences can
// use the manager's controls without repeating the null test.
void CarPlayer::callManager(void (GameManager::*operation)()) {
    if (GameManager* gm = manager()) (gm->*operation)();
}

// Changes nothing if the manager is absent or its follow camera is unset.
void CarPlayer::showFollowCamera(bool on) {
    GameManager* gm = manager();
    if (gm && gm->FollowCamera) gm->FollowCamera->setActive(on);
}

// Hides a single pick-up camera by its index in the manager's list. An index equal to the list's
// size is already outside: 4 entries allow 0 to 3. That case is warned of once for each index,
// while an empty entry inside the list is skipped silently.
void CarPlayer::hidePickCamera(std::size_t entry) {
    GameManager* gm = manager();
    if (!gm) return;
    if (entry >= gm->PickCamera.size()) {
        warnings_.once("PickCamera:" + std::to_string(entry),
                       "CarPlayer: pick-up camera " + std::to_string(entry) + " is outside GameManager.PickCamera (" +
                     std::to_string(gm->PickCamera.size()) + " entries); not hidden");
        return;
    }
    if (SceneObject* camera = gm->PickCamera[entry]) camera->setActive(false);
}

// Stops the manager's audio source and nothing else; which lamps blink is the manager's own state
// and is not changed here.
void CarPlayer::stopIndicatorSound() {
    GameManager* gm = manager();
    if (gm && gm->indicatorSound) gm->indicatorSound->stop();
}

// The sequence is both made by and started on the passenger group, so it runs as the group's and
// not as the van's. The call returns without waiting for the passengers to arrive, and a null
// group is ignored.
void CarPlayer::walk(PassengerManager* group) {
    if (group) group->startSequence(group->MovePassengersOneByOne());
}

}  // namespace vanride
