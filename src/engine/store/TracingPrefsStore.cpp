/*
 * Passes put, erase and save straight to the wrapped store and emits one trace event for each
 * call, once the store has returned.
 */
#include "engine/store/TracingPrefsStore.h"

#include <fmt/format.h>

#include <type_traits>

#include "engine/Trace.h"

namespace vanride {

void TracingPrefsStore::put(std::string_view key, Value value) {
    // The line is made before the value moves on: "store Levels0 int 1".
    std::string line = std::visit(
        [key](const auto& v) {
            using V = std::decay_t<decltype(v)>;
            // The type is settled at compile time, so a string value gets the quoted form.
            if constexpr (std::is_same_v<V, std::int32_t>) return fmt::format("store {} int {}", key, v);
            else if constexpr (std::is_same_v<V, float>) return fmt::format("store {} float {}", key, v);
            else return fmt::format("store {} string \"{}\"", key, v);
        },
        value);
    store_.put(key, std::move(value));
    Trace::event(line);
}

// The event is sent even if the store held no such key.
void TracingPrefsStore::erase(std::string_view key) {
    store_.erase(key);
    Trace::event(fmt::format("store {} deleted", key));
}

bool TracingPrefsStore::save() {
    const bool ok = store_.save();
    Trace::event(ok ? "store saved" : "store save failed");
    return ok;
}

}  // namespace vanride
