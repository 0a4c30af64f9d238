#include "engine/store/DataPaths.h"

#include <cstdlib>
#include <string_view>

namespace vanride {

namespace {
// An unset or empty variable counts as absent; a relative data folder is
// ignored as the desktop conventions ask, so the store never lands in
// whatever folder the game happened to be started from.
bool usableFolder(const char* value) {
    return value && *value && std::filesystem::path(value).is_absolute();
}
}  // namespace

std::filesystem::path defaultPrefsPath() {
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); usableFolder(xdg))
        return std::filesystem::path(xdg) / "vanride" / "prefs.sqlite";
    if (const char* home = std::getenv("HOME"); usableFolder(home))
        return std::filesystem::path(home) / ".local" / "share" / "vanride" / "prefs.sqlite";
    return std::filesystem::path("vanride-prefs.sqlite");
}

}  // namespace vanride
