#pragma once

#include "platform/Component.h"
#include "platform/Material.h"
#include "platform/Math.h"

namespace vanride {

enum class ParticleKind { Rain = 0, Snow = 1, Splash = 2, Dust = 3 };

// A weather effect drawn as particles while its object is active in the
// scene: rain and snow fall through a box of `area` metres around the object,
// splashes spray up from it, dust drifts. Headless it is plain state.
class ParticleEmitter : public Component {
public:
    ParticleKind kind = ParticleKind::Rain;
    float rate = 400;  // particles a second
    Vec3 area{30, 12, 30};
    Color color{0.75f, 0.8f, 0.9f, 0.6f};
};

}  // namespace vanride
