#pragma once

#include "platform/Component.h"
#include "platform/Math.h"

namespace vanride {

// Where a widget sits on the screen. Widgets are laid out on a canvas 720
// units across its shorter side (1280 x 720 on a 16:9 landscape screen, 720
// x 1600 on a 9:20 portrait one) that the window scales to fit; a
// PortraitRect beside it takes its place on a portrait screen. A rect is placed
// relative to its parent widget's rect (the whole canvas at the top):
//
//   anchor   the point of the parent rect it hangs from, 0..1 on each axis
//            ((0, 0) top left, (1, 1) bottom right)
//   pivot    the point of this rect placed at the anchor, 0..1 the same way
//   offset   moves it from the anchor, in canvas units (y grows downwards)
//   size     width and height in canvas units; 0 takes the parent's
//            width or height along that axis
//
// Only x and y are used. An object with a widget but no UiRect fills its
// parent's rect, which suits full-screen panels.
class UiRect : public Component {
public:
    Vec3 anchor{0.5f, 0.5f, 0};
    Vec3 pivot{0.5f, 0.5f, 0};
    Vec3 offset{};
    Vec3 size{};
};

}  // namespace vanride
