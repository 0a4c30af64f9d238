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
        d.field("time", &CutsceneKey::time);
        d.field("position", &CutsceneKey::position);
        d.field("rotation", &CutsceneKey::rotation);
    }
};

// An object the cutscene moves (its camera, a figure, an animal) and the
// poses it passes through, in time order.
struct CutsceneTrack {
    static constexpr const char* recordName = "CutsceneTrack";
    SceneObject* target = nullptr;
    std::vector<CutsceneKey> keys;

    static void describe(Describe<CutsceneTrack>& d) {
        d.field("target", &CutsceneTrack::target);
        d.field("keys", &CutsceneTrack::keys);
    }
};

// A cutscene timeline: it plays while its object is active.
class Cutscene : public Component {
public:
    std::string timeline;
    double duration = 0;
    std::vector<CutsceneTrack> tracks;
};

}  // namespace vanride
