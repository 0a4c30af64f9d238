#pragma once

#include <map>
#include <string>

#include "platform/Math.h"

namespace vanride {

struct Color {
    float r = 1, g = 1, b = 1, a = 1;
    friend constexpr bool operator==(Color, Color) = default;
};

// A material asset of the scene file: a colour, an optional texture and
// named float properties. Sky materials are materials too.
struct Material {
    std::string name;
    Color color;
    std::string texture;
    std::map<std::string, float> floats;
    // Where the main texture sits on the mesh: texture coordinates are
    // scaled, then moved by the offset (scrolling decoration moves it).
    Vec2 mainTextureScale{1, 1};
    Vec2 mainTextureOffset{};
};

}  // namespace vanride
