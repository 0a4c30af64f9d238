#pragma once

#include "platform/Component.h"
#include "platform/Math.h"

namespace vanride {

class MeshRenderer;
struct Material;

// A set of traffic lights that runs its cycle on game time: green for
// `greenSeconds`, amber for `amberSeconds`, red for `redSeconds`, then green
// again, starting `offsetSeconds` into the cycle. The engine advances it at
// each fixed step while its object is active and the component enabled, so
// two runs show the same lamps at the same moment.
//
// The lit lamp wears its own material (the one its renderer has in the
// scene file); the other two wear `unlit`, tinted a dark shade of their own
// colour. Cars on a route that keep a gap (RouteMover::gap) stop before
// `stopLine` (a point on the middle of the lane the lights govern) at red,
// and at amber when they can still stop there; the lights govern the cars
// that go along the object's forward (+z) axis.
class TrafficLight : public Component {
public:
    enum class Phase { Green, Amber, Red };

    MeshRenderer* red = nullptr;
    MeshRenderer* amber = nullptr;
    MeshRenderer* green = nullptr;
    const Material* unlit = nullptr;
    float greenSeconds = 12;
    float amberSeconds = 3;
    float redSeconds = 10;
    float offsetSeconds = 0;
    Vec3 stopLine{};

    // How dark an unlit lamp's own colour is shown.
    static constexpr float kUnlitShade = 0.25f;

    // The phase `seconds` of game time after the lights started.
    Phase phaseAt(double seconds) const;
    Phase phase() const { return phaseAt(elapsed_); }
    double elapsed() const { return elapsed_; }
    float cycleSeconds() const;

private:
    friend class MoverStep;
    double elapsed_ = 0;
    bool shown_ = false;  // the lamps show phaseShown_
    Phase phaseShown_ = Phase::Green;
    const Material* lit_[3] = {nullptr, nullptr, nullptr};
    bool litKnown_ = false;
};

}  // namespace vanride
