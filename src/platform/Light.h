/*
 * Plain settings for a light, which starts white, at intensity 1, with soft shadows.
 */
#pragma once

#include "platform/Component.h"
#include "platform/Material.h"

namespace vanride {

enum class Shadows { None = 0, Hard = 1, Soft = 2 };

class Light : public Component {
public:
    float intensity = 1;
    Shadows shadows = Shadows::Soft;
    Color color;
};

}  // namespace vanride
