#pragma once

#include <map>
#include <string>
#include <string_view>

#include "platform/Component.h"

namespace vanride {

// Animation state machine: bool parameters and triggers. The designer's
// states live in the content; headless it keeps the parameters.
class Animator : public Component {
public:
    void setBool(std::string_view name, bool value) { bools_[std::string(name)] = value; }
    bool getBool(std::string_view name) const {
        auto it = bools_.find(std::string(name));
        return it != bools_.end() && it->second;
    }
    void setTrigger(std::string_view name) { ++triggers_[std::string(name)]; }
    int triggerCount(std::string_view name) const {
        auto it = triggers_.find(std::string(name));
        return it == triggers_.end() ? 0 : it->second;
    }

private:
    std::map<std::string, bool, std::less<>> bools_;
    std::map<std::string, int, std::less<>> triggers_;
};

}  // namespace vanride
