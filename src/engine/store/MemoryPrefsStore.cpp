#include "engine/store/MemoryPrefsStore.h"

#include "engine/store/PrefsValues.h"

namespace vanride {

std::int32_t MemoryPrefsStore::getInt(std::string_view key, std::int32_t fallback) const {
    return readPref(values_, key, fallback);
}

float MemoryPrefsStore::getFloat(std::string_view key, float fallback) const { return readPref(values_, key, fallback); }

std::string MemoryPrefsStore::getString(std::string_view key, std::string_view fallback) const {
    return readPref(values_, key, std::string(fallback));
}

void MemoryPrefsStore::setInt(std::string_view key, std::int32_t value) {
    values_.insert_or_assign(std::string(key), PrefsEntry::ValueType(value));
}

void MemoryPrefsStore::setFloat(std::string_view key, float value) {
    values_.insert_or_assign(std::string(key), PrefsEntry::ValueType(value));
}

void MemoryPrefsStore::setString(std::string_view key, std::string_view value) {
    values_.insert_or_assign(std::string(key),
                             PrefsEntry::ValueType(std::in_place_type<std::string>, value));
}

bool MemoryPrefsStore::hasKey(std::string_view key) const { return values_.find(key) != values_.end(); }

void MemoryPrefsStore::deleteKey(std::string_view key) {
    auto it = values_.find(key);
    if (it != values_.end()) values_.erase(it);
}

bool MemoryPrefsStore::save() {
    ++saves_;
    return true;
}

std::vector<PrefsEntry> MemoryPrefsStore::entries() const { return prefsEntries(values_); }

}  // namespace vanride
