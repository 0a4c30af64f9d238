#pragma once

#include <cstdint>

#include "platform/TextLabel.h"

namespace vanride {

// What every finished level pays and unlocks.
inline constexpr std::int32_t kLevelAward = 500;

// Writes 1 under "Levels" + index (no flush: the store commits on suspend).
void unlockLevel(std::int32_t index);

// Adds the award to "TotalCash", writes it as "LevelCash" and shows the
// stored "LevelCash" in the completion panel's score (no flush).
void payLevelAward(TextLabel* missionScore);

// Ad steps of a completion: banner slot 2 alone, then an interstitial.
void completionAdverts();

}  // namespace vanride
