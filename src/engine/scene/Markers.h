#pragma once

#include "platform/Markers.h"

namespace vanride {

class Scene;

// Asks every enabled MarkerSource on an active object of the scene to draw
// into the canvas, in the order of the scene file. The window's overlay
// calls it when MarkerOverlay::shown().
void drawMarkers(const Scene& scene, MarkerCanvas& canvas);

}  // namespace vanride
