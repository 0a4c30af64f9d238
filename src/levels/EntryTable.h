#pragma once

#include <string_view>
#include <vector>

#include "gameplay/GameManager.h"
#include "levels/CarPlayer.h"

namespace vanride {

// One action of an entry row. The rows below are the whole entry dispatch of
// CarPlayer: the dispatch finds the row of the entered volume's tag and runs
// its actions in order, within the frame.
struct EntryAction {
    enum class Kind {
        Show,            // object shown
        Hide,            // object hidden
        Play,            // cue played from its start
        Stop,            // cue stopped
        Torque,          // this van's engine torque = value
        TopSpeed,        // this van's top speed = value
        VanDrag,         // linear drag of GameManager's van = value
        EnableAnimator,  // the object's animation state machine enabled
        EnableClip,      // the object's clip animation enabled
        EnableRoute,     // the object's RouteMover enabled
        Start,           // a sequence of this CarPlayer started
        EnterTunnel,     // isInTunnel set
        Checkpoint,      // the volume's children toggled, the volume removed 1 s later
        EngineOff,       // this van's engine switched off
        StopIndicator,   // GameManager's indicatorSound stopped
        Level3End,       // GameManager::Level3End called
    };
    Kind kind;
    SceneObject* CarPlayer::*object = nullptr;
    AudioSource* CarPlayer::*cue = nullptr;
    float value = 0;
    SceneObject* GameManager::*van = nullptr;
    TimedSequence (CarPlayer::*sequence)() = nullptr;
};

struct EntryRow {
    enum class Group { System, Stop, SpeedZone, OneShot, Cutscene };
    std::string_view tag;
    Group group;
    bool CarPlayer::*flag;  // null: the row runs on every entry
    std::vector<EntryAction> actions;
    // Stop rows: the marker that the row hides, under which the stop's volume lies.
    SceneObject* CarPlayer::*marker = nullptr;
    std::string_view markerField = {};  // its name, as the scene file spells it
};

// Every tag that CarPlayer reacts to on entry, in the order of the tables.
const std::vector<EntryRow>& entryRows();
// The row of a tag, compared exactly; null for a tag no row names.
const EntryRow* findEntryRow(std::string_view tag);

}  // namespace vanride
