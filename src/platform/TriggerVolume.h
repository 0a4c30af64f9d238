#pragma once

#include "platform/Component.h"
#include "platform/Math.h"

namespace vanride {

// A box that reports vans entering, staying in and leaving it. The object's
// tag says what it is.
class TriggerVolume : public Component {
public:
    Vec3 size{1, 1, 1};
};

}  // namespace vanride
