#pragma once

#include "platform/Component.h"
#include "platform/Image.h"
#include "platform/TextLabel.h"

namespace vanride {

// A loading bar: while its object is active, the `fill` image fills from
// empty over `seconds` (the game's fixed loading delay) and `label`, when
// set, says how far in per cent ("Loading 40%").
class LoadingBar : public Component {
public:
    Image* fill = nullptr;
    TextLabel* label = nullptr;
    float seconds = 3;
};

}  // namespace vanride
