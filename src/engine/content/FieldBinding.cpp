/*
 * Writes JSON values into the members of C++ components through untyped pointers. LoadRun::fields
 * matches each key to a FieldSpec; readField then finds the member's address, walks the list if it
 * is one, and has readValue pick the codec for the field's kind. A record's codec calls readField
 * again for its own fields, so records and lists can nest. A value that does not fit is reported
 * with its path and the load carries on with the next. The casts hold only if a spec's kind agrees
 * with the member's real type.
 */
#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <typeinfo>

#include <fmt/format.h>

#include "engine/content/JsonText.h"
#include "engine/content/LoadRun.h"
#include "platform/RenderSettings.h"

namespace vanride {

using json = JsonNode;

// The bind pass: field values. Each field kind has one codec in the table
// below, which reads a JSON value into the field's slot; a new kind is a new
// row (the table is checked to have one row per kind).

namespace {

// Where a value goes and how to report on it.
struct Slot {
    // Mostly references, so a slot is good only for the read it is made for; the strings behind
    // where and ctx must outlast that call.
    LoadRun& run;
    const FieldSpec& field;
    void* at;
    const std::string& where;  // the object's path
    const std::string& ctx;    // "GameManager.levels[1].reward"

    void fault(std::string_view message) const { run.fault(where, fmt::format("{}: {}", ctx, message)); }
    void wrongType(const json& v, std::string_view expected) const {
        fault(fmt::format("expected {}, got {}", expected, JsonText::kindOf(v)));
    }
};

// Views and a plain function pointer keep a row usable in a constexpr table, which lets its order
// be checked at compile time.
struct ValueCodec {
    FieldKind kind;
    std::string_view expected;  // for messages: "an integer"
    void (*read)(const Slot& slot, const json& v, std::string_view expected);
};

// Converts into a local first, so a failed conversion leaves the member as it was. The copy is of
// raw bytes: T must be trivially copyable and exactly as large as the member. Convert words its
// own error, which is why the expected text goes unused.
template <class T, bool (*Convert)(const json&, T&, std::string&)>
void readWith(const Slot& s, const json& v, std::string_view) {
    std::string error;
    T value{};
    if (Convert(v, value, error))
        std::memcpy(s.at, &value, sizeof value);  // enums with an int underlying type share Int
    else
        s.fault(error);
}

// Nothing is coerced: 1 and "true" are both refused.
void readBool(const Slot& s, const json& v, std::string_view expected) {
    if (v.is_boolean())
        *static_cast<bool*>(s.at) = v.get<bool>();
    else
        s.wrongType(v, expected);
}

// Assigns to an existing std::string, so the member must already be constructed.
void readString(const Slot& s, const json& v, std::string_view expected) {
    if (v.is_string())
        *static_cast<std::string*>(s.at) = v.get<std::string>();
    else
        s.wrongType(v, expected);
}

// Object and component references: null is a field the designer left
// unset, and the C++ default (a null pointer) stays.
void readReference(const Slot& s, const json& v, std::string_view expected) {
    if (v.is_null()) return;
    if (!v.is_string()) return s.wrongType(v, expected);
    std::string path = v.get<std::string>();
    std::string error;
    SceneObject* target = s.run.resolve(path, error);
    if (!target) {
        // No target and no error text: the member keeps its value and nothing is reported from
        // here.
        if (!error.empty()) s.fault(error);
        return;
    }
    // An object field takes the pointer directly. For a component, bindComponent gets the slot and
    // the target; its returning false and its being unset end in the same fault.
    if (s.field.kind == FieldKind::Object) {
        *static_cast<SceneObject**>(s.at) = target;
    } else if (!s.field.bindComponent || !s.field.bindComponent(s.at, *target)) {
        s.fault(fmt::format("\"{}\" has no {}", path, jsonvalue::typeName(s.field.componentType)));
    }
}

// Assets by name; null clears the slot.
template <class Asset, const Asset* (Scene::*Find)(std::string_view) const>
void readAsset(const Slot& s, const json& v, std::string_view expected, std::string_view what) {
    auto& slot = *static_cast<const Asset**>(s.at);
    // Unlike readReference, null is written, so a file can switch off an asset that the C++
    // default set.
    if (v.is_null()) {
        slot = nullptr;
        return;
    }
    if (!v.is_string()) return s.wrongType(v, expected);
    std::string name = v.get<std::string>();
    const Asset* asset = (s.run.scene().*Find)(name);
    // An include that did not load may have been the one to bring it.
    if (!asset) {
        if (!s.run.anIncludeFailed()) s.fault(fmt::format("no {} \"{}\"", what, name));
        return;
    }
    slot = asset;
}

void readClip(const Slot& s, const json& v, std::string_view expected) {
    readAsset<AudioClip, &Scene::clip>(s, v, expected, "audio clip");
}

void readMaterial(const Slot& s, const json& v, std::string_view expected) {
    readAsset<Material, &Scene::material>(s, v, expected, "material");
}

// The globals a scene owns, by name: a field naming one gets the set of the
// scene being loaded (which is not yet the active scene).
struct SceneGlobal {
    std::string_view name;
    const std::type_info& type;
    void* (*of)(Scene& scene);
};
const SceneGlobal sceneGlobals[] = {
    {RenderSettings::globalName, typeid(RenderSettings), [](Scene& s) -> void* { return &s.renderSettings(); }},
};

// The loading scene's own global comes before the field's global() getter. Name and type must both
// match, because the result is a void* that nothing checks later. A field with no globalType skips
// the table, and null means neither source had one.
void* globalFor(const Slot& s) {
    for (const auto& g : sceneGlobals)
        if (g.name == s.field.globalName && s.field.globalType && g.type == *s.field.globalType)
            return g.of(s.run.scene());
    return s.field.global ? s.field.global() : nullptr;
}

// The one name accepted is the field's own globalName, so the file chooses between that global and
// null.
void readGlobal(const Slot& s, const json& v, std::string_view) {
    auto& slot = *static_cast<void**>(s.at);
    if (v.is_null()) {
        slot = nullptr;
    } else if (v.is_string() && v.get<std::string>() == s.field.globalName) {
        if (void* g = globalFor(s))
            slot = g;
        else
            s.fault(fmt::format("\"{}\" is not a global the engine knows", s.field.globalName));
    } else if (v.is_string()) {
        s.fault(fmt::format("expected \"{}\", got \"{}\"", s.field.globalName, v.get<std::string>()));
    } else {
        s.wrongType(v, fmt::format("\"{}\" or null", s.field.globalName));
    }
}

// Declared early because of a cycle: the table names readRecord, which reaches the table again
// through readField and readValue.
void readRecord(const Slot& s, const json& v, std::string_view);

// readValue indexes this by the kind's number, so row order matters. Float and Double need
// separate rows because readWith copies sizeof(T) bytes.
constexpr std::array<ValueCodec, fieldKindCount> codecs{{
    {FieldKind::Int, "an integer", readWith<std::int32_t, jsonvalue::toInt>},
    {FieldKind::Float, "a number", readWith<float, jsonvalue::toFloat>},
    {FieldKind::Double, "a number", readWith<double, jsonvalue::toDouble>},
    {FieldKind::Bool, "a boolean", readBool},
    {FieldKind::String, "a string", readString},
    {FieldKind::Vec3, "[x, y, z]", readWith<Vec3, jsonvalue::toVec3>},
    {FieldKind::Color, "[r, g, b] or [r, g, b, a]", readWith<Color, jsonvalue::toColor>},
    {FieldKind::Object, "an object path or null", readReference},
    {FieldKind::Component, "an object path or null", readReference},
    {FieldKind::AudioClip, "an audio clip name or null", readClip},
    {FieldKind::Material, "a material name or null", readMaterial},
    {FieldKind::Global, "a global's name or null", readGlobal},
    {FieldKind::Record, "a JSON object", readRecord},
}};

// With Float and Double swapped, index 1 would hold kind 2 and the build would stop. A kind
// counted but given no row leaves a zeroed last row, whose kind 0 does not match its index either.
constexpr bool oneRowPerKind() {
    for (std::size_t i = 0; i < codecs.size(); ++i)
        if (static_cast<std::size_t>(codecs[i].kind) != i) return false;
    return true;
}
static_assert(oneRowPerKind(), "the codec table has one row per field kind, in the order of FieldKind");

// The first match wins; null when there is none. The result points into the list, so the list must
// not change while it is used.
const FieldSpec* fieldNamed(const std::vector<FieldSpec>& list, std::string_view name) {
    for (const auto& f : list)
        if (f.name == name) return &f;
    return nullptr;
}

void readValue(const Slot& s, const json& v) {
    const ValueCodec& codec = codecs[static_cast<std::size_t>(s.field.kind)];
    codec.read(s, v, codec.expected);
}

// A field, or a list of them, into its owner (a component or a record).
void readField(LoadRun& run, const FieldSpec& f, void* owner, const json& v, const std::string& where,
               const std::string& ctx) {
    void* slot = f.member(owner);
    if (!f.array) {
        readValue(Slot{run, f, slot, where, ctx}, v);
        return;
    }
    // A lone value is not taken as a list of one.
    if (!v.is_array()) {
        run.fault(where, fmt::format("{}: expected an array, got {}", ctx, JsonText::kindOf(v)));
        return;
    }
    // Resizing comes before any element's address is taken, as growing a list can move its
    // elements. The length follows the file, faults included: ["a", 5, "b"] in a string list asks
    // for three elements, reports [1] and leaves that one as resize made it.
    f.resize(slot, v.size());
    for (std::size_t i = 0; i < v.size(); ++i) {
        std::string at = fmt::format("{}[{}]", ctx, i);
        readValue(Slot{run, f, f.element(slot, i), where, at}, v[i]);
    }
}

void readRecord(const Slot& s, const json& v, std::string_view) {
    if (!v.is_object()) {
        s.fault(fmt::format("expected a {} record (a JSON object), got {}", s.field.recordName, JsonText::kindOf(v)));
        return;
    }
    // Driven by the file's keys, so a record field left out keeps its value. The slot's address
    // becomes the owner of the sub-fields, and the path grows with it: "GameManager.levels[1]"
    // becomes "GameManager.levels[1].reward".
    for (auto it = v.begin(); it != v.end(); ++it) {
        const FieldSpec* sub = fieldNamed(s.field.recordFields, it.key());
        if (!sub) {
            s.fault(fmt::format("{} has no field \"{}\"", s.field.recordName, it.key()));
            continue;
        }
        readField(s.run, *sub, s.at, it.value(), s.where, s.ctx + "." + sub->name);
    }
}

}  // namespace

void LoadRun::fields(const Pending& p) {
    auto it = p.node->find("fields");
    // Leaving out "fields" is no fault; the component keeps its C++ defaults.
    if (it == p.node->end()) return;
    if (!it->is_object()) {
        fault(p.where, fmt::format("{}.fields: expected a JSON object, got {}", p.spec->name, JsonText::kindOf(*it)));
        return;
    }
    for (auto f = it->begin(); f != it->end(); ++f) {
        const FieldSpec* spec = fieldNamed(p.spec->fields, f.key());
        if (!spec) {
            fault(p.where, fmt::format("{}: unknown field \"{}\"", p.spec->name, f.key()));
            continue;
        }
        // The component goes on as an untyped owner, so the spec's member() must expect the same
        // pointer type that is passed here.
        field(*spec, p.component, f.value(), p.where, p.spec->name + "." + spec->name);
    }
}

// Makes readField, which is local to this file, reachable as a member of the run.
void LoadRun::field(const FieldSpec& f, void* owner, const json& v, const std::string& where, const std::string& ctx) {
    readField(*this, f, owner, v, where, ctx);
}

}  // namespace vanride
