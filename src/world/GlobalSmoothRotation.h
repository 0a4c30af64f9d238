#pragma once

#include "platform/Behaviour.h"
#include "platform/Describe.h"

namespace vanride {

// Turns its object about the world's vertical axis at 10 degrees a second.
class GlobalSmoothRotation : public Behaviour {
public:
    static constexpr float kDegreesPerSecond = 10;

    static void describe(Describe<GlobalSmoothRotation>&) {}

    void onUpdate() override;
};

}  // namespace vanride
