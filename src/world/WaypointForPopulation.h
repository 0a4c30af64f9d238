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
        d.field("color", &WaypointForPopulation::color);
        d.field("radius", &WaypointForPopulation::radius);
        d.field("iconName", &WaypointForPopulation::iconName);
        d.field("delay", &WaypointForPopulation::delay);
        d.field("angle", &WaypointForPopulation::angle);
        d.field("callFunction", &WaypointForPopulation::callFunction);
        d.field("callExitFunction", &WaypointForPopulation::callExitFunction);
        d.field("newMoverSpeed", &WaypointForPopulation::newMoverSpeed);
    }

    void drawMarkers(MarkerCanvas& canvas) const override;
};

}  // namespace vanride
