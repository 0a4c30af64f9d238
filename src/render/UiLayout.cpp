#include "render/UiLayout.h"

#include <algorithm>

#include "platform/Button.h"
#include "platform/Image.h"
#include "platform/InputField.h"
#include "platform/Slider.h"
#include "platform/TextLabel.h"
#include "platform/UiRect.h"

namespace vanride {

namespace {

template <class T>
T* enabledOn(const SceneObject& o) {
    T* c = o.get<T>();
    return c && c->enabled() ? c : nullptr;
}

// `parent` and the result are in canvas units.
Rect place(const UiRect* r, const Rect& parent) {
    if (!r) return parent;
    const float w = r->size.x > 0 ? r->size.x : parent.w;
    const float h = r->size.y > 0 ? r->size.y : parent.h;
    const float ax = parent.x + parent.w * r->anchor.x + r->offset.x;
    const float ay = parent.y + parent.h * r->anchor.y + r->offset.y;
    return {ax - w * r->pivot.x, ay - h * r->pivot.y, w, h};
}

// Widgets that the content gives no UiRect: a panel (an image alone, or no
// widget) fills its parent; buttons, labels, sliders and fields stand in a
// centred column of rows, in their order among their siblings, so that a
// screen without a layout is still usable.
constexpr float kRowWidth = 360, kRowHeight = 60, kRowGap = 14;

bool flows(const SceneObject& o) {
    if (o.get<UiRect>()) return false;
    return o.get<Button>() || o.get<TextLabel>() || o.get<Slider>() || o.get<InputField>();
}

void visit(SceneObject& o, const Rect& parent, float scale, std::vector<WidgetBox>& out, const Rect* row = nullptr);

void visitChildren(SceneObject& o, const Rect& mine, float scale, std::vector<WidgetBox>& out) {
    std::size_t rows = 0;
    for (std::size_t i = 0; i < o.childCount(); ++i)
        if (o.child(i)->activeInHierarchy() && flows(*o.child(i))) ++rows;
    const float total = static_cast<float>(rows) * kRowHeight + static_cast<float>(rows > 0 ? rows - 1 : 0) * kRowGap;
    float y = mine.y + (mine.h - total) / 2;
    for (std::size_t i = 0; i < o.childCount(); ++i) {
        SceneObject& c = *o.child(i);
        if (c.activeInHierarchy() && flows(c)) {
            const Rect row{mine.x + (mine.w - kRowWidth) / 2, y, kRowWidth, kRowHeight};
            y += kRowHeight + kRowGap;
            visit(c, mine, scale, out, &row);
        } else {
            visit(c, mine, scale, out);
        }
    }
}

void visit(SceneObject& o, const Rect& parent, float scale, std::vector<WidgetBox>& out, const Rect* row) {
    if (!o.activeInHierarchy()) return;
    WidgetBox box;
    box.object = &o;
    box.image = enabledOn<Image>(o);
    box.label = enabledOn<TextLabel>(o);
    box.button = enabledOn<Button>(o);
    box.slider = enabledOn<Slider>(o);
    box.input = enabledOn<InputField>(o);
    const UiRect* rect = o.get<UiRect>();
    const bool widget = box.image || box.label || box.button || box.slider || box.input || rect;
    Rect mine = row && !rect ? *row : widget ? place(rect, parent) : parent;
    if (widget) {
        box.rect = {mine.x * scale, mine.y * scale, mine.w * scale, mine.h * scale};
        out.push_back(box);
    }
    visitChildren(o, mine, scale, out);
}

}  // namespace

float Canvas::scale() const {
    if (windowWidth <= 0 || windowHeight <= 0) return 1;
    return std::min(windowWidth / kReferenceWidth, windowHeight / kReferenceHeight);
}

std::vector<WidgetBox> layoutWidgets(const std::vector<SceneObject*>& roots, const Canvas& canvas) {
    std::vector<WidgetBox> out;
    const Rect whole{0, 0, canvas.width(), canvas.height()};
    for (SceneObject* root : roots) visit(*root, whole, canvas.scale(), out);
    return out;
}

const WidgetBox* widgetAt(const std::vector<WidgetBox>& boxes, float x, float y) {
    for (auto it = boxes.rbegin(); it != boxes.rend(); ++it) {
        if (!it->rect.contains(x, y)) continue;
        if (it->button || it->slider || it->input) return &*it;
        if (it->image && it->image->color.a > 0.02f) return &*it;
    }
    return nullptr;
}

}  // namespace vanride
