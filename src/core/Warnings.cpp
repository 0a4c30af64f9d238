/*
 * Keeps the keys already reported in a list that both logging paths consult through first().
 */
#include "core/Warnings.h"

#include <algorithm>

#include "platform/Log.h"

namespace vanride {

bool Warnings::first(std::string_view key) {
    if (std::find(keys_.begin(), keys_.end(), key) != keys_.end()) return false;
    keys_.emplace_back(key);
    return true;
}

void Warnings::once(std::string_view key, std::string_view message) {
    if (first(key)) Log::warning(message);
}

void Warnings::missing(std::string_view who, std::string_view name, std::string_view skipped) {
    // Keyed by name alone, in the list once() also uses: a later call with another who or skipped
    // logs nothing.
    if (!first(name)) return;
    std::string message;
    message.append(who).append(": ").append(name).append(" is missing; ").append(skipped);
    Log::warning(message);
}

}  // namespace vanride
