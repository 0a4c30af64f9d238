#pragma once

#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

#include "platform/Component.h"

namespace vanride {

class Slider : public Component {
public:
    float minValue = 0;
    float maxValue = 1;

    float value() const { return value_; }
    // Clamps to the range and tells the listeners when the value changes.
    void setValue(float v) {
        v = std::clamp(v, minValue, maxValue);
        if (v == value_) return;
        value_ = v;
        auto listeners = listeners_;
        for (auto& l : listeners) l(value_);
    }
    // Sets the value without telling anyone, as a screen does when it opens.
    void setValueWithoutNotify(float v) { value_ = std::clamp(v, minValue, maxValue); }
    void addValueChangedHandler(std::function<void(float)> l) { listeners_.push_back(std::move(l)); }

    // Where the scene file's "value" goes: the value the slider starts at,
    // set while the scene loads, before anyone listens. The scene's content
    // check holds it within minValue..maxValue.
    static constexpr float Slider::*startValue() { return &Slider::value_; }

private:
    float value_ = 0;
    std::vector<std::function<void(float)>> listeners_;
};

}  // namespace vanride
