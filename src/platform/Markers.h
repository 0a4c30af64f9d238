#pragma once

#include <string_view>

#include "platform/Material.h"
#include "platform/Math.h"

namespace vanride {

// Where markers are drawn: the window's debug overlay, or a recorder in a
// test. Markers are layout aids for whoever builds the scenes; the game
// itself never shows them.
class MarkerCanvas {
public:
    virtual ~MarkerCanvas() = default;
    virtual void sphere(Vec3 centre, float radius, Color color) = 0;
    // A named icon at `position`, drawn at a size that follows the view
    // distance.
    virtual void icon(Vec3 position, std::string_view name) = 0;
};

// A component that has markers to draw. The overlay asks every enabled one
// on an active object, once per drawn frame, while markers are shown.
class MarkerSource {
public:
    virtual ~MarkerSource() = default;
    virtual void drawMarkers(MarkerCanvas& canvas) const = 0;
};

// Whether the overlay draws markers. Off unless a developer turns it on.
class MarkerOverlay {
public:
    static bool shown();
    static void setShown(bool on);
};

}  // namespace vanride
