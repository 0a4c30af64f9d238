#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "app/CommandLine.h"

namespace vanride {

// One option of the command line. The rows below are the whole command line:
// parsing, --help and the manual page all read them, so an option is added
// by adding its member to CommandLine and its row here.
struct OptionRow {
    enum class Kind {
        Flag,    // no value; sets its bool
        Number,  // a real number within the range
        Whole,   // a whole number within the range
        Text,    // any text but the empty one
        Choice,  // one of the row's words
        Size,    // WIDTHxHEIGHT, each within its range
    };
    struct Range {
        double min = 0;
        double max = 0;
    };
    struct Word {
        std::string_view word;
        int value;  // the member's value for the word (a bool or an enum)
    };
    using Member = std::variant<bool CommandLine::*, std::optional<double> CommandLine::*,
                                std::optional<int> CommandLine::*, std::optional<std::string> CommandLine::*,
                                CommandLine::Renderer CommandLine::*,
                                std::pair<int CommandLine::*, int CommandLine::*>>;

    std::string_view name;   // "--seconds"
    std::string_view alias = {};  // a short spelling ("-h"), or empty
    Kind kind;
    Member member;
    std::string_view value = {};  // the value as help writes it ("S"); choices write their words
    // What a missing value should have been ("a number of seconds"), and
    // what a wrong one is not ("a number of seconds ({min} or more)").
    std::string_view needs = {};
    std::string_view isNot = {};
    Range range = {};   // Number and Whole; Size: the width
    Range height = {};  // Size: the height
    std::vector<Word> words = {};
    // One paragraph; "{min}" and "{max}" stand for the range's ends.
    std::string_view help = {};
};

// A check across options, made once the whole line is read.
struct OptionRule {
    bool (*broken)(const CommandLine&);
    std::string_view error;
};

// Every option, in the order --help lists them.
const std::vector<OptionRow>& optionRows();
// Every check across options, in the order they are made.
const std::vector<OptionRule>& optionRules();
// The row whose name or alias is exactly this; null for none.
const OptionRow* findOptionRow(std::string_view name);

// What the game is, for --help and the manual page.
std::string_view optionsAbout();

// The range's ends as help and errors write them ("0", "320x240").
std::string rangeText(const OptionRow& row, bool max);
// A text of the row ("{min} to {max}") with its range's ends filled in.
std::string withRange(const OptionRow& row, std::string_view text);
// The value as help writes it: "S", "present|absent"; empty for a flag.
std::string valueText(const OptionRow& row);

}  // namespace vanride
