/*
 * Checks the command line parser both by fixed examples, with literal values and exact messages,
 * and by walking the option table, where each row supplies its own name, kind, range and words. A
 * parse yields either a filled `line` or an `error` text, so tests assert `line` before they read
 * through it. A row added to the table is picked up by the loops at the end, which try its values,
 * range ends, help and manual entry; the wording of its value errors is only pinned by an entry in
 * the list of bad lines.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/CommandLine.h"
#include "app/OptionTable.h"

namespace vanride {
namespace {

// Lets the tests pass a braced list of literals. The views point into those literals, so nothing
// dangles during the call.
CommandLine::Result parse(std::vector<std::string_view> args) { return CommandLine::parse(args); }

TEST(CommandLine, ParsesEveryOption) {
    // Both spellings are mixed on purpose: --memory-mb=4000 carries its value in the same
    // argument, the others take it from the next one.
    auto r = parse({"--headless", "--seconds", "7", "--prefs", "/tmp/x.sqlite", "--ads", "absent", "--offline",
                    "--memory-mb=4000", "--content", "c", "--scene", "GamePlay", "--level", "3"});
    ASSERT_TRUE(r.line) << r.error;
    EXPECT_TRUE(r.line->headless);
    EXPECT_DOUBLE_EQ(*r.line->seconds, 7);
    EXPECT_EQ(*r.line->prefsPath, "/tmp/x.sqlite");
    // Ads are present by default, so "absent" is the value that shows the option was read.
    EXPECT_FALSE(r.line->adsPresent);
    EXPECT_TRUE(r.line->offline);
    EXPECT_EQ(*r.line->memoryMB, 4000);
    EXPECT_EQ(*r.line->contentDir, "c");
    EXPECT_EQ(*r.line->scene, "GamePlay");
    EXPECT_EQ(*r.line->level, 3);
}

TEST(CommandLine, ParsesTheWindowOptions) {
    // --screenshot is accepted here because --seconds is given and --headless is not; either
    // condition broken is an error in the list of bad lines.
    auto r = parse({"--window", "1920x1080", "--fullscreen", "--renderer", "software", "--seconds", "3",
                    "--screenshot", "/tmp/shot.png", "--demo-drive"});
    ASSERT_TRUE(r.line) << r.error;
    EXPECT_EQ(r.line->windowWidth, 1920);
    EXPECT_EQ(r.line->windowHeight, 1080);
    EXPECT_TRUE(r.line->fullscreen);
    EXPECT_EQ(r.line->renderer, CommandLine::Renderer::Software);
    EXPECT_EQ(*r.line->screenshot, "/tmp/shot.png");
    EXPECT_TRUE(r.line->demoDrive);
    r = parse({"--renderer=opengl"});
    ASSERT_TRUE(r.line) << r.error;
    EXPECT_EQ(r.line->renderer, CommandLine::Renderer::OpenGL);
    // The size is back at its default of 1280x720, not the 1920x1080 of the parse above: one parse
    // leaves nothing behind for the next.
    EXPECT_EQ(r.line->windowWidth, 1280);
    EXPECT_EQ(r.line->windowHeight, 720);
}

TEST(CommandLine, DefaultsRunWithAdsInAWindow) {
    auto r = parse({});
    ASSERT_TRUE(r.line);
    EXPECT_FALSE(r.line->headless);
    EXPECT_TRUE(r.line->adsPresent);
    // Empty, not zero: 0 is a value --seconds accepts, so the two must stay distinguishable.
    EXPECT_FALSE(r.line->seconds);
}

struct BadLine {
    // The parameters are kept until the tests run, long after the list is built, so these views
    // must point at string literals and not at temporary strings.
    std::vector<std::string_view> args;
    std::string error;
};

class CommandLineErrors : public ::testing::TestWithParam<BadLine> {};

// Each entry must give no line at all, and its message must match to the letter, so changing a
// message in the parser means changing it here too.
TEST_P(CommandLineErrors, NamesWhatIsWrong) {
    auto r = CommandLine::parse(GetParam().args);
    EXPECT_FALSE(r.line);
    EXPECT_EQ(r.error, GetParam().error);
}

// An empty value is not treated alike everywhere: "--prefs=" counts as a missing value, while
// "--seconds=" and "--renderer=" are reported as the bad value ''. Ranges are probed just outside
// their ends, such as level 5 where 4 is the last, height 239 where 240 is the least and width
// 7681 where 7680 is the most.
INSTANTIATE_TEST_SUITE_P(
    Table, CommandLineErrors,
    ::testing::Values(BadLine{{"--bogus"}, "unknown option '--bogus'"},
                      BadLine{{"play"}, "unknown option 'play'"},
                      BadLine{{"--seconds"}, "option --seconds needs a number of seconds"},
                      BadLine{{"--seconds", "abc"}, "--seconds: 'abc' is not a number of seconds (0 or more)"},
                      BadLine{{"--seconds", "-1"}, "--seconds: '-1' is not a number of seconds (0 or more)"},
                      BadLine{{"--seconds", "inf"}, "--seconds: 'inf' is not a number of seconds (0 or more)"},
                      BadLine{{"--seconds", "7s"}, "--seconds: '7s' is not a number of seconds (0 or more)"},
                      BadLine{{"--ads", "maybe"}, "--ads: 'maybe' is neither 'present' nor 'absent'"},
                      BadLine{{"--ads"}, "option --ads needs 'present' or 'absent'"},
                      BadLine{{"--memory-mb", "0"}, "--memory-mb: '0' is not a positive whole number"},
                      BadLine{{"--memory-mb", "4k"}, "--memory-mb: '4k' is not a positive whole number"},
                      BadLine{{"--prefs"}, "option --prefs needs a file path"},
                      BadLine{{"--prefs="}, "option --prefs needs a file path"},
                      BadLine{{"--headless=yes"}, "option --headless takes no value"},
                      BadLine{{"--level", "5"}, "--level: '5' is not a level from 0 to 4"},
                      BadLine{{"--level", "-1"}, "--level: '-1' is not a level from 0 to 4"},
                      BadLine{{"--scene"}, "option --scene needs a scene name"},
                      BadLine{{"--window", "big"}, "--window: 'big' is not a size from 320x240 to 7680x4320"},
                      BadLine{{"--window", "100x100"}, "--window: '100x100' is not a size from 320x240 to 7680x4320"},
                      BadLine{{"--window", "1280x"}, "--window: '1280x' is not a size from 320x240 to 7680x4320"},
                      BadLine{{"--renderer", "vulkan"}, "--renderer: 'vulkan' is neither 'opengl' nor 'software'"},
                      BadLine{{"--screenshot", "a.png"}, "option --screenshot needs --seconds: the frame to save is the last"},
                      BadLine{{"--headless", "--seconds", "1", "--screenshot", "a.png"},
                              "option --screenshot needs the window, not --headless"},
                      // One of each kind of row, each way a value can be wrong.
                      BadLine{{"--seconds="}, "--seconds: '' is not a number of seconds (0 or more)"},
                      BadLine{{"--seconds", "nan"}, "--seconds: 'nan' is not a number of seconds (0 or more)"},
                      BadLine{{"--fullscreen=no"}, "option --fullscreen takes no value"},
                      BadLine{{"--help=1"}, "option --help takes no value"},
                      BadLine{{"-h=1"}, "unknown option '-h=1'"},
                      BadLine{{"-x"}, "unknown option '-x'"},
                      BadLine{{"--Headless"}, "unknown option '--Headless'"},
                      BadLine{{"--level", "2.5"}, "--level: '2.5' is not a level from 0 to 4"},
                      BadLine{{"--level"}, "option --level needs a level number"},
                      BadLine{{"--memory-mb", "99999999999"}, "--memory-mb: '99999999999' is not a positive whole number"},
                      BadLine{{"--memory-mb"}, "option --memory-mb needs a number of megabytes"},
                      BadLine{{"--content="}, "option --content needs a folder"},
                      BadLine{{"--script", ""}, "option --script needs a file path"},
                      BadLine{{"--screenshot"}, "option --screenshot needs a file path"},
                      BadLine{{"--physics"}, "option --physics needs 'bullet' or 'none'"},
                      BadLine{{"--physics=Bullet"}, "--physics: 'Bullet' is neither 'bullet' nor 'none'"},
                      BadLine{{"--renderer"}, "option --renderer needs 'opengl' or 'software'"},
                      BadLine{{"--renderer="}, "--renderer: '' is neither 'opengl' nor 'software'"},
                      BadLine{{"--window"}, "option --window needs a size WIDTHxHEIGHT"},
                      BadLine{{"--window", "320x239"}, "--window: '320x239' is not a size from 320x240 to 7680x4320"},
                      BadLine{{"--window", "7681x4320"}, "--window: '7681x4320' is not a size from 320x240 to 7680x4320"},
                      BadLine{{"--window", "x720"}, "--window: 'x720' is not a size from 320x240 to 7680x4320"},
                      // The first fault is the one named.
                      BadLine{{"--level", "9", "--bogus"}, "--level: '9' is not a level from 0 to 4"}));

// A value the row takes that is not the default, so that parsing it shows.
std::string sampleValue(const OptionRow& row) {
    // Numbers and sizes use the low end of their range, which must differ from what the base line
    // holds: 320x240 against the default 1280x720, for example. A flag has no value and a choice
    // has its words tried by the caller, so both give an empty string.
    switch (row.kind) {
        case OptionRow::Kind::Flag: return {};
        case OptionRow::Kind::Number:
        case OptionRow::Kind::Whole:
        case OptionRow::Kind::Size: return rangeText(row, false);
        case OptionRow::Kind::Text: return "x";
        case OptionRow::Kind::Choice: return {};
    }
    return {};
}

TEST(CommandLineTable, EveryRowSetsItsMemberAndNothingElseFails) {
    // --screenshot is only taken with --seconds; every other row stands alone.
    const std::vector<std::string_view> base{"--seconds", "1"};
    // The line each row is compared with; it already holds --seconds 1.
    const CommandLine before = *CommandLine::parse(base).line;
    for (const OptionRow& row : optionRows()) {
        std::vector<std::string> values;
        // Every word of a choice is tried, since one of them may be the default: "--ads present"
        // alone would change nothing.
        if (row.kind == OptionRow::Kind::Choice)
            for (const auto& w : row.words) values.emplace_back(w.word);
        else
            values.push_back(sampleValue(row));
        bool changed = false;
        for (const std::string& v : values) {
            std::vector<std::string_view> args = base;
            // The row for --seconds puts that option in the list twice. It can only count as
            // changed if a repeated option is accepted and the later value wins.
            args.push_back(row.name);
            if (row.kind != OptionRow::Kind::Flag) args.push_back(v);
            auto r = CommandLine::parse(args);
            ASSERT_TRUE(r.line) << row.name << " " << v << ": " << r.error;
            // Gathered over all the values of the row: one that differs from the base line is
            // enough, and a default among them does no harm.
            changed |= !(*r.line == before);
            // "--name=value" reads the same as "--name value".
            if (row.kind != OptionRow::Kind::Flag) {
                // Kept in a named string because the parser is given a view of it.
                const std::string joined = std::string(row.name) + "=" + v;
                auto same = CommandLine::parse({base[0], base[1], joined});
                ASSERT_TRUE(same.line) << joined << ": " << same.error;
                EXPECT_EQ(*same.line, *r.line) << joined;
            }
        }
        EXPECT_TRUE(changed) << row.name << " leaves the line as it was";
        if (row.kind != OptionRow::Kind::Flag) {
            // The name stands alone, without the base arguments. For --screenshot this also shows
            // that the missing value is reported before the missing --seconds.
            auto missing = CommandLine::parse({row.name});
            ASSERT_FALSE(missing.line) << row.name;
            EXPECT_TRUE(missing.error.starts_with("option " + std::string(row.name) + " needs ")) << missing.error;
        }
        if (!row.alias.empty()) {
            // An alias must give the same line as the long name, compared as a whole.
            auto shortForm = CommandLine::parse({row.alias});
            ASSERT_TRUE(shortForm.line) << row.alias;
            EXPECT_EQ(*shortForm.line, *CommandLine::parse({row.name}).line);
        }
    }
}

TEST(CommandLineTable, RangesAreInclusiveAtBothEnds) {
    for (const OptionRow& row : optionRows()) {
        // Only these two kinds are tried at both ends; --seconds, for one, is described as "0 or
        // more" and has no upper end to try.
        if (row.kind != OptionRow::Kind::Whole && row.kind != OptionRow::Kind::Size) continue;
        // For --level this parses 0 and then 4, for --window 320x240 and then 7680x4320.
        for (bool max : {false, true}) {
            const std::string end = rangeText(row, max);
            auto r = CommandLine::parse({row.name, end});
            EXPECT_TRUE(r.line) << row.name << " " << end << ": " << r.error;
        }
    }
    auto below = CommandLine::parse({"--level", "-1"});
    EXPECT_FALSE(below.line);
    auto top = CommandLine::parse({"--window", "7680x4320"});
    ASSERT_TRUE(top.line) << top.error;
    EXPECT_EQ(top.line->windowWidth, 7680);
    EXPECT_EQ(top.line->windowHeight, 4320);
}

TEST(CommandLineTable, HelpAndManualListEveryRowWithItsRange) {
    const std::string help = CommandLine::usage();
    const std::string manual = CommandLine::manual("9.8.7");
    std::size_t last = 0;
    for (const OptionRow& row : optionRows()) {
        // Help lists the rows in the table's order, each with its value.
        const std::string head = std::string(row.name) + (valueText(row).empty() ? "" : " " + valueText(row));
        // The two leading spaces and the alias are part of the search, so an option merely
        // mentioned in another's description is not taken for its own entry.
        const auto at = help.find("  " + (row.alias.empty() ? "" : std::string(row.alias) + ", ") + head);
        // Must stop the test here: npos is larger than any position and would pass the order check
        // below.
        ASSERT_NE(at, std::string::npos) << head << "\n" << help;
        EXPECT_GT(at, last) << head;
        last = at;
        // The manual writes a dash as \-.
        std::string escaped;
        // --memory-mb becomes \-\-memory\-mb, with one backslash before each dash.
        for (char c : row.name) escaped += c == '-' ? std::string("\\-") : std::string(1, c);
        EXPECT_NE(manual.find("\\fB" + escaped + "\\fR"), std::string::npos) << escaped;
    }
    // The descriptions hold placeholders for the ends of a range; none of these may survive into
    // the printed text. The level's "0 to 4" below shows them filled in.
    EXPECT_EQ(help.find("{min}"), std::string::npos);
    EXPECT_EQ(manual.find("{max}"), std::string::npos);
    EXPECT_NE(help.find("the place in the level list to play, 0 to 4"), std::string::npos) << help;
    EXPECT_NE(manual.find("the place in the level list to play, 0 to 4"), std::string::npos);
    EXPECT_TRUE(manual.starts_with(".TH VANRIDE 6 \"\" \"vanride 9.8.7\"")) << manual.substr(0, 80);
    // Help fits a terminal of 80 columns.
    std::size_t lineStart = 0;
    // Runs one past the last character so that a final line without a newline is measured too. If
    // the text ends in a newline, that extra round measures an empty line.
    for (std::size_t i = 0; i <= help.size(); ++i) {
        if (i < help.size() && help[i] != '\n') continue;
        EXPECT_LE(i - lineStart, 78u) << help.substr(lineStart, i - lineStart);
        lineStart = i + 1;
    }
    // One tagged paragraph a row.
    const auto from = manual.find(".SH OPTIONS\n");
    ASSERT_NE(from, std::string::npos);
    // The section runs up to the next heading. Its own heading is not found again, because the
    // newline before it lies outside the search. If no heading follows, the length is huge and
    // substr stops at the end of the text.
    const std::string options = manual.substr(from, manual.find("\n.SH ", from) - from);
    std::size_t requests = 0;
    // Moves on by a single character after each match, because the newline that ends one request
    // can also begin the next.
    for (std::size_t at = 0; (at = options.find("\n.TP\n", at)) != std::string::npos; ++at) ++requests;
    // Equality catches a row left out as well as a paragraph that belongs to no row.
    EXPECT_EQ(requests, optionRows().size());
}

}  // namespace
}  // namespace vanride
