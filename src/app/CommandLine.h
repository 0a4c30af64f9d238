#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vanride {

// What the player or a script asked for on the command line.
struct CommandLine {
    bool help = false;
    bool version = false;
    bool headless = false;
    std::optional<double> seconds;  // stop after this much game time
    std::optional<std::string> prefsPath;
    std::optional<std::string> contentDir;
    bool printPrefs = false;
    bool checkContent = false;
    bool adsPresent = true;
    bool offline = false;
    std::optional<int> memoryMB;
    std::optional<std::string> scene;  // start here instead of the boot scene
    std::optional<int> level;          // the level list's place to open (0 to 4)

    // The window.
    int windowWidth = 1280;
    int windowHeight = 720;
    bool fullscreen = false;
    enum class Renderer { Auto, OpenGL, Software } renderer = Renderer::Auto;
    std::optional<std::string> screenshot;  // PNG of the last frame, with --seconds
    bool demoDrive = false;
    // The vans' physics: Bullet, or none (the window then moves the van itself).
    bool physics = true;

    // QA: timed input from a file, and the trace of what the run did.
    std::optional<std::string> scriptPath;
    bool trace = false;
    // Play the whole campaign by itself, from the menu to the last level.
    bool autoplay = false;
    // Write what the player did to a record, or play a record back headless.
    std::optional<std::string> recordPath;
    std::optional<std::string> replayPath;

    // Either the parsed line or the one-line reason it is wrong.
    struct Result;
    static Result parse(const std::vector<std::string_view>& args);
    // --help, and the manual page, both from the table of options.
    static std::string usage();
    static std::string manual(std::string_view version);

    bool operator==(const CommandLine&) const = default;
};

struct CommandLine::Result {
    std::optional<CommandLine> line;
    std::string error;
};

}  // namespace vanride
