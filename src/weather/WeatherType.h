#pragma once

#include <cstdint>
#include <string>

namespace vanride {

// The four weathers. The number is what the store keeps under
// "SelectedWeather".
enum class WeatherType : std::int32_t { Sunny = 0, Rain = 1, Snow = 2, Thunder = 3 };

inline constexpr int kWeatherCount = 4;

// Whether the number is one of the four weathers (a stored value may not be).
constexpr bool isWeather(WeatherType weather) {
    auto n = static_cast<std::int32_t>(weather);
    return n >= 0 && n < kWeatherCount;
}

// "Sunny", "Rain", "Snow" or "Thunder"; any other number prints as the number.
inline std::string weatherName(WeatherType weather) {
    switch (weather) {
        case WeatherType::Sunny: return "Sunny";
        case WeatherType::Rain: return "Rain";
        case WeatherType::Snow: return "Snow";
        case WeatherType::Thunder: return "Thunder";
    }
    return std::to_string(static_cast<std::int32_t>(weather));
}

}  // namespace vanride
