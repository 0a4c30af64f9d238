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
        d.field("when", &AnimatorPose::when);
        d.field("position", &AnimatorPose::position);
        d.field("rotation", &AnimatorPose::rotation);
    }
};

// Animation state machine: bool parameters and triggers. The designer's
// states live in the content. Its `poses` move its object, in the window
// and headless alike: while a pose's bool is true the object eases into that
// pose over `poseSeconds`, and back to where the scene put it once the bool
// is false (the engine's movers place it after the late update).
class Animator : public Component {
public:
    std::vector<AnimatorPose> poses;
    double poseSeconds = 0.6;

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

private:
    friend class MoverStep;
    std::map<std::string, bool, std::less<>> bools_;
    std::map<std::string, int, std::less<>> triggers_;
    std::vector<float> weights_;
    bool rested_ = false;  // the rest pose below is known
    Vec3 restPosition_;
    Quat restRotation_;
};

}  // namespace vanride
