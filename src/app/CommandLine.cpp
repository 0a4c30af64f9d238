#include "app/CommandLine.h"

#include <fmt/format.h>

#include <charconv>
#include <cmath>

namespace vanride {

namespace {

template <class T>
std::optional<T> number(std::string_view text) {
    T value{};
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (ec != std::errc{} || ptr != end) return std::nullopt;
    return value;
}

}  // namespace

CommandLine::Result CommandLine::parse(const std::vector<std::string_view>& args) {
    CommandLine line;
    auto fail = [](std::string message) { return Result{std::nullopt, std::move(message)}; };

    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string_view arg = args[i];
        std::string_view value;
        bool hasValue = false;
        // "--option=value" and "--option value" both work.
        if (auto eq = arg.find('='); arg.starts_with("--") && eq != std::string_view::npos) {
            value = arg.substr(eq + 1);
            arg = arg.substr(0, eq);
            hasValue = true;
        }
        auto needValue = [&]() -> bool {
            if (hasValue) return true;
            if (i + 1 >= args.size()) return false;
            value = args[++i];
            hasValue = true;
            return true;
        };
        auto noValue = [&] { return !hasValue; };

        if (arg == "--help" || arg == "-h") {
            if (!noValue()) return fail(fmt::format("option {} takes no value", arg));
            line.help = true;
        } else if (arg == "--version") {
            if (!noValue()) return fail(fmt::format("option {} takes no value", arg));
            line.version = true;
        } else if (arg == "--headless") {
            if (!noValue()) return fail("option --headless takes no value");
            line.headless = true;
        } else if (arg == "--print-prefs") {
            if (!noValue()) return fail("option --print-prefs takes no value");
            line.printPrefs = true;
        } else if (arg == "--check-content") {
            if (!noValue()) return fail("option --check-content takes no value");
            line.checkContent = true;
        } else if (arg == "--offline") {
            if (!noValue()) return fail("option --offline takes no value");
            line.offline = true;
        } else if (arg == "--seconds") {
            if (!needValue()) return fail("option --seconds needs a number of seconds");
            auto s = number<double>(value);
            if (!s || !std::isfinite(*s) || *s < 0)
                return fail(fmt::format("--seconds: '{}' is not a number of seconds (0 or more)", value));
            line.seconds = *s;
        } else if (arg == "--prefs") {
            if (!needValue() || value.empty()) return fail("option --prefs needs a file path");
            line.prefsPath = std::string(value);
        } else if (arg == "--content") {
            if (!needValue() || value.empty()) return fail("option --content needs a folder");
            line.contentDir = std::string(value);
        } else if (arg == "--ads") {
            if (!needValue()) return fail("option --ads needs 'present' or 'absent'");
            if (value == "present")
                line.adsPresent = true;
            else if (value == "absent")
                line.adsPresent = false;
            else
                return fail(fmt::format("--ads: '{}' is neither 'present' nor 'absent'", value));
        } else if (arg == "--memory-mb") {
            if (!needValue()) return fail("option --memory-mb needs a number of megabytes");
            auto mb = number<int>(value);
            if (!mb || *mb <= 0) return fail(fmt::format("--memory-mb: '{}' is not a positive whole number", value));
            line.memoryMB = *mb;
        } else if (arg == "--scene") {
            if (!needValue() || value.empty()) return fail("option --scene needs a scene name");
            line.scene = std::string(value);
        } else if (arg == "--level") {
            if (!needValue()) return fail("option --level needs a level number");
            auto n = number<int>(value);
            if (!n || *n < 0 || *n > 4) return fail(fmt::format("--level: '{}' is not a level from 0 to 4", value));
            line.level = *n;
        } else if (arg == "--window") {
            if (!needValue()) return fail("option --window needs a size WIDTHxHEIGHT");
            const auto x = value.find('x');
            auto w = x == std::string_view::npos ? std::nullopt : number<int>(value.substr(0, x));
            auto h = x == std::string_view::npos ? std::nullopt : number<int>(value.substr(x + 1));
            if (!w || !h || *w < 320 || *h < 240 || *w > 7680 || *h > 4320)
                return fail(fmt::format("--window: '{}' is not a size from 320x240 to 7680x4320", value));
            line.windowWidth = *w;
            line.windowHeight = *h;
        } else if (arg == "--fullscreen") {
            if (!noValue()) return fail("option --fullscreen takes no value");
            line.fullscreen = true;
        } else if (arg == "--renderer") {
            if (!needValue()) return fail("option --renderer needs 'opengl' or 'software'");
            if (value == "opengl")
                line.renderer = Renderer::OpenGL;
            else if (value == "software")
                line.renderer = Renderer::Software;
            else
                return fail(fmt::format("--renderer: '{}' is neither 'opengl' nor 'software'", value));
        } else if (arg == "--screenshot") {
            if (!needValue() || value.empty()) return fail("option --screenshot needs a file path");
            line.screenshot = std::string(value);
        } else if (arg == "--physics") {
            if (!needValue()) return fail("option --physics needs 'bullet' or 'none'");
            if (value == "bullet")
                line.physics = true;
            else if (value == "none")
                line.physics = false;
            else
                return fail(fmt::format("--physics: '{}' is neither 'bullet' nor 'none'", value));
        } else if (arg == "--demo-drive") {
            if (!noValue()) return fail("option --demo-drive takes no value");
            line.demoDrive = true;
        } else if (arg == "--script") {
            if (!needValue() || value.empty()) return fail("option --script needs a file path");
            line.scriptPath = std::string(value);
        } else if (arg == "--autoplay") {
            if (!noValue()) return fail("option --autoplay takes no value");
            line.autoplay = true;
        } else if (arg == "--trace") {
            if (!noValue()) return fail("option --trace takes no value");
            line.trace = true;
        } else {
            return fail(fmt::format("unknown option '{}'", args[i]));
        }
    }
    if (line.screenshot && !line.seconds) return fail("option --screenshot needs --seconds: the frame to save is the last");
    if (line.screenshot && line.headless) return fail("option --screenshot needs the window, not --headless");
    if (line.autoplay && line.scriptPath) return fail("options --autoplay and --script cannot be used together");
    if (line.autoplay && !line.physics) return fail("option --autoplay drives the vans with Bullet: drop --physics none");
    if (line.autoplay && line.demoDrive) return fail("options --autoplay and --demo-drive cannot be used together");
    return {line, {}};
}

std::string CommandLine::usage() {
    return R"(Usage: vanride [options]

Drive a passenger van through five levels: pick passengers up, drive them
past the zoo, drop them off, earn cash.

Options:
  --headless          run without a window, on a virtual clock, as fast as it can
  --seconds S         stop after S seconds of game time
  --prefs PATH        keep the player's progress in PATH instead of the
                      user's data folder
  --print-prefs       print every stored key as key<TAB>kind<TAB>value, sorted,
                      and exit
  --check-content     check every scene file, print what is wrong and exit
                      (non-zero when anything is)
  --content DIR       read the scenes from DIR
  --ads present|absent
                      run with the simulated ad service or without any
                      (default: present)
  --offline           act as if the device had no internet connection
  --memory-mb N       act as if the device had N MB of memory
  --scene NAME        start in the scene NAME (e.g. GamePlay) instead of the
                      boot scene
  --level N           the place in the level list to play, 0 to 4 (default 0)
  --window WxH        the window's size in pixels (default 1280x720)
  --fullscreen        fill the screen
  --renderer opengl|software
                      draw with OpenGL or with the software renderer
                      (default: OpenGL, else the software renderer)
  --screenshot PATH   with --seconds: save the last frame as PNG and quit
  --physics bullet|none
                      move the vans with Bullet (the default) or without
                      any physics
  --demo-drive        hold the throttle down whenever the van can be driven
  --script FILE       play the timed input in FILE (press buttons by path,
                      hold driving inputs, wait, quit; see README.md)
  --autoplay          play the whole campaign by itself: press through the
                      menus, drive every level along its route, press Next
                      on every completion panel; exit 0 when the level list
                      is done, or 1 with one line naming the level and the
                      last volume reached when it gets stuck (headless it
                      runs as fast as it can)
  --trace             print every scene load, object shown or hidden, store
                      write and save, advert request and trigger entry, one
                      line each with the game time, to stdout
  --version           print the version and exit
  -h, --help          print this help and exit
)";
}

}  // namespace vanride
