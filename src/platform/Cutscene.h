#pragma once

#include <string>
#include <vector>

#include "platform/Component.h"
#include "platform/Describe.h"
#include "platform/Math.h"

namespace vanride {

class SceneObject;

// One pose of a cutscene track: where its object stands (world position and
// rotation) `time` seconds after the cutscene was shown.
struct CutsceneKey {
    static constexpr const char* recordName = "CutsceneKey";
    double time = 0;
    Vec3 position;
    Vec3 rotation;  // Euler angles in degrees (x, y, z), as in scene files

    static void describe(Describe<CutsceneKey>& d) {
        VANRIDE_FIELD(d, time);
        VANRIDE_FIELD(d, position);
        VANRIDE_FIELD(d, rotation);
    }
};

// An object the cutscene moves (its camera, a figure, an animal) and the
// poses it passes through, in time order.
struct CutsceneTrack {
    static constexpr const char* recordName = "CutsceneTrack";
    SceneObject* target = nullptr;
    std::vector<CutsceneKey> keys;

    static void describe(Describe<CutsceneTrack>& d) {
        VANRIDE_FIELD(d, target);
        VANRIDE_FIELD(d, keys);
    }
};

// A cutscene timeline: it plays while its object is active. Every frame the
// engine places each track's target at the pose its keys give for the game
// time since the cutscene was shown: between two keys the position moves
// evenly and the rotation turns evenly; before the first key and after the
// last the target holds that key's pose. Shown again, it starts over.
class Cutscene : public Component {
public:
    std::string timeline;
    double duration = 0;  // seconds; 0 when the content does not say
    std::vector<CutsceneTrack> tracks;

    // Seconds of game time it has played since it was last shown (0 while
    // it is hidden, and until its first frame).
    double playedSeconds() const { return played_; }

private:
    friend class MoverStep;
    bool playing_ = false;
    double shownAt_ = 0;
    double played_ = 0;
};

}  // namespace vanride
