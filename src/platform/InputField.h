#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/Component.h"

namespace vanride {

class InputField : public Component {
public:
    std::string text;
    int characterLimit = 0;  // 0 = none
    std::string placeholder;  // the hint shown while the field is empty
    // The field has the keyboard (the player clicked or tabbed into it):
    // the window shows a caret in it. Set by the window's input.
    bool focused = false;

    // The player finished typing.
    void submit(std::string typed) {
        if (characterLimit > 0 && typed.size() > static_cast<std::size_t>(characterLimit))
            typed.resize(static_cast<std::size_t>(characterLimit));
        text = std::move(typed);
        auto listeners = listeners_;
        for (auto& l : listeners) l(text);
    }
    void addEndEditHandler(std::function<void(const std::string&)> l) { listeners_.push_back(std::move(l)); }

private:
    std::vector<std::function<void(const std::string&)>> listeners_;
};

}  // namespace vanride
