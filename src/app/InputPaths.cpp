/*
 * Looks up what stands at a path and words the first fault found as a single line. The lookups
 * take an error code, so a path that cannot be examined does not throw.
 */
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

std::string pictureFileFault(const fs::path& file) {
    if (file.empty()) return "no file named to save the picture in";
    std::error_code ec;
    const auto status = fs::status(file, ec);
    if (fs::is_directory(status)) return fmt::format("{} is a folder, not a file", file.string());
    if (fs::exists(status) && !fs::is_regular_file(status))
        return fmt::format("{} is not a plain file", file.string());
    // A bare name such as "shot.png" has no parent path, so the current folder is checked instead.
    // The file itself may be missing, but its folder must exist.
    const fs::path folder = file.parent_path().empty() ? fs::path(".") : file.parent_path();
    if (!fs::is_directory(folder, ec)) return fmt::format("there is no folder {} to save {} in", folder.string(), file.string());
    return {};
}

}  // namespace vanride
