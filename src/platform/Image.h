/*
 * Plain data for a picture, which starts white, opaque and completely filled.
 */
#pragma once

#include <string>

#include "platform/Component.h"
#include "platform/Material.h"

namespace vanride {

class Image : public Component {
public:
    std::string sprite;
    Color color;
    float fillAmount = 1;
};

}  // namespace vanride
