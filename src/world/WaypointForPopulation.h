#pragma once

#include <string>

#include "platform/Behaviour.h"
#include "platform/Describe.h"
#include "platform/Markers.h"
#include "platform/Material.h"

namespace vanride {

// A waypoint marker for laying out the scene: a sphere, and an icon above
// it when `iconName` is set, drawn only by the debug overlay. In the game
// it does nothing; the last five fields are data the marker carries that
// no behaviour reads.
class WaypointForPopulation : public Behaviour, public MarkerSource {
public:
    Color color;
    float radius = 0.25f;
    std::string iconName;
    float delay = 0;
    float angle = 0;
    std::string callFunction;
    std::string callExitFunction;
    float newMoverSpeed = 0;

    static constexpr float kIconRaise = 1.5f;  // icon height above the centre, in radii

    static void describe(Describe<WaypointForPopulation>& d) {
        VANRIDE_FIELD(d, color);
        VANRIDE_FIELD(d, radius);
        VANRIDE_FIELD(d, iconName);
        VANRIDE_FIELD(d, delay);
        VANRIDE_FIELD(d, angle);
        VANRIDE_FIELD(d, callFunction);
        VANRIDE_FIELD(d, callExitFunction);
        VANRIDE_FIELD(d, newMoverSpeed);
    }

    void drawMarkers(MarkerCanvas& canvas) const override;
};

}  // namespace vanride
