#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Component.h"
#include "platform/Describe.h"
#include "platform/Math.h"

namespace vanride {

// A designer's pose of an animated object: where it stands among its
// siblings (local position and rotation) while the bool parameter `when`
// holds, a door open, say.
struct AnimatorPose {
    static constexpr const char* recordName = "AnimatorPose";
    std::string when;
    Vec3 position;
    Vec3 rotation;  // Euler angles in degrees (x, y, z), as in scene files

    static void describe(Describe<AnimatorPose>& d) {
        VANRIDE_FIELD(d, when);
        VANRIDE_FIELD(d, position);
        VANRIDE_FIELD(d, rotation);
    }
};

// A designer's back-and-forth of an animated object, a wiper: from the
// trigger `from` until the trigger `until` it swings from where the scene put
// it to the local rotation `rotation` and back, once every `period` seconds;
// stopped, it finishes its swing and rests.
struct AnimatorSwing {
    static constexpr const char* recordName = "AnimatorSwing";
    std::string from;
    std::string until;
    Vec3 rotation;  // Euler angles in degrees (x, y, z), as in scene files
    double period = 1.2;

    static void describe(Describe<AnimatorSwing>& d) {
        VANRIDE_FIELD(d, from);
        VANRIDE_FIELD(d, until);
        VANRIDE_FIELD(d, rotation);
        VANRIDE_FIELD(d, period);
    }
};

// Animation state machine: bool parameters and triggers. The designer's
// states live in the content. Its `poses` move its object, in the window
// and headless alike: while a pose's bool is true the object eases into that
// pose over `poseSeconds`, and back to where the scene put it once the bool
// is false; its `swings` swing it between triggers (the engine's movers
// place it after the late update).
class Animator : public Component {
public:
    std::vector<AnimatorPose> poses;
    double poseSeconds = 0.6;
    std::vector<AnimatorSwing> swings;

    void setBool(std::string_view name, bool value) { bools_[std::string(name)] = value; }
    bool getBool(std::string_view name) const {
        auto it = bools_.find(std::string(name));
        return it != bools_.end() && it->second;
    }
    void setTrigger(std::string_view name) { ++triggers_[std::string(name)]; }
    int triggerCount(std::string_view name) const {
        auto it = triggers_.find(std::string(name));
        return it == triggers_.end() ? 0 : it->second;
    }

    // How far the object is into pose `i`: 0 at rest, 1 there.
    float poseWeight(std::size_t i) const { return i < weights_.size() ? weights_[i] : 0.0f; }
    // Whether swing `i` is swinging (or finishing its last swing).
    bool swinging(std::size_t i) const { return i < swingStates_.size() && swingStates_[i].moving; }

private:
    friend class MoverStep;
    std::map<std::string, bool, std::less<>> bools_;
    std::map<std::string, int, std::less<>> triggers_;
    std::vector<float> weights_;
    struct SwingState {
        int fromSeen = 0, untilSeen = 0;  // trigger counts already acted on
        bool on = false;                  // between `from` and `until`
        bool moving = false;
        double phase = 0;  // seconds into the current swing
    };
    std::vector<SwingState> swingStates_;
    bool rested_ = false;  // the rest pose below is known
    Vec3 restPosition_;
    Quat restRotation_;
};

}  // namespace vanride
