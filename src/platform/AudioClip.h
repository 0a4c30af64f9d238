#pragma once

#include <string>

namespace vanride {

// A sound asset of the scene file.
struct AudioClip {
    std::string name;
    std::string file;     // relative to the content folder; empty for silence
    double length = 0;    // seconds
};

}  // namespace vanride
