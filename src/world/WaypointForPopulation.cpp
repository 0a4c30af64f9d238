/*
 * Draws the sphere and optional icon at the object's position.
 */
#include "world/WaypointForPopulation.h"

namespace vanride {

void WaypointForPopulation::drawMarkers(MarkerCanvas& canvas) const {
    const Vec3 at = object().position();
    canvas.sphere(at, radius, color);
    // With a radius of 0.25 the icon sits 0.375 above the centre.
    if (!iconName.empty()) canvas.icon(at + Vec3{0, kIconRaise * radius, 0}, iconName);
}

}  // namespace vanride
