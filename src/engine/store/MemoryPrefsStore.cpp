/*
 * Writes and erases change a map at once; saving only counts the call.
 */
#include "engine/store/MemoryPrefsStore.h"

namespace vanride {

void MemoryPrefsStore::put(std::string_view key, Value value) {
    values_.insert_or_assign(std::string(key), std::move(value));
}

void MemoryPrefsStore::erase(std::string_view key) {
    // Before C++23 a map cannot erase by string_view, so the key is found first.
    auto it = values_.find(key);
    if (it != values_.end()) values_.erase(it);
}

bool MemoryPrefsStore::save() {
    ++saves_;
    return true;
}

}  // namespace vanride
