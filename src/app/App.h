#pragma once

#include <filesystem>
#include <iosfwd>

#include "app/CommandLine.h"

namespace vanride {

// One run of the game from a parsed command line: opens the store, sets up
// the device facts and the ad service, loads the content and runs frames.
// Returns the process exit code.
class App {
public:
    static int run(const CommandLine& line, std::ostream& out, std::ostream& err);
    // The content folder: --content, else $VANRIDE_CONTENT, else the source
    // tree's when the program runs from its build folder, else the installed
    // content found from the program's folder.
    static std::filesystem::path contentDir(const CommandLine& line);
    static std::filesystem::path contentDir(const CommandLine& line, const std::filesystem::path& programDir);

    // Asks a running game to stop at the end of its frame (signals).
    static void requestStop();
};

}  // namespace vanride
