#pragma once

#include <filesystem>

namespace vanride {

// Where the player's store lives unless the command line names a file:
// $XDG_DATA_HOME/vanride/prefs.sqlite, else ~/.local/share/vanride/prefs.sqlite,
// else vanride-prefs.sqlite in the working folder.
std::filesystem::path defaultPrefsPath();

}  // namespace vanride
