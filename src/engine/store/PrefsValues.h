#pragma once

#include <map>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/PrefsStore.h"

namespace vanride {

// The in-memory side of a store: every key with its one value, sorted.
// Both stores read through here, so "another kind reads as the default"
// has one definition.
using PrefsValues = std::map<std::string, PrefsEntry::ValueType, std::less<>>;

template <class T>
T readPref(const PrefsValues& values, std::string_view key, T fallback) {
    auto it = values.find(key);
    if (it == values.end()) return fallback;
    const auto* value = std::get_if<T>(&it->second);
    return value ? *value : fallback;
}

inline std::vector<PrefsEntry> prefsEntries(const PrefsValues& values) {
    std::vector<PrefsEntry> out;
    out.reserve(values.size());
    for (const auto& [key, value] : values) out.push_back(PrefsEntry{key, value});
    return out;
}

}  // namespace vanride
