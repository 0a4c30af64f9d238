/*
 * Turns pointer, key and character input into button clicks, slider moves and text submissions on
 * a list of widget boxes. setWidgets supplies the list; pointer calls find a box by place, while
 * tab and enter go by focus. Hover, press, focus, drag and edit are kept as object pointers and
 * looked up again in boxes_, so they can outlast a new list. Typed text gathers in editText_ and
 * reaches its field only through finishEditing.
 */
#include "render/UiInput.h"

#include <algorithm>
#include <utility>

#include "engine/InputLog.h"
#include "platform/Button.h"
#include "platform/InputField.h"
#include "platform/Slider.h"

namespace vanride {

namespace {

// Decides where tab may stop: a button must be interactable, an input field always counts, and a
// box with neither, such as a plain slider, is passed over.
bool usable(const WidgetBox& b) {
    if (b.button) return b.button->interactable;
    return b.input != nullptr;
}

}  // namespace

// Copies the focus state into the fields' own flags; it has to run after focused_, editing_ or the
// boxes change.
void UiInput::syncFocus() {
    for (const auto& b : boxes_)
        if (b.input) b.input->focused = b.object == focused_ || b.object == editing_;
}

void UiInput::setWidgets(std::vector<WidgetBox> boxes) {
    // A field that leaves the screen (its panel hidden) lets the keyboard go.
    for (const auto& b : boxes_)
        if (b.input) b.input->focused = false;
    boxes_ = std::move(boxes);
    // A widget that went away (hidden panel) loses hover, press and focus.
    if (hovered_ && !boxOf(hovered_)) hovered_ = nullptr;
    if (pressed_ && !boxOf(pressed_)) pressed_ = nullptr;
    if (focused_ && !boxOf(focused_)) focused_ = nullptr;
    if (dragging_ && !boxOf(dragging_)) dragging_ = nullptr;
    // The unfinished text is discarded here, not submitted.
    if (editing_ && !boxOf(editing_)) {
        editing_ = nullptr;
        editText_.clear();
    }
    // The widgets may have changed under a still pointer, so hover is found afresh. A negative x
    // skips this.
    if (pointerX_ >= 0) {
        const WidgetBox* b = widgetAt(boxes_, pointerX_, pointerY_);
        hovered_ = b && b->button ? b->object : nullptr;
    }
    syncFocus();
}

// The pointer's place is kept, so the next setWidgets can work out hover from it.
void UiInput::reset() {
    boxes_.clear();
    hovered_ = pressed_ = focused_ = dragging_ = editing_ = nullptr;
    editText_.clear();
}

// Compares addresses only and never looks inside the object. The result points into boxes_ and is
// good only until that list is replaced or cleared.
const WidgetBox* UiInput::boxOf(const SceneObject* object) const {
    for (const auto& b : boxes_)
        if (b.object == object) return &b;
    return nullptr;
}

void UiInput::pointerMoved(float x, float y) {
    pointerX_ = x;
    pointerY_ = y;
    const WidgetBox* b = widgetAt(boxes_, x, y);
    hovered_ = b && b->button ? b->object : nullptr;
    // A drag follows x alone, so it carries on when the pointer leaves the slider's box.
    if (dragging_)
        if (const WidgetBox* d = boxOf(dragging_)) dragSlider(*d, x);
}

// True means a widget lay under the pointer, even one that did nothing, such as a disabled button.
bool UiInput::pointerDown(float x, float y) {
    pointerMoved(x, y);
    const WidgetBox* b = widgetAt(boxes_, x, y);
    // Pressing anywhere outside the edited field submits its text; pressing inside it keeps the
    // edit going.
    if (editing_ && (!b || b->object != editing_)) finishEditing();
    if (!b) return false;
    if (b->button && b->button->interactable) {
        pressed_ = b->object;
        focused_ = b->object;
    } else if (b->slider) {
        dragging_ = b->object;
        dragSlider(*b, x);
    } else if (b->input) {
        focused_ = b->object;
        startEditing(*b);
    }
    syncFocus();
    return true;
}

void UiInput::pointerUp(float x, float y) {
    // Runs before dragging_ is cleared, so the slider also takes the release position.
    pointerMoved(x, y);
    dragging_ = nullptr;
    SceneObject* was = std::exchange(pressed_, nullptr);
    if (!was) return;
    const WidgetBox* b = widgetAt(boxes_, x, y);
    // A click counts only when press and release fall on the same widget; sliding off before
    // letting go cancels it.
    if (b && b->object == was && b->button) {
        InputLog::pressed(was->path());
        b->button->click();
    }
}

void UiInput::dragSlider(const WidgetBox& box, float x) {
    Slider* s = box.slider;
    if (!s || box.rect.w <= 0) return;
    // With a box at x=100, 200 wide, and a range of 0 to 10, a pointer at 150 gives t=0.25 and the
    // value 2.5. Places beyond the ends are held to the minimum or maximum.
    const float t = std::clamp((x - box.rect.x) / box.rect.w, 0.0f, 1.0f);
    const float value = s->minValue + t * (s->maxValue - s->minValue);
    InputLog::slid(box.object->path(), value);
    s->setValue(value);
}

void UiInput::startEditing(const WidgetBox& box) {
    // Without this, a second press in the same field would overwrite what has been typed so far.
    if (editing_ == box.object) return;
    editing_ = box.object;
    editText_ = box.input->text;
}

void UiInput::finishEditing() {
    // The edit state is emptied before submit runs, so anything it sets off finds no edit in
    // progress.
    SceneObject* was = std::exchange(editing_, nullptr);
    std::string text = std::move(editText_);
    editText_.clear();
    if (const WidgetBox* b = boxOf(was); b && b->input) {
        InputLog::submitted(was->path(), text);
        b->input->submit(std::move(text));
    }
    syncFocus();
}

void UiInput::tab(bool backwards) {
    if (editing_) finishEditing();
    std::vector<const WidgetBox*> order;
    for (const auto& b : boxes_)
        if (usable(b)) order.push_back(&b);
    if (order.empty()) {
        focused_ = nullptr;
        syncFocus();
        return;
    }
    auto at = std::find_if(order.begin(), order.end(), [&](const WidgetBox* b) { return b->object == focused_; });
    std::size_t i;
    if (at == order.end())
        i = backwards ? order.size() - 1 : 0;
    else {
        const std::size_t here = static_cast<std::size_t>(at - order.begin());
        // Wraps at both ends. With three widgets, going back from 0 gives (0 + 3 - 1) % 3 = 2;
        // adding the size first keeps the unsigned value from dropping below zero.
        i = backwards ? (here + order.size() - 1) % order.size() : (here + 1) % order.size();
    }
    focused_ = order[i]->object;
    syncFocus();
}

// Submitting leaves focused_ alone, so a further enter can open the focused field again.
void UiInput::enter() {
    if (editing_) {
        finishEditing();
        return;
    }
    const WidgetBox* b = boxOf(focused_);
    if (!b) return;
    if (b->button) {
        InputLog::pressed(b->object->path());
        b->button->click();
    }
    else if (b->input)
        startEditing(*b);
    syncFocus();
}

// True means the character was taken by the edit, including control characters and those past the
// limit, which are swallowed without effect.
bool UiInput::typed(char32_t c) {
    if (!editing_) return false;
    const WidgetBox* b = boxOf(editing_);
    if (!b || !b->input) return false;
    if (c < 0x20 || c == 0x7f) return true;
    const int limit = b->input->characterLimit;
    // The limit counts code points, not bytes; zero or less means no limit.
    if (limit > 0 && utf8Length(editText_) >= static_cast<std::size_t>(limit)) return true;
    appendUtf8(editText_, c);
    return true;
}

bool UiInput::backspace() {
    if (!editing_) return false;
    popUtf8(editText_);
    return true;
}

// The field keeps its earlier text, since the edit only ever changed editText_. Focus stays too.
bool UiInput::escape() {
    if (!editing_) return false;
    editing_ = nullptr;
    editText_.clear();
    syncFocus();
    return true;
}

// U+20AC takes the three-byte branch and becomes E2 82 AC. Values from 0x110000 up append nothing.
void appendUtf8(std::string& s, char32_t c) {
    if (c < 0x80) {
        s += static_cast<char>(c);
    } else if (c < 0x800) {
        s += static_cast<char>(0xC0 | (c >> 6));
        s += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        s += static_cast<char>(0xE0 | (c >> 12));
        s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x110000) {
        s += static_cast<char>(0xF0 | (c >> 18));
        s += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (c & 0x3F));
    }
}

void popUtf8(std::string& s) {
    while (!s.empty()) {
        const unsigned char last = static_cast<unsigned char>(s.back());
        s.pop_back();
        // Bytes of the form 10xxxxxx continue a character: for C3 A9, A9 goes first and the loop
        // runs on until C3 is removed.
        if ((last & 0xC0) != 0x80) break;  // the lead byte went: one code point gone
    }
}

// Counts the bytes that start a character, so C3 A9 counts as one.
std::size_t utf8Length(const std::string& s) {
    std::size_t n = 0;
    for (char c : s)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
    return n;
}

}  // namespace vanride
