#pragma once

#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/content/JsonDoc.h"

namespace vanride {

// The scene files of a run, each read and parsed once: a level is loaded
// again every time it is played, and its file, its includes (the van bodies,
// the figures) and the checks that their paths stay inside the content folder
// would otherwise be done anew each time.
//
// The game's content does not change while it runs, so what was read first
// is what later loads build from: a file edited, removed or relinked on disk
// during the run is not noticed until the next start. Only what read and
// parsed cleanly is kept; a file that could not be read or did not parse is
// tried again, and faults again, on every load.
class SceneFiles {
public:
    enum class Read { ok, unreadable, faulty };

    // The parsed document of `file`; null with `read` telling why when the
    // file cannot be read (no fault added) or does not parse (its faults,
    // named by `label`, added to `faults`).
    std::shared_ptr<const JsonDoc> document(const std::filesystem::path& file, std::string_view label,
                                         std::vector<std::string>& faults, Read& read);

    // SceneLoader::staysInside, asked once for each folder and path.
    bool staysInside(const std::filesystem::path& dir, std::string_view path);

    // How many files were read and parsed, for tests.
    std::size_t parses() const;

private:
    mutable std::mutex mutex_;  // scenes may load on a worker while another plays
    std::unordered_map<std::string, std::shared_ptr<const JsonDoc>> documents_;
    std::unordered_map<std::string, bool> inside_;
    std::size_t parses_ = 0;
};

}  // namespace vanride
