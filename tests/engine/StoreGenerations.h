#pragma once

// Generations of a store's contents for the store's crash and power-cut
// trials: generation g is a whole set of keys (ints, floats, long strings
// that reach into overflow pages, a key that changes its kind), and writing
// generation g over g - 1 touches every key and deletes some.

#include <bit>
#include <cstdint>
#include <map>
#include <string>
#include <type_traits>
#include <variant>

#include "platform/PrefsStore.h"

namespace vanride::test {

using StoreState = std::map<std::string, PrefsEntry::ValueType, std::less<>>;

inline StoreState stateOf(int g) {
    StoreState s;
    if (g <= 0) return s;
    s["Generation"] = std::int32_t{g};
    for (int i = 0; i < 10; ++i)
        if ((g + i) % 4 != 0) s["Count" + std::to_string(i)] = std::int32_t{g * 10 + i};
    for (int i = 0; i < 5; ++i)
        if ((g + i) % 3 != 0) s["Volume" + std::to_string(i)] = static_cast<float>(g) + static_cast<float>(i) / 8;
    // Long strings reach past a page into overflow pages.
    for (int i = 0; i < 3; ++i) {
        if ((g + i) % 5 == 0) continue;
        auto length = static_cast<std::size_t>((g * 397 + i * 1500) % 7000);
        std::string text(length, static_cast<char>('a' + (g + i) % 26));
        text.insert(0, std::to_string(g) + ":");
        s["Name" + std::to_string(i)] = text;
    }
    // One key changes its kind from generation to generation.
    switch (g % 3) {
        case 0: s["Shifty"] = std::int32_t{g}; break;
        case 1: s["Shifty"] = static_cast<float>(g) / 2; break;
        default: s["Shifty"] = std::string(static_cast<std::size_t>(g % 50), 's'); break;
    }
    return s;
}

inline void putValue(PrefsStore& store, const std::string& key, const PrefsEntry::ValueType& value) {
    std::visit(
        [&](const auto& v) {
            using V = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<V, std::int32_t>) store.setInt(key, v);
            else if constexpr (std::is_same_v<V, float>) store.setFloat(key, v);
            else store.setString(key, v);
        },
        value);
}

// Writes generation g over generation g - 1: every key, and deletes.
inline void writeGeneration(PrefsStore& store, int g) {
    StoreState before = stateOf(g - 1);
    StoreState after = stateOf(g);
    for (const auto& entry : before)
        if (!after.count(entry.first)) store.deleteKey(entry.first);
    for (const auto& entry : after) putValue(store, entry.first, entry.second);
}

inline StoreState contents(const PrefsStore& store) {
    StoreState s;
    for (auto& e : store.entries()) s[e.key] = e.value;
    return s;
}

// The generation a store's contents claim to be (0: none).
inline int generationOf(const StoreState& s) {
    auto it = s.find("Generation");
    if (it == s.end() || !std::holds_alternative<std::int32_t>(it->second)) return 0;
    return std::get<std::int32_t>(it->second);
}

inline bool sameBits(const PrefsEntry::ValueType& a, const PrefsEntry::ValueType& b) {
    if (a.index() != b.index()) return false;
    if (const auto* f = std::get_if<float>(&a))
        return std::bit_cast<std::uint32_t>(*f) == std::bit_cast<std::uint32_t>(std::get<float>(b));
    return a == b;
}

inline bool same(const StoreState& a, const StoreState& b) {
    if (a.size() != b.size()) return false;
    for (auto ia = a.begin(), ib = b.begin(); ia != a.end(); ++ia, ++ib)
        if (ia->first != ib->first || !sameBits(ia->second, ib->second)) return false;
    return true;
}

}  // namespace vanride::test
