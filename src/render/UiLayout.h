#pragma once

#include <vector>

#include "platform/SceneObject.h"

namespace vanride {

class Button;
class Camera;
class Image;
class InputField;
class Slider;
class TextLabel;

// A rectangle in window pixels (x right, y down).
struct Rect {
    float x = 0, y = 0, w = 0, h = 0;
    bool contains(float px, float py) const { return px >= x && py >= y && px < x + w && py < y + h; }
    float centreX() const { return x + w / 2; }
    float centreY() const { return y + h / 2; }
    friend bool operator==(const Rect&, const Rect&) = default;
};

// The canvas that widgets are laid out on, scaled uniformly to fit the
// window. It scales by the window's shorter side, which is 720 units; the
// longer side is at least 1280 units (so a 4:3 screen is scaled to keep it,
// and the shorter side grows instead), and it grows with the window's shape
// so that widgets anchored to an edge stay on that edge. A window taller
// than wide is portrait: its widgets take their PortraitRect's place.
struct Canvas {
    static constexpr float kReferenceWidth = 1280;   // the longer side, at least
    static constexpr float kReferenceHeight = 720;   // the shorter side
    float windowWidth = kReferenceWidth;
    float windowHeight = kReferenceHeight;

    bool portrait() const { return windowHeight > windowWidth; }
    float scale() const;
    float width() const { return windowWidth / scale(); }    // in canvas units
    float height() const { return windowHeight / scale(); }  // in canvas units
};

// One widget object on screen with the widget components it carries.
struct WidgetBox {
    SceneObject* object = nullptr;
    Rect rect;  // window pixels
    Image* image = nullptr;
    TextLabel* label = nullptr;
    Button* button = nullptr;
    Slider* slider = nullptr;
    InputField* input = nullptr;
};

// Every object active in the scene that carries a widget or a UiRect, in
// drawing order: parents before their children, siblings in their order.
// Without a UiRect, a panel fills its parent and buttons, labels, sliders
// and input fields stand in a centred column in their parent.
std::vector<WidgetBox> layoutWidgets(const std::vector<SceneObject*>& roots, const Canvas& canvas);

// What a camera shows on a screen of this shape: its eye, the way it looks
// and its up, and its vertical field of view in degrees. A portrait screen
// takes the camera's portrait view where it has one.
struct CameraView {
    Vec3 eye;
    Vec3 ahead{0, 0, 1};
    Vec3 up{0, 1, 0};
    float fieldOfView = 60;
};
CameraView cameraView(const Camera& camera, const Canvas& canvas);

// The topmost widget under a point that takes the pointer: a button, a
// slider, an input field, or an image that is not see-through (which then
// blocks what lies below it). Null when the point hits nothing.
const WidgetBox* widgetAt(const std::vector<WidgetBox>& boxes, float x, float y);

}  // namespace vanride
