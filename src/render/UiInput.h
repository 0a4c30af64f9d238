#pragma once

#include <string>
#include <vector>

#include "render/UiLayout.h"

namespace vanride {

// The player's pointer and keyboard on the scene's widgets: hover, press
// and release of buttons (a click is a release over the button that was
// pressed), dragging sliders, typing into input fields, and Tab / Enter
// between the buttons of the screen. It holds no state across scenes:
// reset() forgets everything when the scene changes.
class UiInput {
public:
    // The widgets of this frame, from layoutWidgets.
    void setWidgets(std::vector<WidgetBox> boxes);
    const std::vector<WidgetBox>& widgets() const { return boxes_; }
    void reset();

    void pointerMoved(float x, float y);
    // True when the press landed on a widget (the game world ignores it then).
    bool pointerDown(float x, float y);
    void pointerUp(float x, float y);

    // Tab (backwards with shift) moves the focus over the buttons and input
    // fields that can be used, in screen order; Enter presses the focused
    // button or submits the focused input field.
    void tab(bool backwards);
    void enter();
    // Typing into the focused input field; false when none has the focus.
    bool typed(char32_t character);
    bool backspace();
    bool escape();  // leaves a field being edited; false when none was

    SceneObject* hovered() const { return hovered_; }
    SceneObject* pressed() const { return pressed_; }
    SceneObject* focused() const { return focused_; }
    bool editing() const { return editing_ != nullptr; }
    const std::string& editText() const { return editText_; }

private:
    const WidgetBox* boxOf(const SceneObject* object) const;
    void dragSlider(const WidgetBox& box, float x);
    void startEditing(const WidgetBox& box);
    void finishEditing();
    // Tells each input field on screen whether it has the keyboard.
    void syncFocus();

    std::vector<WidgetBox> boxes_;
    SceneObject* hovered_ = nullptr;
    SceneObject* pressed_ = nullptr;
    SceneObject* focused_ = nullptr;
    SceneObject* dragging_ = nullptr;
    SceneObject* editing_ = nullptr;
    std::string editText_;
    float pointerX_ = -1, pointerY_ = -1;
};

// Appends a code point to UTF-8 text, and removes the last one.
void appendUtf8(std::string& text, char32_t c);
void popUtf8(std::string& text);
std::size_t utf8Length(const std::string& text);

}  // namespace vanride
