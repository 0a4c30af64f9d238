/*
 * Turns an argument list into a CommandLine and prints the same table of option rows as help text
 * and as a manual page. For each argument parse() looks up the row and hands the value to store(),
 * which writes it through the row's pointer to member, so a row's kind settles both how the text
 * is read and what type of field it may fill. Rules that span several options run after the last
 * argument. No state is kept between calls, and a failed parse returns only the message, without
 * the half-filled line.
 */
#include "app/CommandLine.h"

#include <fmt/format.h>

#include <charconv>
#include <cmath>

#include "app/OptionTable.h"

namespace vanride {

namespace {

using Kind = OptionRow::Kind;

// The whole text has to be the number: "12" passes, while "12x" stops early with ptr before end,
// and an empty text or a value too large for T comes back as an error code.
template <class T>
std::optional<T> number(std::string_view text) {
    T value{};
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (ec != std::errc{} || ptr != end) return std::nullopt;
    return value;
}

// from_chars also reads "inf" and "nan" as doubles, so isfinite refuses them even for a row whose
// range has no real upper limit.
bool within(double v, OptionRow::Range r) { return std::isfinite(v) && v >= r.min && v <= r.max; }

// "'a' or 'b'", or with `neither` "neither 'a' nor 'b'" (three words: "'a', 'b' or 'c'").
std::string wordList(const OptionRow& row, bool neither) {
    std::string text = neither ? "neither " : "";
    for (std::size_t i = 0; i < row.words.size(); ++i) {
        if (i > 0) text += i + 1 < row.words.size() ? ", " : (neither ? " nor " : " or ");
        text += fmt::format("'{}'", row.words[i].word);
    }
    return text;
}

// T has to be the exact type inside the member's optional, since get_if yields null for any other
// alternative. The field is written only after every check, so a refused value leaves the line as
// it was.
template <class T>
bool storeNumber(const OptionRow& row, std::string_view value, CommandLine& line) {
    auto m = std::get_if<std::optional<T> CommandLine::*>(&row.member);
    auto v = number<T>(value);
    if (!m || !v || !within(*v, row.range)) return false;
    line.*(*m) = *v;
    return true;
}

// Stores the value in the row's member; false when the value is not one the
// row takes (or, a fault of the table, the member does not fit the kind).
bool store(const OptionRow& row, std::string_view value, CommandLine& line) {
    switch (row.kind) {
        case Kind::Flag:
            if (auto m = std::get_if<bool CommandLine::*>(&row.member)) {
                line.*(*m) = true;
                return true;
            }
            return false;
        case Kind::Number: return storeNumber<double>(row, value, line);
        case Kind::Whole: return storeNumber<int>(row, value, line);
        case Kind::Text: {
            auto m = std::get_if<std::optional<std::string> CommandLine::*>(&row.member);
            if (!m || value.empty()) return false;
            line.*(*m) = std::string(value);
            return true;
        }
        case Kind::Choice:
            // The word has to match exactly, capitals included. Its number then becomes a bool
            // (anything but 0 is true) or is cast to Renderer, so the table's numbers must follow
            // that enum's order: Auto 0, OpenGL 1, Software 2.
            for (const auto& w : row.words) {
                if (w.word != value) continue;
                if (auto m = std::get_if<bool CommandLine::*>(&row.member)) {
                    line.*(*m) = w.value != 0;
                    return true;
                }
                if (auto m = std::get_if<CommandLine::Renderer CommandLine::*>(&row.member)) {
                    line.*(*m) = static_cast<CommandLine::Renderer>(w.value);
                    return true;
                }
                return false;
            }
            return false;
        case Kind::Size: {
            auto m = std::get_if<std::pair<int CommandLine::*, int CommandLine::*>>(&row.member);
            // The split is at the first 'x': "1280x720" gives 1280 and 720, while "1280x720x2"
            // leaves "720x2", which number() refuses. Both halves are checked before either is
            // written, so a bad height cannot leave a new width behind.
            const auto x = value.find('x');
            if (!m || x == std::string_view::npos) return false;
            auto w = number<int>(value.substr(0, x));
            auto h = number<int>(value.substr(x + 1));
            if (!w || !h || !within(*w, row.range) || !within(*h, row.height)) return false;
            line.*(m->first) = *w;
            line.*(m->second) = *h;
            return true;
        }
    }
    return false;
}

// "--name VALUE", or "-h, --help" for a row with a short spelling.
std::string spelling(const OptionRow& row) {
    std::string text = row.alias.empty() ? std::string(row.name) : fmt::format("{}, {}", row.alias, row.name);
    if (const auto v = valueText(row); !v.empty()) text += " " + v;
    return text;
}

// Words of `text` laid out in lines of at most `width` columns, every line
// after the first indented by `indent` spaces; the first starts at `column`.
std::string wrap(std::string_view text, std::size_t indent, std::size_t column, std::size_t width) {
    std::string out;
    std::size_t at = column;
    bool lineEmpty = true;
    while (!text.empty()) {
        const auto start = text.find_first_not_of(' ');
        if (start == std::string_view::npos) break;
        text.remove_prefix(start);
        const auto word = text.substr(0, text.find(' '));
        text.remove_prefix(word.size());
        // The 1 is the space before the word. With a width of 78 and 70 columns used, a word of 7
        // letters ends at 78 and stays, and one of 8 moves down. A word longer than the width is
        // kept whole on its own line, because an empty line is never broken.
        if (!lineEmpty && at + 1 + word.size() > width) {
            out += '\n' + std::string(indent, ' ');
            at = indent;
            lineEmpty = true;
        }
        if (!lineEmpty) out += ' ', ++at;
        out += word;
        at += word.size();
        lineEmpty = false;
    }
    return out;
}

// Text for a manual page: its own escapes, and no line may open with a
// control character.
std::string roff(std::string_view text) {
    std::string out;
    for (char c : text) {
        if (c == '\\')
            out += "\\e";
        else if (c == '-')
            out += "\\-";
        else
            out += c;
    }
    // `\&` prints nothing but keeps the dot or quote from being the line's first character. Only
    // the start of the text is checked, so callers pass one line at a time.
    if (!out.empty() && (out[0] == '.' || out[0] == '\'')) out.insert(0, "\\&");
    return out;
}

}  // namespace

CommandLine::Result CommandLine::parse(const std::vector<std::string_view>& args) {
    CommandLine line;
    auto fail = [](std::string message) { return Result{std::nullopt, std::move(message)}; };

    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string_view arg = args[i];
        std::optional<std::string_view> value;
        // "--option=value" and "--option value" both work.
        if (auto eq = arg.find('='); arg.starts_with("--") && eq != std::string_view::npos) {
            // An empty value after '=' still counts as given, so the next argument is not taken in
            // its place.
            value = arg.substr(eq + 1);
            arg = arg.substr(0, eq);
        }
        const OptionRow* row = findOptionRow(arg);
        if (!row) return fail(fmt::format("unknown option '{}'", args[i]));
        if (row->kind == Kind::Flag) {
            if (value) return fail(fmt::format("option {} takes no value", arg));
            store(*row, {}, line);
            continue;
        }
        // The next argument is taken whatever it looks like: "--seconds --trace" tries "--trace"
        // as the number and fails there. Moving i on here keeps the loop from reading the value
        // again as an option.
        if (!value && i + 1 < args.size()) value = args[++i];
        // An empty text value is reported as missing. For the other kinds an empty value goes on
        // to store(), which refuses it with the "is not" message.
        if (!value || (value->empty() && row->kind == Kind::Text)) {
            const std::string needs = row->kind == Kind::Choice ? wordList(*row, false) : std::string(row->needs);
            return fail(fmt::format("option {} needs {}", row->name, needs));
        }
        if (!store(*row, *value, line)) {
            const std::string isNot =
                row->kind == Kind::Choice ? wordList(*row, true) : "not " + withRange(*row, row->isNot);
            return fail(fmt::format("{}: '{}' is {}", row->name, *value, isNot));
        }
    }
    // These rules compare options with each other, so they wait until the whole line is read; that
    // way the order of the options does not matter. The first broken rule gives the message.
    for (const OptionRule& rule : optionRules())
        if (rule.broken(line)) return fail(std::string(rule.error));
    return {line, {}};
}

std::string CommandLine::usage() {
    constexpr std::size_t kWidth = 78, kHelpColumn = 22;
    std::string out = "Usage: vanride [options]\n\n" + wrap(optionsAbout(), 0, 0, kWidth) + "\n\nOptions:\n";
    for (const OptionRow& row : optionRows()) {
        const std::string head = "  " + spelling(row);
        out += head;
        // At least two spaces part an option from its help. A head of 20 characters is padded to
        // column 22, and one of 21 sends the help to the next line. Both ways end at column 22,
        // which is where wrap() is told to start counting.
        if (head.size() + 2 > kHelpColumn)
            out += '\n' + std::string(kHelpColumn, ' ');
        else
            out += std::string(kHelpColumn - head.size(), ' ');
        out += wrap(withRange(row, row.help), kHelpColumn, kHelpColumn, kWidth) + '\n';
    }
    return out;
}

std::string CommandLine::manual(std::string_view version) {
    std::string out = fmt::format(".TH VANRIDE 6 \"\" \"vanride {}\" \"Games\"\n", roff(version));
    out += ".SH NAME\nvanride \\- drive a passenger van through five levels\n";
    out += ".SH SYNOPSIS\n.B vanride\n[\\fIoptions\\fR]\n";
    out += ".SH DESCRIPTION\n" + roff(optionsAbout()) + "\n";
    out += ".SH OPTIONS\n";
    for (const OptionRow& row : optionRows()) {
        // `.TP` takes the next line as the tag and what follows as its indented text, so the
        // alias, name and value must share one line and the help must start a new one.
        out += ".TP\n";
        if (!row.alias.empty()) out += fmt::format("\\fB{}\\fR, ", roff(row.alias));
        out += fmt::format("\\fB{}\\fR", roff(row.name));
        if (const auto v = valueText(row); !v.empty()) out += fmt::format(" \\fI{}\\fR", roff(v));
        out += '\n' + roff(withRange(row, row.help)) + '\n';
    }
    out += ".SH ENVIRONMENT\n.TP\n.B VANRIDE_CONTENT\n";
    out += "the folder to read the scenes from when \\fB\\-\\-content\\fR is not given\n";
    out += ".SH FILES\n.TP\n.I $XDG_DATA_HOME/vanride/prefs.sqlite\n";
    out += "the player's progress (\\fI~/.local/share/vanride/prefs.sqlite\\fR when XDG_DATA_HOME is not set); "
           "\\fB\\-\\-prefs\\fR puts it elsewhere\n";
    out += ".SH EXIT STATUS\n0 when the run ends as asked; 2 for a command line or a script that cannot be used; "
           "1 for other failures: content with faults, an autoplay that gets stuck, output that cannot be "
           "written.\n";
    return out;
}

}  // namespace vanride
