#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace vanride {

// The program's modules (the window's, the physics): shared libraries it
// opens only when a run needs them, so a run that does not never maps them
// or the system libraries they bring. Found only from the program's own
// place, never through the environment or the command line.

// Where the module file `name` is: beside the program when it runs from its
// build folder, else in the installed library folder found from its own folder.
std::filesystem::path moduleFile(const std::filesystem::path& programDir, std::string_view name);

// Opens the module at `file` (kept open until the program ends) and returns
// its entry point `entry`. Null, with one line in `error` that names the
// module as `what` ("the window's module"), when it is missing (`missing`
// says what the player can do), cannot be loaded, or has no such entry.
void* openModule(const std::filesystem::path& file, const char* entry, std::string_view what,
                 std::string_view missing, std::string& error);

// The line for a module whose entry point refuses this build.
std::string notThisBuild(std::string_view what, const std::filesystem::path& file);

}  // namespace vanride
