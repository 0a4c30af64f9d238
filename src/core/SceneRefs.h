#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/AudioSource.h"
#include "platform/Button.h"
#include "platform/SceneObject.h"
#include "platform/TextLabel.h"

// The designer sets every reference of a scene, but a scene saved with a
// hole in it must cost a missing effect, not the game: every game script
// reaches its objects, labels, buttons and cues through these.
namespace vanride {

inline void show(SceneObject* o) {
    if (o) o->setActive(true);
}
inline void hide(SceneObject* o) {
    if (o) o->setActive(false);
}
inline void setShown(SceneObject* o, bool on) {
    if (o) o->setActive(on);
}
inline bool shown(const SceneObject* o) { return o && o->activeSelf(); }
inline void play(AudioSource* cue) {
    if (cue) cue->play();
}
inline void stop(AudioSource* cue) {
    if (cue) cue->stop();
}
// Rewrites the label only when its text changes; the label keeps its own
// buffer, so a label refreshed every frame allocates nothing.
inline void setText(TextLabel* label, std::string_view text) {
    if (label && label->text != text) label->text.assign(text.data(), text.size());
}
inline void setInteractable(Button* button, bool on) {
    if (button) button->interactable = on;
}
inline void setSelected(Button* button, bool on) {
    if (button) button->selected = on;
}
inline void setShown(Button* button, bool on) {
    if (button) button->object().setActive(on);
}

// Element `index` of a designer list, or null when the list is shorter.
template <class T>
T* at(const std::vector<T*>& items, std::int64_t index) {
    if (index < 0 || static_cast<std::size_t>(index) >= items.size()) return nullptr;
    return items[static_cast<std::size_t>(index)];
}

}  // namespace vanride
