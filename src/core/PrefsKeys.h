#pragma once

#include <string>
#include <string_view>

// Every key of the player's store, in one place so that the menu scene and
// the gameplay scene can never disagree about a spelling. The strings are
// what is on the player's disk: changing one loses that part of everybody's
// progress.
namespace vanride::keys {

// The level list and the cash economy.
inline constexpr std::string_view LevelAdsWatched = "LevelAdsWatched";
inline constexpr std::string_view TotalCash = "TotalCash";
inline constexpr std::string_view LevelCash = "LevelCash";

// The van and driver choice.
inline constexpr std::string_view SelectedCharacter = "SelectedCharacter";
inline constexpr std::string_view SelectedDriver = "SelectedDriver";

// The weather.
inline constexpr std::string_view SelectedWeather = "SelectedWeather";
inline constexpr std::string_view RainUnlocked = "RainUnlocked";
inline constexpr std::string_view SnowUnlocked = "SnowUnlocked";
inline constexpr std::string_view ThunderUnlocked = "ThunderUnlocked";
inline constexpr std::string_view AdBtnAdsWatched = "AdBtnAdsWatched";

// The profile, the daily reward and the settings.
inline constexpr std::string_view PlayerName = "PlayerName";
inline constexpr std::string_view PlayerGender = "PlayerGender";
inline constexpr std::string_view SelectedFace = "SelectedFace";
inline constexpr std::string_view SelectedCountry = "SelectedCountry";
inline constexpr std::string_view ProfilePanel = "ProfilePanel";
inline constexpr std::string_view CurrentDay = "CurrentDay";
inline constexpr std::string_view LastClaimTime = "LastClaimTime";
inline constexpr std::string_view Sco = "Sco";
inline constexpr std::string_view control = "control";
inline constexpr std::string_view SoundVolume = "SoundVolume";
inline constexpr std::string_view MusicVolume = "MusicVolume";

// Composed keys: a prefix and the index in plain decimal ("Levels3").
inline std::string composed(std::string_view prefix, int index) {
    std::string key(prefix);
    key += std::to_string(index);
    return key;
}

// 1 = the level at that place of the level list is unlocked.
inline std::string levels(int index) { return composed("Levels", index); }
// 1 = the van with that index is owned.
inline std::string character(int index) { return composed("Character", index); }
// 1 = the driver with that index is owned.
inline std::string driver(int index) { return composed("Driver", index); }

}  // namespace vanride::keys
