#include "engine/store/TracingPrefsStore.h"

#include <fmt/format.h>

#include "engine/Trace.h"

namespace vanride {

std::int32_t TracingPrefsStore::getInt(std::string_view key, std::int32_t fallback) const {
    return store_.getInt(key, fallback);
}
float TracingPrefsStore::getFloat(std::string_view key, float fallback) const { return store_.getFloat(key, fallback); }
std::string TracingPrefsStore::getString(std::string_view key, std::string_view fallback) const {
    return store_.getString(key, fallback);
}
bool TracingPrefsStore::hasKey(std::string_view key) const { return store_.hasKey(key); }
std::vector<PrefsEntry> TracingPrefsStore::entries() const { return store_.entries(); }

void TracingPrefsStore::setInt(std::string_view key, std::int32_t value) {
    store_.setInt(key, value);
    Trace::event(fmt::format("store {} int {}", key, value));
}

void TracingPrefsStore::setFloat(std::string_view key, float value) {
    store_.setFloat(key, value);
    Trace::event(fmt::format("store {} float {}", key, value));
}

void TracingPrefsStore::setString(std::string_view key, std::string_view value) {
    store_.setString(key, value);
    Trace::event(fmt::format("store {} string \"{}\"", key, value));
}

void TracingPrefsStore::deleteKey(std::string_view key) {
    store_.deleteKey(key);
    Trace::event(fmt::format("store {} deleted", key));
}

bool TracingPrefsStore::save() {
    const bool ok = store_.save();
    Trace::event(ok ? "store saved" : "store save failed");
    return ok;
}

}  // namespace vanride
