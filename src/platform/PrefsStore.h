#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace vanride {

enum class PrefsKind { Int, Float, String };

struct PrefsEntry {
    std::string key;
    using ValueType = std::variant<std::int32_t, float, std::string>;
    ValueType value;
    PrefsKind kind() const { return static_cast<PrefsKind>(value.index()); }
};

// The persistent key-value store of the player's progress. One kind per key:
// writing a key with another kind replaces it; reading it as another kind
// gives the default. Writes are visible at once; save() commits everything
// written so far, and closing the app commits too.
class PrefsStore {
public:
    virtual ~PrefsStore() = default;

    // The store of the running app (an in-memory one until the app opens its file).
    static PrefsStore& instance();
    static void setInstance(PrefsStore* store);  // null restores the in-memory one

    virtual std::int32_t getInt(std::string_view key, std::int32_t fallback = 0) const = 0;
    virtual float getFloat(std::string_view key, float fallback = 0) const = 0;
    virtual std::string getString(std::string_view key, std::string_view fallback = {}) const = 0;
    virtual void setInt(std::string_view key, std::int32_t value) = 0;
    virtual void setFloat(std::string_view key, float value) = 0;
    virtual void setString(std::string_view key, std::string_view value) = 0;
    virtual bool hasKey(std::string_view key) const = 0;
    virtual void deleteKey(std::string_view key) = 0;

    // Commits every write so far; true when they are durable. On failure
    // the writes stay visible and the next save tries again.
    virtual bool save() = 0;

    // Every stored key, sorted by key.
    virtual std::vector<PrefsEntry> entries() const = 0;
};

}  // namespace vanride
