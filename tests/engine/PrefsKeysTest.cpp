/*
 * Pins the text of the preference keys, comparing composed keys with literal strings and checking
 * that the fixed keys are non-empty, differ from one another and never equal a composed key for
 * the indexes tried.
 */
#include "core/PrefsKeys.h"

#include <gtest/gtest.h>

#include <set>

namespace vanride {
namespace {

TEST(PrefsKeys, ComposedKeysAreThePrefixAndThePlainIndex) {
    struct Case {
        std::string key;
        const char* expected;
    };
    const Case cases[] = {
        {keys::levels(0), "Levels0"},       {keys::levels(4), "Levels4"},
        {keys::levels(10), "Levels10"},     {keys::character(0), "Character0"},
        {keys::character(7), "Character7"}, {keys::driver(0), "Driver0"},
        {keys::driver(12), "Driver12"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.key, c.expected);
}

TEST(PrefsKeys, EveryFixedKeyIsDistinctAndNoComposedKeyCollidesWithOne) {
    const std::string_view fixed[] = {
        keys::TotalCash,       keys::LevelCash,       keys::LevelAdsWatched, keys::SelectedCharacter,
        keys::SelectedDriver,  keys::SelectedWeather, keys::RainUnlocked,    keys::SnowUnlocked,
        keys::ThunderUnlocked, keys::AdBtnAdsWatched, keys::PlayerName,      keys::PlayerGender,
        keys::SelectedFace,    keys::SelectedCountry, keys::ProfilePanel,    keys::CurrentDay,
        keys::LastClaimTime,   keys::Sco,             keys::control,         keys::SoundVolume,
        keys::MusicVolume,
    };
    // insert(key).second is false when the same text is already in the set, so a duplicate fails
    // here and the message prints it.
    std::set<std::string_view> seen;
    for (auto key : fixed) {
        EXPECT_FALSE(key.empty());
        EXPECT_TRUE(seen.insert(key).second) << key;
    }
    // The list above is kept by hand, and a key added there needs this number raised too: five
    // rows of four plus one make 21.
    EXPECT_EQ(seen.size(), 21u);
    for (int i = 0; i < 20; ++i) {
        EXPECT_EQ(seen.count(keys::levels(i)), 0u);
        EXPECT_EQ(seen.count(keys::character(i)), 0u);
        EXPECT_EQ(seen.count(keys::driver(i)), 0u);
    }
}

}  // namespace
}  // namespace vanride
