#pragma once

#include <string>
#include <vector>

#include "platform/Button.h"
#include "platform/Component.h"
#include "platform/Describe.h"

namespace vanride {

// A key of the keyboard (or a pad's button mapped to one) that presses a
// button of the screen: the first of `buttons` that is on screen and usable.
// `key` is a letter "A" to "Z", or "Esc".
struct KeyBinding {
    static constexpr const char* recordName = "KeyBinding";
    std::string key;
    std::vector<Button*> buttons;

    static void describe(Describe<KeyBinding>& d) {
        d.field("key", &KeyBinding::key);
        d.field("buttons", &KeyBinding::buttons);
    }
    // Whether `key` names a key the window knows.
    static bool known(const std::string& key) {
        return key == "Esc" || (key.size() == 1 && key[0] >= 'A' && key[0] <= 'Z');
    }
};

// The keys of a screen, while its object is active.
class KeyBindings : public Component {
public:
    std::vector<KeyBinding> bindings;
};

}  // namespace vanride
