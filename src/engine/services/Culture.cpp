/*
 * Writes local times as text and reads them back, by a date pattern that each culture carries.
 * Both directions cut the pattern into pieces and walk them in order, so one pattern string
 * defines what is written and what is accepted. The cultures are static objects built on first
 * use, and the lookups hand out pointers or references to them, which callers do not own. A locale
 * nobody has an entry for ends at the invariant culture.
 */
#include "platform/Culture.h"

#include <fmt/format.h>

#include <array>
#include <cctype>

namespace vanride {

namespace {

// A trailing 2 means two digits with a leading zero; Month, Day, Hour24 and Hour12 are written
// without one and read as one or two digits.
enum class Token { Year4, Month2, Month, Day2, Day, Hour24x2, Hour24, Hour12x2, Hour12, Minute2, Second2, AmPm, Literal };

struct Piece {
    Token token;
    char literal = 0;
};

// At each position the first name that fits wins. "h:mm tt" gives Hour12, ':', Minute2, ' ', AmPm.
// There is no quoting, so a pattern cannot hold a plain "d" or "M" as text, while a lone "m" or
// "s" has no entry and becomes a literal.
std::vector<Piece> tokenize(std::string_view pattern) {
    struct Name {
        std::string_view text;
        Token token;
    };
    // Longest first, so "MM" is not read as two "M".
    static constexpr std::array<Name, 12> names{{{"yyyy", Token::Year4},
                                                 {"MM", Token::Month2},
                                                 {"dd", Token::Day2},
                                                 {"HH", Token::Hour24x2},
                                                 {"hh", Token::Hour12x2},
                                                 {"mm", Token::Minute2},
                                                 {"ss", Token::Second2},
                                                 {"tt", Token::AmPm},
                                                 {"M", Token::Month},
                                                 {"d", Token::Day},
                                                 {"H", Token::Hour24},
                                                 {"h", Token::Hour12}}};
    std::vector<Piece> out;
    std::size_t i = 0;
    while (i < pattern.size()) {
        bool matched = false;
        for (const auto& n : names) {
            if (pattern.substr(i).starts_with(n.text)) {
                out.push_back({n.token});
                i += n.text.size();
                matched = true;
                break;
            }
        }
        // Taking one character here is what keeps the loop moving when no name fits.
        if (!matched) out.push_back({Token::Literal, pattern[i++]});
    }
    return out;
}

// Midnight and noon both show as 12: 0 gives 12, 12 gives 12, 13 gives 1.
int hour12(int hour) { return hour % 12 == 0 ? 12 : hour % 12; }

// Reads between `minDigits` and `maxDigits` digits at `pos`.
bool readNumber(std::string_view text, std::size_t& pos, int minDigits, int maxDigits, int& out) {
    int value = 0;
    int digits = 0;
    // The cast matters because isdigit() is undefined for negative char values. Stopping at
    // maxDigits leaves further digits for the next piece, and the callers' limit of 4 keeps value
    // far from overflow.
    while (pos < text.size() && digits < maxDigits && std::isdigit(static_cast<unsigned char>(text[pos]))) {
        value = value * 10 + (text[pos] - '0');
        ++pos;
        ++digits;
    }
    // On failure out keeps its old value, but pos has already moved past the digits read, so the
    // caller has to give up rather than retry.
    if (digits < minDigits) return false;
    out = value;
    return true;
}

}  // namespace

// The invariant culture has to stay first in the list, since invariant() takes the front.
const std::vector<const Culture*>& Culture::all() {
    static const Culture invariantCulture{"", "MM/dd/yyyy HH:mm:ss"};
    static const Culture unitedStates{"en-US", "M/d/yyyy h:mm:ss tt"};
    static const Culture germany{"de-DE", "dd.MM.yyyy HH:mm:ss"};
    static const std::vector<const Culture*> cultures{&invariantCulture, &unitedStates, &germany};
    return cultures;
}

const Culture& Culture::invariant() { return *all().front(); }

// The match is exact and case-sensitive: "en-us" finds nothing and gives null.
const Culture* Culture::find(std::string_view name) {
    for (const Culture* c : all())
        if (c->name() == name) return c;
    return nullptr;
}

// Only a full name matches after the rewrite: "en_US.UTF-8" becomes "en-US" and is found, while
// "de" or "C" falls back to the invariant culture.
const Culture& Culture::forLocale(std::string_view locale) {
    // "de_DE.UTF-8@euro" -> "de-DE"
    std::string_view base = locale.substr(0, locale.find_first_of(".@"));
    std::string name(base);
    for (char& c : name)
        if (c == '_') c = '-';
    if (name.empty()) return invariant();
    const Culture* c = find(name);
    return c ? *c : invariant();
}

std::string Culture::format(LocalTime time) const {
    const CivilTime t = time.civil();
    std::string out;
    for (const Piece& p : tokenize(pattern_)) {
        switch (p.token) {
            case Token::Year4: out += fmt::format("{:04}", t.year); break;
            case Token::Month2: out += fmt::format("{:02}", t.month); break;
            case Token::Month: out += std::to_string(t.month); break;
            case Token::Day2: out += fmt::format("{:02}", t.day); break;
            case Token::Day: out += std::to_string(t.day); break;
            case Token::Hour24x2: out += fmt::format("{:02}", t.hour); break;
            case Token::Hour24: out += std::to_string(t.hour); break;
            case Token::Hour12x2: out += fmt::format("{:02}", hour12(t.hour)); break;
            case Token::Hour12: out += std::to_string(hour12(t.hour)); break;
            case Token::Minute2: out += fmt::format("{:02}", t.minute); break;
            case Token::Second2: out += fmt::format("{:02}", t.second); break;
            case Token::AmPm: out += t.hour < 12 ? "AM" : "PM"; break;
            case Token::Literal: out += p.literal; break;
        }
    }
    return out;
}

// Strict reading: every piece must match in turn, spaces included, and nothing may be left over.
// Any mismatch gives nullopt, not a partly filled time.
std::optional<LocalTime> Culture::parse(std::string_view text) const {
    CivilTime t;
    std::size_t pos = 0;
    int hour12Value = -1;  // set when the pattern has a 12-hour clock
    std::optional<bool> pm;
    for (const Piece& p : tokenize(pattern_)) {
        bool ok = true;
        switch (p.token) {
            case Token::Year4: ok = readNumber(text, pos, 4, 4, t.year); break;
            case Token::Month2: ok = readNumber(text, pos, 2, 2, t.month); break;
            case Token::Month: ok = readNumber(text, pos, 1, 2, t.month); break;
            case Token::Day2: ok = readNumber(text, pos, 2, 2, t.day); break;
            case Token::Day: ok = readNumber(text, pos, 1, 2, t.day); break;
            case Token::Hour24x2: ok = readNumber(text, pos, 2, 2, t.hour); break;
            case Token::Hour24: ok = readNumber(text, pos, 1, 2, t.hour); break;
            case Token::Hour12x2: ok = readNumber(text, pos, 2, 2, hour12Value); break;
            case Token::Hour12: ok = readNumber(text, pos, 1, 2, hour12Value); break;
            case Token::Minute2: ok = readNumber(text, pos, 2, 2, t.minute); break;
            case Token::Second2: ok = readNumber(text, pos, 2, 2, t.second); break;
            case Token::AmPm: {
                // substr() throws when pos is past the end. That cannot happen here, because a
                // piece that fails returns before the next one is read. Only capital AM and PM are
                // accepted.
                const std::string_view rest = text.substr(pos);
                if (rest.starts_with("AM")) {
                    pm = false;
                } else if (rest.starts_with("PM")) {
                    pm = true;
                } else {
                    ok = false;
                }
                pos += 2;
                break;
            }
            case Token::Literal: ok = pos < text.size() && text[pos] == p.literal; ++pos; break;
        }
        if (!ok) return std::nullopt;
    }
    if (pos != text.size()) return std::nullopt;
    // The 12-hour value is converted after the loop, because AM or PM comes later in the text than
    // the hour. 12 AM gives 12 % 12 + 0 = 0, 12 PM gives 12 and 3 PM gives 15. An hour of 0 or 13,
    // or no AM/PM, is refused.
    if (hour12Value >= 0) {
        if (hour12Value < 1 || hour12Value > 12 || !pm) return std::nullopt;
        t.hour = hour12Value % 12 + (*pm ? 12 : 0);
    }
    // Digit counts alone would let month 13 through, so the assembled fields are checked before
    // conversion.
    if (!LocalTime::valid(t)) return std::nullopt;
    return LocalTime::from(t);
}

}  // namespace vanride
