/*
 * Holds the command line as data: one table of options and one list of checks across options, each
 * built on first use and then handed out by const reference. Looking up an option goes through a
 * map from its spelling to its row; the map points into the table, so the table must stay
 * unchanged once built. The remaining functions turn a row into words for help and errors: a range
 * end becomes text, that text replaces the placeholders in a sentence, and a choice's words are
 * joined into one value.
 */
#include "app/OptionTable.h"

#include <fmt/format.h>

#include <limits>
#include <unordered_map>

namespace vanride {

namespace {

using K = OptionRow::Kind;
using CL = CommandLine;
// Marks a range without an upper end. Any finite value compares below it, so a bounds check needs
// no special case, and number() recognises it by equality.
constexpr double kNoEnd = std::numeric_limits<double>::infinity();
// The largest int kept as a double, because Range holds doubles. A double represents each 32-bit
// int exactly, so the limit 2147483647 is not rounded.
constexpr double kIntMax = std::numeric_limits<int>::max();

// The type of the member pointer picks the variant's alternative, so it has to fit the row's kind:
// &CL::seconds selects the optional<double> one for a Number. Designated initialisers must follow
// the order in which OptionRow declares its fields, or the row does not compile. A Choice keeps
// its words' values as int, so true is stored as 1 and the scoped Renderer enum needs its explicit
// cast.
std::vector<OptionRow> buildRows() {
    return {
        {.name = "--headless",
         .kind = K::Flag,
         .member = &CL::headless,
         .help = "run without a window, on a virtual clock, as fast as it can"},
        {.name = "--seconds",
         .kind = K::Number,
         .member = &CL::seconds,
         .value = "S",
         .needs = "a number of seconds",
         .isNot = "a number of seconds ({min} or more)",
         .range = {0, kNoEnd},
         .help = "stop after S seconds of game time"},
        {.name = "--prefs",
         .kind = K::Text,
         .member = &CL::prefsPath,
         .value = "PATH",
         .needs = "a file path",
         .help = "keep the player's progress in PATH instead of the user's data folder"},
        {.name = "--print-prefs",
         .kind = K::Flag,
         .member = &CL::printPrefs,
         .help = "print every stored key as key<TAB>kind<TAB>value, sorted, and exit"},
        {.name = "--check-content",
         .kind = K::Flag,
         .member = &CL::checkContent,
         .help = "check every scene file, print what is wrong and exit (non-zero when anything is)"},
        {.name = "--content",
         .kind = K::Text,
         .member = &CL::contentDir,
         .value = "DIR",
         .needs = "a folder",
         .help = "read the scenes from DIR"},
        {.name = "--ads",
         .kind = K::Choice,
         .member = &CL::adsPresent,
         .words = {{"present", true}, {"absent", false}},
         .help = "run with the simulated ad service or without any (default: present)"},
        {.name = "--offline",
         .kind = K::Flag,
         .member = &CL::offline,
         .help = "act as if the device had no internet connection"},
        {.name = "--memory-mb",
         .kind = K::Whole,
         .member = &CL::memoryMB,
         .value = "N",
         .needs = "a number of megabytes",
         .isNot = "a positive whole number",
         .range = {1, kIntMax},
         .help = "act as if the device had N MB of memory"},
        {.name = "--scene",
         .kind = K::Text,
         .member = &CL::scene,
         .value = "NAME",
         .needs = "a scene name",
         .help = "start in the scene NAME (e.g. GamePlay) instead of the boot scene"},
        {.name = "--level",
         .kind = K::Whole,
         .member = &CL::level,
         .value = "N",
         .needs = "a level number",
         .isNot = "a level from {min} to {max}",
         .range = {0, 4},
         .help = "the place in the level list to play, {min} to {max} (default 0)"},
        {.name = "--window",
         .kind = K::Size,
         .member = std::pair{&CL::windowWidth, &CL::windowHeight},
         .value = "WxH",
         .needs = "a size WIDTHxHEIGHT",
         .isNot = "a size from {min} to {max}",
         .range = {320, 7680},
         .height = {240, 4320},
         .help = "the window's size in pixels (default 1280x720)"},
        {.name = "--fullscreen", .kind = K::Flag, .member = &CL::fullscreen, .help = "fill the screen"},
        {.name = "--renderer",
         .kind = K::Choice,
         .member = &CL::renderer,
         .words = {{"opengl", int(CL::Renderer::OpenGL)}, {"software", int(CL::Renderer::Software)}},
         .help = "draw with OpenGL or with the software renderer (default: OpenGL, else the software renderer)"},
        {.name = "--screenshot",
         .kind = K::Text,
         .member = &CL::screenshot,
         .value = "PATH",
         .needs = "a file path",
         .help = "with --seconds: save the last frame as PNG and quit"},
        {.name = "--physics",
         .kind = K::Choice,
         .member = &CL::physics,
         .words = {{"bullet", true}, {"none", false}},
         .help = "move the vans with Bullet (the default) or without any physics"},
        {.name = "--demo-drive",
         .kind = K::Flag,
         .member = &CL::demoDrive,
         .help = "hold the throttle down whenever the van can be driven"},
        {.name = "--script",
         .kind = K::Text,
         .member = &CL::scriptPath,
         .value = "FILE",
         .needs = "a file path",
         .help = "play the timed input in FILE (press buttons by path, hold driving inputs, wait, quit; see "
                 "README.md)"},
        {.name = "--autoplay",
         .kind = K::Flag,
         .member = &CL::autoplay,
         .help = "play the whole campaign by itself: press through the menus, drive every level along its "
                 "route, press Next on every completion panel; exit 0 when the level list is done, or 1 with "
                 "one line naming the level and the last volume reached when it gets stuck (headless it runs "
                 "as fast as it can)"},
        {.name = "--trace",
         .kind = K::Flag,
         .member = &CL::trace,
         .help = "print every scene load, object shown or hidden, store write and save, advert request and "
                 "trigger entry, one line each with the game time, to stdout"},
        {.name = "--record",
         .kind = K::Text,
         .member = &CL::recordPath,
         .value = "FILE",
         .needs = "a file path",
         .help = "write what the player does to the record FILE as the game goes, and the run's trace to "
                 "FILE.trace (see README.md)"},
        {.name = "--replay",
         .kind = K::Text,
         .member = &CL::replayPath,
         .value = "FILE",
         .needs = "a file path",
         .help = "play the record FILE back headless, frame by frame, to the same trace and store"},
        {.name = "--version", .kind = K::Flag, .member = &CL::version, .help = "print the version and exit"},
        {.name = "--help", .alias = "-h", .kind = K::Flag, .member = &CL::help, .help = "print this help and exit"},
    };
}

// Each test returns true when the rule is broken, and captures nothing, so it converts to the
// plain function pointer in OptionRule. Order counts where a line breaks several rules:
// --screenshot with --headless but without --seconds breaks the first two, and the one about
// --seconds comes first.
std::vector<OptionRule> buildRules() {
    return {
        {[](const CL& l) { return l.screenshot && !l.seconds; },
         "option --screenshot needs --seconds: the frame to save is the last"},
        {[](const CL& l) { return l.screenshot && l.headless; }, "option --screenshot needs the window, not --headless"},
        {[](const CL& l) { return l.autoplay && l.scriptPath.has_value(); },
         "options --autoplay and --script cannot be used together"},
        {[](const CL& l) { return l.autoplay && !l.physics; },
         "option --autoplay drives the vans with Bullet: drop --physics none"},
        {[](const CL& l) { return l.autoplay && l.demoDrive; },
         "options --autoplay and --demo-drive cannot be used together"},
        {[](const CL& l) { return l.recordPath && l.replayPath; },
         "options --record and --replay cannot be used together"},
        {[](const CL& l) { return l.replayPath && (l.scriptPath || l.autoplay || l.demoDrive); },
         "option --replay plays the record's own input: drop --script, --autoplay and --demo-drive"},
        {[](const CL& l) { return l.recordPath && l.autoplay; },
         "options --record and --autoplay cannot be used together (the autoplay plays the same way each time)"},
        {[](const CL& l) { return l.replayPath && l.screenshot; },
         "option --replay runs headless: drop --screenshot"},
        {[](const CL& l) {
             // The optional members count as soon as they are given, whatever their value, so
             // --level 0 is refused along with --replay. The two bools can only show a value that
             // differs from the default: --ads present leaves adsPresent true and passes, while
             // --ads absent breaks the rule.
             return l.replayPath && (l.scene || l.level || !l.adsPresent || l.offline || l.memoryMB || !l.physics);
         },
         "option --replay takes the scene, level, ads, device and physics from the record: drop those options"},
    };
}

// Writes a range end as a whole number, so 320.0 becomes "320". The cast drops any fraction: an
// end of 0.5 would read "0", so the table's ends need to be whole.
std::string number(double v) {
    // Must come before the cast, since converting infinity to an integer is undefined.
    if (v == kNoEnd) return "no end";
    return fmt::format("{}", static_cast<long long>(v));
}

}  // namespace

const std::vector<OptionRow>& optionRows() {
    // Built by the first call and kept until the program ends. Nothing is appended afterwards, so
    // references and pointers to single rows stay valid.
    static const std::vector<OptionRow> rows = buildRows();
    return rows;
}

const std::vector<OptionRule>& optionRules() {
    static const std::vector<OptionRule> rules = buildRules();
    return rules;
}

// Matches the whole spelling, case included: "--help" and "-h" give the same row, but
// "--seconds=5" gives null, so a joined value must be split off before asking.
const OptionRow* findOptionRow(std::string_view name) {
    // The keys are views and the values are pointers into the rows, so nothing is copied. Calling
    // optionRows() inside this initialiser completes the table first, which also means it is
    // destroyed after the map.
    static const auto byName = [] {
        std::unordered_map<std::string_view, const OptionRow*> m;
        for (const OptionRow& row : optionRows()) {
            // emplace keeps the entry that is already there, so a second row with the same name or
            // alias would never be found, and without any error.
            m.emplace(row.name, &row);
            // Without this test the rows that have no alias would register the empty string, and
            // looking up an empty name would return a row instead of null.
            if (!row.alias.empty()) m.emplace(row.alias, &row);
        }
        return m;
    }();
    auto it = byName.find(name);
    return it == byName.end() ? nullptr : it->second;
}

std::string_view optionsAbout() {
    return "Drive a passenger van through five levels: pick passengers up, drive them past the zoo, drop them "
           "off, earn cash.";
}

// A Size joins the same end of both ranges: for --window, max gives "7680x4320". For --seconds,
// max gives "no end". A row that sets no range has zeros at both ends and reads "0".
std::string rangeText(const OptionRow& row, bool max) {
    const double w = max ? row.range.max : row.range.min;
    if (row.kind == OptionRow::Kind::Size) return number(w) + "x" + number(max ? row.height.max : row.height.min);
    return number(w);
}

std::string withRange(const OptionRow& row, std::string_view text) {
    // Replaced by hand, not by a format string: a brace in a help line is
    // then only a brace.
    std::string out(text);
    // Two passes over the text, first for {min} and then for {max}; each replaces every
    // occurrence, and a text with neither comes back unchanged. For --level, "a level from {min}
    // to {max}" becomes "a level from 0 to {max}" and then "a level from 0 to 4".
    for (auto [key, max] : {std::pair{std::string_view("{min}"), false}, std::pair{std::string_view("{max}"), true}})
        for (auto at = out.find(key); at != std::string::npos;) {
            const std::string end = rangeText(row, max);
            out.replace(at, key.size(), end);
            // Continues behind the inserted text, whose length can differ from the placeholder's.
            // In the --level example {min} stands at 13 and "0" is one character long, so the
            // search resumes at 14.
            at = out.find(key, at + end.size());
        }
    return out;
}

std::string valueText(const OptionRow& row) {
    // Only a Choice has its value text put together here; the others return the row's own, which
    // is empty for a flag.
    if (row.kind != OptionRow::Kind::Choice) return std::string(row.value);
    std::string text;
    for (const auto& w : row.words) {
        // The bar goes before each word but the first, so none is left at the end: "opengl", then
        // "opengl|software".
        if (!text.empty()) text += '|';
        text += w.word;
    }
    return text;
}

}  // namespace vanride
