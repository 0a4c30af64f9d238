#pragma once

#include <cstdint>

#include "core/Warnings.h"
#include "platform/Behaviour.h"
#include "platform/Describe.h"
#include "platform/Math.h"

namespace vanride {

// Spins its object about one of its own axes at `speed` degrees a second.
class Rotationobj : public Behaviour {
public:
    enum class Axis : std::int32_t { X = 0, Y = 1, Z = 2 };

    float speed = 0;
    Axis axis = Axis::X;

    static void describe(Describe<Rotationobj>& d) {
        VANRIDE_FIELD(d, speed);
        VANRIDE_FIELD(d, axis);
    }

    // The local direction of each axis; null for a number outside the enumeration.
    static const Vec3* direction(Axis axis);

    void onUpdate() override;

private:
    Warnings warnings_;
};

}  // namespace vanride
