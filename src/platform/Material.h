#pragma once

#include <map>
#include <string>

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
};

}  // namespace vanride
