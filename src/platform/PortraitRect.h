#pragma once

#include "platform/Component.h"
#include "platform/Math.h"

namespace vanride {

// Where a widget sits on a portrait screen (taller than wide), next to its
// UiRect, which places it on a landscape one. The fields mean what the
// UiRect's do, on the portrait canvas (720 units wide). A widget without
// one keeps its UiRect's place in both orientations.
class PortraitRect : public Component {
public:
    Vec3 anchor{0.5f, 0.5f, 0};
    Vec3 pivot{0.5f, 0.5f, 0};
    Vec3 offset{};
    Vec3 size{};
};

}  // namespace vanride
