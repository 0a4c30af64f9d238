#pragma once

#include <functional>
#include <utility>
#include <vector>

#include "platform/Component.h"

namespace vanride {

class Button : public Component {
public:
    bool interactable = true;
    // The player's current choice among its neighbours (a steering mode, a
    // gender): drawn highlighted, and still pressable. Not the same as
    // interactable, which greys a button out.
    bool selected = false;

    void addClickHandler(std::function<void()> handler) { handlers_.push_back(std::move(handler)); }
    void clearClickHandlers() { handlers_.clear(); }
    std::size_t clickHandlerCount() const { return handlers_.size(); }

    // A press of the player. Ignored while not interactable.
    void click() {
        if (!interactable || !enabled()) return;
        auto handlers = handlers_;  // a handler may rewire the button
        for (auto& h : handlers) h();
    }

private:
    std::vector<std::function<void()>> handlers_;
};

}  // namespace vanride
