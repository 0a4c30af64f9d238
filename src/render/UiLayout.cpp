/*
 * Turns the scene's widget tree into a flat list of boxes in window pixels, works out a camera's
 * view for the window's shape, and finds the widget under a point. The layout walks down from each
 * root, handing every child its parent's rectangle in canvas units and scaling only the boxes it
 * emits. Objects without a UiRect may take rows of a grid worked out once for the panel above
 * them. Hit testing reads the list backwards, so it relies on parents being emitted before their
 * children.
 */
#include "render/UiLayout.h"

#include <algorithm>

#include "platform/Button.h"
#include "platform/Camera.h"
#include "platform/Image.h"
#include "platform/InputField.h"
#include "platform/PortraitRect.h"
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
template <class R>
Rect place(const R* r, const Rect& parent) {
    // A size of zero or less takes the parent's on that axis. In a 1280 by 720 parent, a 200 by 50
    // rect with anchor and pivot 0.5 and no offset has its anchor point at 640, 360 and its corner
    // at 540, 335.
    if (!r) return parent;
    const float w = r->size.x > 0 ? r->size.x : parent.w;
    const float h = r->size.y > 0 ? r->size.y : parent.h;
    const float ax = parent.x + parent.w * r->anchor.x + r->offset.x;
    const float ay = parent.y + parent.h * r->anchor.y + r->offset.y;
    return {ax - w * r->pivot.x, ay - h * r->pivot.y, w, h};
}

// Widgets that the content gives no UiRect: a panel (an image alone, or no
// widget) fills its parent; buttons, labels, sliders and fields stand in a
// centred grid of rows, in their order in the panel (through plain groups
// without widgets of their own), so that a screen without a layout is still
// usable.
constexpr float kRowWidth = 300, kRowHeight = 56, kRowGap = 12;
constexpr std::size_t kRowsPerColumn = 8;

// Disabled components count here, unlike in visit, so a disabled button keeps its row and the
// others do not shift.
bool flows(const SceneObject& o) {
    if (o.get<UiRect>()) return false;
    return o.get<Button>() || o.get<TextLabel>() || o.get<Slider>() || o.get<InputField>();
}
bool group(const SceneObject& o) {
    return !o.get<UiRect>() && !o.get<Image>() && !flows(o);
}

struct Pass {
    float scale = 1;
    bool portrait = false;
    std::vector<WidgetBox>* out = nullptr;
};

void visit(SceneObject& o, const Rect& parent, const Pass& pass, const Rect* row = nullptr);

// The active widgets of a panel that flow, looking through plain groups.
void gatherFlow(SceneObject& o, std::vector<SceneObject*>& items) {
    for (std::size_t i = 0; i < o.childCount(); ++i) {
        SceneObject& c = *o.child(i);
        if (!c.activeInHierarchy()) continue;
        // A flowing widget is not searched further: visit gives its own children a separate grid
        // inside its row.
        if (flows(c))
            items.push_back(&c);
        else if (group(c))
            gatherFlow(c, items);
    }
}

void visitChildren(SceneObject& o, const Rect& mine, const Pass& pass,
                   const std::vector<std::pair<SceneObject*, Rect>>& rows);

std::vector<std::pair<SceneObject*, Rect>> flowRows(SceneObject& o, const Rect& mine) {
    std::vector<SceneObject*> items;
    gatherFlow(o, items);
    std::vector<std::pair<SceneObject*, Rect>> rows;
    // With no items, columns would be 0 and the next division would fail.
    if (items.empty()) return rows;
    const std::size_t columns = (items.size() + kRowsPerColumn - 1) / kRowsPerColumn;
    const std::size_t perColumn = (items.size() + columns - 1) / columns;
    const float width = static_cast<float>(columns) * kRowWidth + static_cast<float>(columns - 1) * kRowGap;
    const float height = static_cast<float>(perColumn) * kRowHeight + static_cast<float>(perColumn - 1) * kRowGap;
    const float x0 = mine.x + (mine.w - width) / 2, y0 = mine.y + (mine.h - height) / 2;
    for (std::size_t i = 0; i < items.size(); ++i) {
        const float col = static_cast<float>(i / perColumn), line = static_cast<float>(i % perColumn);
        rows.push_back({items[i], Rect{x0 + col * (kRowWidth + kRowGap), y0 + line * (kRowHeight + kRowGap), kRowWidth,
                                       kRowHeight}});
    }
    return rows;
}

void visitChildren(SceneObject& o, const Rect& mine, const Pass& pass,
                   const std::vector<std::pair<SceneObject*, Rect>>& rows) {
    for (std::size_t i = 0; i < o.childCount(); ++i) {
        SceneObject& c = *o.child(i);
        const Rect* row = nullptr;
        for (const auto& [item, r] : rows)
            if (item == &c) row = &r;
        if (row) {
            visit(c, mine, pass, row);
        } else if (group(c) && c.activeInHierarchy()) {
            // A plain group: its flowing widgets have their rows in this panel.
            visitChildren(c, mine, pass, rows);
        } else {
            visit(c, mine, pass);
        }
    }
}

void visit(SceneObject& o, const Rect& parent, const Pass& pass, const Rect* row) {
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
    const PortraitRect* tall = pass.portrait && rect ? o.get<PortraitRect>() : nullptr;
    // A row applies only without a UiRect, and an object with no widget passes its parent's
    // rectangle on unchanged. The portrait place counts only beside a UiRect.
    Rect mine = row && !rect ? *row : !widget ? parent : tall ? place(tall, parent) : place(rect, parent);
    if (widget) {
        const float s = pass.scale;
        // Only the box is scaled; `mine` stays in canvas units, or the scale would be applied
        // again at each level below.
        box.rect = {mine.x * s, mine.y * s, mine.w * s, mine.h * s};
        pass.out->push_back(box);
    }
    visitChildren(o, mine, pass, flowRows(o, mine));
}

}  // namespace

float Canvas::scale() const {
    // Written as negated tests so that NaN is caught along with zero and negative sizes; 1 keeps
    // width() and height() from dividing by zero.
    if (!(windowWidth > 0) || !(windowHeight > 0)) return 1;
    const float shorter = std::min(windowWidth, windowHeight), longer = std::max(windowWidth, windowHeight);
    // The smaller ratio wins: 1024 by 768 gives min(1.07, 0.8) = 0.8, a canvas of 1280 by 960.
    return std::min(shorter / kReferenceHeight, longer / kReferenceWidth);
}

std::vector<WidgetBox> layoutWidgets(const std::vector<SceneObject*>& roots, const Canvas& canvas) {
    std::vector<WidgetBox> out;
    const Rect whole{0, 0, canvas.width(), canvas.height()};
    const Pass pass{canvas.scale(), canvas.portrait(), &out};
    for (SceneObject* root : roots) visit(*root, whole, pass);
    return out;
}

CameraView cameraView(const Camera& camera, const Canvas& canvas) {
    const SceneObject& o = camera.object();
    Quat turn = o.rotation();
    CameraView v;
    v.eye = o.position();
    v.fieldOfView = camera.fieldOfView;
    if (canvas.portrait()) {
        if (camera.portraitFieldOfView > 0) v.fieldOfView = camera.portraitFieldOfView;
        // The offset runs along the camera's own axes before the portrait yaw and pitch, so it
        // must be applied before `turn` changes.
        v.eye = v.eye + turn.rotate(camera.portraitOffset);
        // A turn about the camera's own up (positive turns it right), then
        // about its own x axis (positive tips the view down).
        turn = turn * Quat::axisAngle({0, 1, 0}, camera.portraitYaw) * Quat::axisAngle({1, 0, 0}, camera.portraitPitch);
    }
    v.ahead = turn.rotate({0, 0, 1});
    v.up = turn.rotate({0, 1, 0});
    return v;
}

const WidgetBox* widgetAt(const std::vector<WidgetBox>& boxes, float x, float y) {
    // Last drawn is topmost. The result points into `boxes` and lasts only as long as that vector
    // is unchanged.
    for (auto it = boxes.rbegin(); it != boxes.rend(); ++it) {
        if (!it->rect.contains(x, y)) continue;
        if (it->button || it->slider || it->input) return &*it;
        if (it->image && it->image->color.a > 0.02f) return &*it;
    }
    return nullptr;
}

}  // namespace vanride
