#include "app/InputPaths.h"

#include <fmt/format.h>

namespace vanride {

namespace fs = std::filesystem;

std::string contentFolderFault(const fs::path& dir) {
    std::error_code ec;
    auto status = fs::status(dir, ec);
    if (fs::is_directory(status)) return {};
    if (!fs::exists(status)) return fmt::format("--content: there is no folder {}", dir.string());
    return fmt::format("--content: {} is not a folder", dir.string());
}

std::string prefsFileFault(const fs::path& file) {
    std::error_code ec;
    if (fs::is_directory(file, ec)) return fmt::format("--prefs: {} is a folder, not a file", file.string());
    return {};
}

}  // namespace vanride
