/*
 * Turns the typed calls into finds and puts of one variant value, so the kind is checked only on
 * reading: after setInt, getFloat on the same key gives its fallback, while hasKey still says
 * true.
 */
#include "engine/store/PrefsStoreCore.h"

#include <variant>

namespace vanride {

namespace {

// Another kind reads as the default.
template <class T>
T read(const PrefsStoreCore& store, std::string_view key, T fallback) {
    const auto* value = store.find(key);
    const T* typed = value ? std::get_if<T>(value) : nullptr;
    return typed ? *typed : fallback;
}

}  // namespace

std::int32_t PrefsStoreCore::getInt(std::string_view key, std::int32_t fallback) const {
    return read(*this, key, fallback);
}

float PrefsStoreCore::getFloat(std::string_view key, float fallback) const { return read(*this, key, fallback); }

std::string PrefsStoreCore::getString(std::string_view key, std::string_view fallback) const {
    // The fallback becomes a std::string first, so that T is deduced as the kind the variant
    // holds.
    return read(*this, key, std::string(fallback));
}

void PrefsStoreCore::setInt(std::string_view key, std::int32_t value) { put(key, Value(value)); }

void PrefsStoreCore::setFloat(std::string_view key, float value) { put(key, Value(value)); }

void PrefsStoreCore::setString(std::string_view key, std::string_view value) {
    // A std::string is built from a string_view only explicitly, so the variant is told which kind
    // to construct.
    put(key, Value(std::in_place_type<std::string>, value));
}

bool PrefsStoreCore::hasKey(std::string_view key) const { return find(key) != nullptr; }

void PrefsStoreCore::deleteKey(std::string_view key) { erase(key); }

}  // namespace vanride
