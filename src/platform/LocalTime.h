#pragma once

#include <cstdint>

namespace vanride {

// A calendar date and time of day, to the second, in the proleptic
// Gregorian calendar (year 1 to 9999).
struct CivilTime {
    int year = 1;
    int month = 1;   // 1 to 12
    int day = 1;     // 1 to the month's length
    int hour = 0;    // 0 to 23
    int minute = 0;
    int second = 0;
};

// The device's local wall-clock time as a count of microseconds since
// 1 January of year 1, midnight. Differences are elapsed local time.
struct LocalTime {
    std::int64_t micros = 0;

    static constexpr std::int64_t kMicrosPerSecond = 1'000'000;

    // The earliest representable date and time.
    static constexpr LocalTime earliest() { return {0}; }

    static constexpr bool isLeapYear(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }
    static constexpr int daysInMonth(int y, int m) {
        constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
        return m == 2 && isLeapYear(y) ? 29 : days[m - 1];
    }
    static constexpr bool valid(const CivilTime& t) {
        return t.year >= 1 && t.year <= 9999 && t.month >= 1 && t.month <= 12 && t.day >= 1 &&
               t.day <= daysInMonth(t.year, t.month) && t.hour >= 0 && t.hour < 24 && t.minute >= 0 &&
               t.minute < 60 && t.second >= 0 && t.second < 60;
    }

    // Days from 1 January of year 1 to the given date.
    static constexpr std::int64_t daysBefore(int y, int m, int d) {
        const std::int64_t py = y - 1;
        std::int64_t days = py * 365 + py / 4 - py / 100 + py / 400;
        for (int i = 1; i < m; ++i) days += daysInMonth(y, i);
        return days + d - 1;
    }

    // A valid civil time as a local time.
    static constexpr LocalTime from(const CivilTime& t) {
        const std::int64_t s = daysBefore(t.year, t.month, t.day) * 86400 + t.hour * 3600 + t.minute * 60 + t.second;
        return {s * kMicrosPerSecond};
    }

    // The civil time of this moment, seconds truncated.
    constexpr CivilTime civil() const {
        std::int64_t s = micros / kMicrosPerSecond;
        std::int64_t days = s / 86400;
        const auto secOfDay = static_cast<int>(s % 86400);
        CivilTime t;
        // Whole 400-year cycles have 146097 days; walk the rest year by year.
        t.year = 1 + static_cast<int>(days / 146097) * 400;
        days %= 146097;
        while (days >= (isLeapYear(t.year) ? 366 : 365)) {
            days -= isLeapYear(t.year) ? 366 : 365;
            ++t.year;
        }
        t.month = 1;
        while (days >= daysInMonth(t.year, t.month)) {
            days -= daysInMonth(t.year, t.month);
            ++t.month;
        }
        t.day = static_cast<int>(days) + 1;
        t.hour = secOfDay / 3600;
        t.minute = secOfDay / 60 % 60;
        t.second = secOfDay % 60;
        return t;
    }

    friend constexpr bool operator==(LocalTime a, LocalTime b) { return a.micros == b.micros; }
};

}  // namespace vanride
