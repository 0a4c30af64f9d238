#pragma once

#include <cstdint>
#include <limits>

#include "platform/PrefsStore.h"

namespace vanride {

// Counters and balances are 32-bit in the store. A sum past the range would
// be undefined behaviour and turn a balance negative, so it stops at the
// ends of the range instead.
inline std::int32_t addSaturated(std::int32_t a, std::int32_t b) {
    const std::int64_t sum = static_cast<std::int64_t>(a) + static_cast<std::int64_t>(b);
    if (sum > std::numeric_limits<std::int32_t>::max()) return std::numeric_limits<std::int32_t>::max();
    if (sum < std::numeric_limits<std::int32_t>::min()) return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(sum);
}

// Adds `amount` to the integer under `key` (0 when absent), writes the sum
// back and returns it.
inline std::int32_t addToStoredInt(PrefsStore& store, std::string_view key, std::int32_t amount) {
    const std::int32_t sum = addSaturated(store.getInt(key, 0), amount);
    store.setInt(key, sum);
    return sum;
}

}  // namespace vanride
