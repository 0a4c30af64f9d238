#pragma once

#include <filesystem>
#include <string>

namespace vanride {

// Whether a file is an image the renderers can draw: a PNG whose header
// gives a size (1 to 16384 pixels a side). Empty when it is; else the
// reason, for the content check ("no such file", "not a PNG image").
std::string pngFault(const std::filesystem::path& file);

}  // namespace vanride
