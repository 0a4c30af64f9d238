#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/PrefsStore.h"

namespace vanride {

// What every store of ours shares: the typed calls of the game's store,
// written once over five operations on whole values. A store says where a
// key's value is (find), keeps a value (put), drops a key (erase), commits
// (save) and lists its keys (entries); reading a key of another kind as the
// default, and writing one kind over another, follow from here alone.
class PrefsStoreCore : public PrefsStore {
public:
    using Value = PrefsEntry::ValueType;

    // The key's value, or null when there is none. Valid until the next write.
    virtual const Value* find(std::string_view key) const = 0;
    // Keeps `value` for `key`, replacing any value of any kind.
    virtual void put(std::string_view key, Value value) = 0;
    // Drops the key; nothing happens when it is not there.
    virtual void erase(std::string_view key) = 0;

    std::int32_t getInt(std::string_view key, std::int32_t fallback = 0) const final;
    float getFloat(std::string_view key, float fallback = 0) const final;
    std::string getString(std::string_view key, std::string_view fallback = {}) const final;
    void setInt(std::string_view key, std::int32_t value) final;
    void setFloat(std::string_view key, float value) final;
    void setString(std::string_view key, std::string_view value) final;
    bool hasKey(std::string_view key) const final;
    void deleteKey(std::string_view key) final;
};

}  // namespace vanride
