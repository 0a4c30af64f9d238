#pragma once

#include <map>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/PrefsStore.h"

namespace vanride {

// The in-memory side of a store: every key with its one value, sorted.
using PrefsValues = std::map<std::string, PrefsEntry::ValueType, std::less<>>;

inline const PrefsEntry::ValueType* findPref(const PrefsValues& values, std::string_view key) {
    auto it = values.find(key);
    return it == values.end() ? nullptr : &it->second;
}

inline std::vector<PrefsEntry> prefsEntries(const PrefsValues& values) {
    std::vector<PrefsEntry> out;
    out.reserve(values.size());
    for (const auto& [key, value] : values) out.push_back(PrefsEntry{key, value});
    return out;
}

}  // namespace vanride
