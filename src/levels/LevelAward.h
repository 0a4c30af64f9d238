#pragma once

#include <cstdint>

#include "platform/TextLabel.h"

namespace vanride {

// What every finished level pays and unlocks.
inline constexpr std::int32_t kLevelAward = 500;

// a + b, held at the ends of the 32-bit range instead of wrapping.
std::int32_t addSaturated(std::int32_t a, std::int32_t b);

// Writes 1 under "Levels" + index (no flush: the store commits on suspend).
void unlockLevel(std::int32_t index);

// Adds the award to "TotalCash", writes it as "LevelCash" and shows the
// stored "LevelCash" in the completion panel's score (no flush).
void payLevelAward(TextLabel* missionScore);

// Ad steps of a completion: banner slot 2 alone, then an interstitial.
void completionAdverts();

}  // namespace vanride
