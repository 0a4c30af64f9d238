#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/LocalTime.h"

namespace vanride {

// The date-and-time text of a device culture: its short date, a space, and
// its long time, to the whole second. The invariant culture writes
// "12/23/2026 14:05:09" (month, day, four-digit year; 24-hour clock).
// Every culture reads back exactly what it writes and nothing else.
class Culture {
public:
    // "" is the invariant culture; others by their usual name ("de-DE").
    static const Culture& invariant();
    static const Culture* find(std::string_view name);
    // The culture of a POSIX locale name such as "de_DE.UTF-8"; the invariant
    // culture for "C", "POSIX", an empty name or a locale we do not support.
    static const Culture& forLocale(std::string_view locale);
    // Every supported culture, the invariant one first.
    static const std::vector<const Culture*>& all();

    const std::string& name() const { return name_; }
    std::string format(LocalTime time) const;
    std::optional<LocalTime> parse(std::string_view text) const;

    // The date and the time patterns: yyyy, MM, M, dd, d, HH, H, hh, h, mm,
    // ss, tt (AM/PM); any other character stands for itself.
    Culture(std::string name, std::string pattern) : name_(std::move(name)), pattern_(std::move(pattern)) {}

private:
    std::string name_;
    std::string pattern_;
};

}  // namespace vanride
