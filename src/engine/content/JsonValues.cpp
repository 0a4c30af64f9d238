/*
 * Turns parsed JSON values into the game's numbers, vectors, colours and handler arguments, and
 * supplies the type names used in messages. Each converter checks the value's kind before reading
 * it, because JsonNode's getters report no mismatch themselves, then checks its range. The output
 * is written only once the whole value has passed, so a refused value leaves the caller's old one
 * in place. Vectors and colours go through toFloat item by item, and toArg picks a converter by
 * argument kind.
 */
#include <cxxabi.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <memory>

#include <fmt/format.h>

#include "engine/content/JsonText.h"
#include "engine/content/LoadRun.h"

namespace vanride::jsonvalue {

using json = JsonNode;

std::string typeName(const std::type_info* type) {
    if (!type) return "component";
    int status = 0;
    // __cxa_demangle returns a malloc'd buffer, hence std::free as the deleter; on failure the
    // mangled name is used instead.
    std::unique_ptr<char, void (*)(void*)> demangled(abi::__cxa_demangle(type->name(), nullptr, nullptr, &status),
                                                     std::free);
    std::string name = status == 0 && demangled ? std::string(demangled.get()) : std::string(type->name());
    // Keeps what follows the last "::", so "vanride::Scene" becomes "Scene".
    if (auto colons = name.rfind("::"); colons != std::string::npos) name = name.substr(colons + 2);
    return name;
}

std::string_view argName(ArgKind kind) {
    switch (kind) {
        case ArgKind::None: return "nothing";
        case ArgKind::Int: return "an integer";
        case ArgKind::Float: return "a number";
        case ArgKind::Bool: return "a boolean";
        case ArgKind::String: return "a string";
    }
    return "a value";
}

// JSON numbers are doubles or 64-bit integers; the game's fields are 32-bit.
bool toInt(const json& v, std::int32_t& out, std::string& error) {
    // Goes by how the number was parsed, not its value: 3 passes, 3.0 is a decimal and is refused.
    if (!v.is_number_integer()) {
        error = fmt::format("expected an integer, got {}", JsonText::kindOf(v));
        return false;
    }
    constexpr auto lo = std::numeric_limits<std::int32_t>::min();
    constexpr auto hi = std::numeric_limits<std::int32_t>::max();
    if (v.is_number_unsigned()) {
        auto u = v.get<std::uint64_t>();
        // An unsigned value needs only the upper bound: 2147483647 passes, 2147483648 is a fault.
        if (u > static_cast<std::uint64_t>(hi)) {
            error = fmt::format("integer {} is out of range", u);
            return false;
        }
        out = static_cast<std::int32_t>(u);
        return true;
    }
    auto i = v.get<std::int64_t>();
    if (i < lo || i > hi) {
        error = fmt::format("integer {} is out of range", i);
        return false;
    }
    out = static_cast<std::int32_t>(i);
    return true;
}

bool toFloat(const json& v, float& out, std::string& error) {
    if (!v.is_number()) {
        error = fmt::format("expected a number, got {}", JsonText::kindOf(v));
        return false;
    }
    double d = v.get<double>();
    // Written as a negated <= so that NaN, which fails every comparison, is refused too. The test
    // comes before the cast because converting a double beyond float's range, such as 1e39, is
    // undefined.
    if (!(std::fabs(d) <= FLT_MAX)) {
        error = fmt::format("number {} is out of range", d);
        return false;
    }
    out = static_cast<float>(d);
    return true;
}

bool toVec3(const json& v, Vec3& out, std::string& error) {
    if (!v.is_array() || v.size() != 3) {
        error = fmt::format("expected [x, y, z], got {}", v.is_array() ? fmt::format("{} values", v.size())
                                                                        : std::string(JsonText::kindOf(v)));
        return false;
    }
    // Filled apart from `out`, so a bad third item doesn't leave a half-written vector.
    float xyz[3];
    for (std::size_t i = 0; i < 3; ++i) {
        if (!toFloat(v[i], xyz[i], error)) {
            // Puts the item's index before toFloat's message, as in "[1]: expected a number, got a
            // string".
            error = fmt::format("[{}]: {}", i, error);
            return false;
        }
    }
    out = {xyz[0], xyz[1], xyz[2]};
    return true;
}

bool toDouble(const json& v, double& out, std::string& error) {
    if (!v.is_number()) {
        error = fmt::format("expected a number, got {}", JsonText::kindOf(v));
        return false;
    }
    double d = v.get<double>();
    // Only infinities and NaN are refused here; 1e39, too large for toFloat, passes.
    if (!std::isfinite(d)) {
        error = fmt::format("number {} is out of range", d);
        return false;
    }
    out = d;
    return true;
}

// Colours are written one way everywhere, in materials and in fields:
// [r, g, b] or [r, g, b, a], alpha 1 when left out.
bool toColor(const json& v, Color& out, std::string& error) {
    if (!v.is_array() || v.size() < 3 || v.size() > 4) {
        error = fmt::format("expected [r, g, b] or [r, g, b, a], got {}",
                            v.is_array() ? fmt::format("{} values", v.size()) : std::string(JsonText::kindOf(v)));
        return false;
    }
    // Starts at 1 so that a three-item colour, whose loop never reaches index 3, comes out opaque.
    float rgba[4] = {1, 1, 1, 1};
    for (std::size_t i = 0; i < v.size(); ++i) {
        if (!toFloat(v[i], rgba[i], error)) {
            error = fmt::format("[{}]: {}", i, error);
            return false;
        }
    }
    out = {rgba[0], rgba[1], rgba[2], rgba[3]};
    return true;
}

bool toArg(ArgKind kind, const json& v, HandlerArg& out) {
    // The converters' messages are dropped; the caller learns only that the value doesn't fit the
    // kind.
    std::string ignored;
    switch (kind) {
        case ArgKind::None: return false;
        case ArgKind::Int: {
            std::int32_t i = 0;
            if (!toInt(v, i, ignored)) return false;
            out = i;
            return true;
        }
        case ArgKind::Float: {
            float f = 0;
            // Whole numbers fit as well: 3 becomes 3.0f.
            if (!toFloat(v, f, ignored)) return false;
            out = f;
            return true;
        }
        case ArgKind::Bool:
            // get<bool> reads the node's union unchecked, so the kind must be tested first.
            if (!v.is_boolean()) return false;
            out = v.get<bool>();
            return true;
        case ArgKind::String:
            if (!v.is_string()) return false;
            out = v.get<std::string>();
            return true;
    }
    return false;
}

}  // namespace vanride::jsonvalue
