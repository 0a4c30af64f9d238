#pragma once

#include <filesystem>
#include <string>

namespace vanride {

// The paths a player or a script names on the command line, looked at before
// the game opens them: a wrong kind of file is one line and exit code 2, not
// a run on something else. Each returns that line without the program's
// name, or an empty string when the path will do.

// `--content DIR`: a folder of scene files. A path that is missing or is a
// file is refused.
std::string contentFolderFault(const std::filesystem::path& dir);

// `--prefs FILE`: the store's file, which need not exist yet. A folder is
// refused (the store would run in memory and lose the run's progress).
std::string prefsFileFault(const std::filesystem::path& file);

// `--screenshot FILE` and a script's `screenshot FILE`: a picture to write,
// new or replacing a file. A folder, a device or a place in a folder that
// does not exist is refused.
std::string pictureFileFault(const std::filesystem::path& file);

}  // namespace vanride
