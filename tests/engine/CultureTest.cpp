// Date and time text of the device cultures, and the local clock.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "platform/Culture.h"
#include "platform/Device.h"

namespace vanride {
namespace {

// One moment, 7 March 2026 at 14:05:09, goes through format and parse for three cultures. Its
// month, day, hour and minute each have one digit or pass noon, so padding and the 12-hour clock
// show: the culture named "" writes 03/07 and 14, en-US writes 3/7 and 2 PM, de-DE puts the day
// first.
TEST(CultureTest, EachCultureWritesItsOwnForm) {
    const LocalTime t = LocalTime::from({2026, 3, 7, 14, 5, 9});
    struct Case {
        const char* culture;
        const char* text;
    };
    for (const Case c : {Case{"", "03/07/2026 14:05:09"}, Case{"en-US", "3/7/2026 2:05:09 PM"},
                         Case{"de-DE", "07.03.2026 14:05:09"}}) {
        const Culture* culture = Culture::find(c.culture);
        ASSERT_NE(culture, nullptr) << c.culture;
        EXPECT_EQ(culture->format(t), c.text);
        EXPECT_EQ(culture->parse(c.text), t) << c.text;
    }
    // An unknown name gives null rather than a fallback, while the empty name gives the very
    // object invariant() returns, hence the comparison of addresses.
    EXPECT_EQ(Culture::find("xx-XX"), nullptr);
    EXPECT_EQ(&Culture::invariant(), Culture::find(""));
}

TEST(CultureTest, EarliestTimeAndTheTwelveOClocks) {
    EXPECT_EQ(Culture::invariant().format(LocalTime::earliest()), "01/01/0001 00:00:00");
    // On the 12-hour clock hour 0 is written as 12 AM and hour 12 as 12 PM; neither may come out
    // as 0.
    EXPECT_EQ(Culture::find("en-US")->format(LocalTime::earliest()), "1/1/0001 12:00:00 AM");
    EXPECT_EQ(Culture::find("en-US")->format(LocalTime::from({2024, 2, 29, 12, 0, 0})), "2/29/2024 12:00:00 PM");
    EXPECT_EQ(Culture::find("en-US")->parse("1/1/0001 12:00:00 AM"), LocalTime::earliest());
    EXPECT_EQ(Culture::invariant().parse("01/01/0001 00:00:00"), LocalTime::earliest());
}

TEST(CultureTest, EveryCultureReadsBackWhatItWrote) {
    for (const Culture* culture : Culture::all()) {
        // The times sit at edges: the first day of year 1, the last second of a year, a leap day
        // in a century year divisible by 400, a minute before noon, and noon in year 9999.
        for (const CivilTime c : {CivilTime{1, 1, 1, 0, 0, 0}, CivilTime{1999, 12, 31, 23, 59, 59},
                                  CivilTime{2000, 2, 29, 0, 30, 0}, CivilTime{2026, 12, 23, 11, 59, 1},
                                  CivilTime{9999, 12, 31, 12, 0, 0}}) {
            const LocalTime t = LocalTime::from(c);
            const CivilTime back = t.civil();
            EXPECT_EQ(back.year, c.year);
            EXPECT_EQ(back.month, c.month);
            EXPECT_EQ(back.day, c.day);
            EXPECT_EQ(back.hour, c.hour);
            EXPECT_EQ(back.second, c.second);
            EXPECT_EQ(culture->parse(culture->format(t)), t) << culture->name() << " " << culture->format(t);
        }
    }
}

TEST(CultureTest, TextOfAnotherFormOrAnImpossibleDateIsRefused) {
    const Culture& inv = Culture::invariant();
    const Culture& us = *Culture::find("en-US");
    const Culture& de = *Culture::find("de-DE");
    // Each text breaks one rule of the form MM/dd/yyyy HH:mm:ss: parts left out, a trailing space,
    // month 13, 29 February in a common year, hour 24, a two-digit year, another culture's order
    // or PM mark, an unpadded day.
    for (const char* bad : {"", "12/23/2026", "12/23/2026 14:05", "12/23/2026 14:05:09 ", "13/01/2026 00:00:00",
                            "02/29/2025 00:00:00", "12/23/2026 24:00:00", "12/23/26 14:05:09", "23.12.2026 14:05:09",
                            "12/23/2026 2:05:09 PM", "12/3/2026 14:05:09"})
        EXPECT_FALSE(inv.parse(bad)) << bad;
    // en-US requires the AM or PM mark and an hour from 1 to 12, so 0:05:09 AM and 13:05:09 PM are
    // refused.
    for (const char* bad : {"12/23/2026 14:05:09", "12/23/2026 0:05:09 AM", "12/23/2026 13:05:09 PM", "12/23/2026 1:05:09"})
        EXPECT_FALSE(us.parse(bad)) << bad;
    EXPECT_FALSE(de.parse("12/23/2026 14:05:09"));
    EXPECT_EQ(inv.parse("02/29/2024 00:00:00"), LocalTime::from({2024, 2, 29, 0, 0, 0}));
}

TEST(CultureTest, LocaleNamesChooseTheirCulture) {
    struct Case {
        const char* locale;
        const char* culture;
    };
    // The encoding after the dot and the modifier after the @ don't affect the choice. Unlike
    // find, forLocale has an answer for unknown locales too: fr_FR gets the culture named "".
    for (const Case c : {Case{"de_DE.UTF-8", "de-DE"}, Case{"de_DE@euro", "de-DE"}, Case{"en_US.UTF-8", "en-US"},
                         Case{"en_US", "en-US"}, Case{"C", ""}, Case{"POSIX", ""}, Case{"", ""}, Case{"fr_FR.UTF-8", ""},
                         Case{"C.UTF-8", ""}})
        EXPECT_EQ(Culture::forLocale(c.locale).name(), c.culture) << c.locale;
}

TEST(CultureTest, LocalClockAddsTheOffsetToTheSystemTime) {
    // This is the shared instance, so both overrides are cleared at the end; otherwise later tests
    // in the process would see a frozen clock.
    Device& d = Device::instance();
    d.setFixedNow(std::chrono::system_clock::from_time_t(0));
    // The offset is in seconds: 3600 turns midnight at the epoch into 01:00:00.
    d.setUtcOffsetOverride(3600);
    EXPECT_EQ(Culture::invariant().format(d.localNow()), "01/01/1970 01:00:00");
    d.setFixedNow(std::chrono::system_clock::from_time_t(1798020000) + std::chrono::milliseconds(250));
    d.setUtcOffsetOverride(0);
    EXPECT_EQ(Culture::invariant().format(d.localNow()), "12/23/2026 10:00:00");
    // The text stops at whole seconds, but the time keeps the fraction: 250 ms is 250000 micros
    // past the second.
    EXPECT_EQ(d.localNow().micros % LocalTime::kMicrosPerSecond, 250000);
    d.setFixedNow(std::nullopt);
    d.setUtcOffsetOverride(std::nullopt);
}

}  // namespace
}  // namespace vanride
