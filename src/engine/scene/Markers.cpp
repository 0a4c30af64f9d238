/*
 * Walks the scene from its roots down, letting enabled marker sources draw, and holds one
 * program-wide shown switch that the walk itself does not check.
 */
#include "engine/scene/Markers.h"

#include "engine/scene/Scene.h"

namespace vanride {

namespace {
bool markersShown = false;

void drawObject(const SceneObject& object, MarkerCanvas& canvas) {
    // Returning here skips the whole subtree, so children of an inactive object draw nothing.
    if (!object.activeInHierarchy()) return;
    for (const auto& component : object.components()) {
        if (!component->enabled()) continue;
        if (auto* source = dynamic_cast<const MarkerSource*>(component.get())) source->drawMarkers(canvas);
    }
    for (std::size_t i = 0; i < object.childCount(); ++i) drawObject(*object.child(i), canvas);
}
}  // namespace

bool MarkerOverlay::shown() { return markersShown; }
void MarkerOverlay::setShown(bool on) { markersShown = on; }

void drawMarkers(const Scene& scene, MarkerCanvas& canvas) {
    for (auto* root : scene.roots()) drawObject(*root, canvas);
}

}  // namespace vanride
