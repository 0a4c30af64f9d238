#include "engine/content/SceneLoader.h"

#include <cxxabi.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <limits>
#include <memory>
#include <set>
#include <sstream>
#include <typeinfo>

#include <fmt/format.h>

#include "engine/content/JsonText.h"
#include "platform/Button.h"
#include "platform/InputField.h"
#include "platform/Slider.h"
#include "platform/VehicleSettings.h"

namespace vanride {

using json = nlohmann::ordered_json;

namespace {

// The class name of a component type for messages: "VehicleCamera", not
// the mangled or namespaced name.
std::string typeName(const std::type_info* type) {
    if (!type) return "component";
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> demangled(abi::__cxa_demangle(type->name(), nullptr, nullptr, &status),
                                                     std::free);
    std::string name = status == 0 && demangled ? std::string(demangled.get()) : std::string(type->name());
    if (auto colons = name.rfind("::"); colons != std::string::npos) name = name.substr(colons + 2);
    return name;
}

std::string_view expected(const FieldSpec& f) {
    switch (f.kind) {
        case FieldKind::Int: return "an integer";
        case FieldKind::Float: return "a number";
        case FieldKind::Bool: return "a boolean";
        case FieldKind::String: return "a string";
        case FieldKind::Vec3: return "[x, y, z]";
        case FieldKind::Object:
        case FieldKind::Component: return "an object path or null";
        case FieldKind::AudioClip: return "an audio clip name or null";
        case FieldKind::Material: return "a material name or null";
        case FieldKind::VehicleSettings: return "\"VehicleSettings\" or null";
        case FieldKind::Record: return "a JSON object";
    }
    return "a value";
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
    if (!v.is_number_integer()) {
        error = fmt::format("expected an integer, got {}", JsonText::kindOf(v));
        return false;
    }
    constexpr auto lo = std::numeric_limits<std::int32_t>::min();
    constexpr auto hi = std::numeric_limits<std::int32_t>::max();
    if (v.is_number_unsigned()) {
        auto u = v.get<std::uint64_t>();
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
    float xyz[3];
    for (std::size_t i = 0; i < 3; ++i) {
        if (!toFloat(v[i], xyz[i], error)) {
            error = fmt::format("[{}]: {}", i, error);
            return false;
        }
    }
    out = {xyz[0], xyz[1], xyz[2]};
    return true;
}

bool toColor(const json& v, Color& out, std::string& error) {
    if (!v.is_array() || v.size() < 3 || v.size() > 4) {
        error = fmt::format("expected [r, g, b] or [r, g, b, a], got {}",
                            v.is_array() ? fmt::format("{} values", v.size()) : std::string(JsonText::kindOf(v)));
        return false;
    }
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
            if (!toFloat(v, f, ignored)) return false;
            out = f;
            return true;
        }
        case ArgKind::Bool:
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

// A component that scene files create, waiting for its fields and bindings
// until every object exists.
struct Pending {
    const json* node;
    const ClassSpec* spec;
    Component* component;
    std::string where;  // its object's path
};

// One load of one file: collects the faults and the components to bind.
class Run {
public:
    Run(const ClassRegistry& registry, std::string_view label, Scene& scene)
        : registry_(registry), label_(label), scene_(scene) {}

    std::vector<std::string> load(std::string_view text) {
        auto root = JsonText::parse(text, label_, faults_);
        if (!root) return std::move(faults_);
        if (!root->is_object()) {
            fault("", fmt::format("expected a JSON object at the top, got {}", JsonText::kindOf(*root)));
            return std::move(faults_);
        }
        checkKeys(*root, {"name", "assets", "objects"}, "");
        if (auto it = root->find("name"); it != root->end()) {
            if (!it->is_string())
                fault("", fmt::format("name: expected a string, got {}", JsonText::kindOf(*it)));
            else if (it->get<std::string>() != scene_.name())
                fault("", fmt::format("scene name \"{}\" does not match \"{}\" of the build", it->get<std::string>(),
                                      scene_.name()));
        }
        if (auto it = root->find("assets"); it != root->end()) assets(*it);
        auto objects = root->find("objects");
        if (objects == root->end()) {
            fault("", "missing \"objects\"");
        } else if (!objects->is_array()) {
            fault("", fmt::format("objects: expected an array, got {}", JsonText::kindOf(*objects)));
        } else {
            for (std::size_t i = 0; i < objects->size(); ++i)
                object((*objects)[i], nullptr, "", fmt::format("objects[{}]", i), 1);
        }
        // Second pass: every object exists now, so references may point
        // anywhere in the file, forwards included.
        for (const auto& p : pending_) {
            fields(p);
            bindings(p);
        }
        return std::move(faults_);
    }

private:
    void fault(std::string_view where, std::string_view message) {
        if (where.empty())
            faults_.push_back(fmt::format("{}: {}", label_, message));
        else
            faults_.push_back(fmt::format("{}: {}: {}", label_, where, message));
    }

    // Unknown keys are faults: a misspelt key would otherwise be dropped
    // without a word and the designer left wondering.
    void checkKeys(const json& node, std::initializer_list<std::string_view> allowed, std::string_view where,
                   std::string_view prefix = "") {
        for (auto it = node.begin(); it != node.end(); ++it) {
            bool known = false;
            for (auto a : allowed) known = known || it.key() == a;
            if (!known) fault(where, fmt::format("{}unknown key \"{}\"", prefix, it.key()));
        }
    }

    void assets(const json& node) {
        if (!node.is_object()) {
            fault("", fmt::format("assets: expected a JSON object, got {}", JsonText::kindOf(node)));
            return;
        }
        checkKeys(node, {"audioClips", "materials", "skyMaterials"}, "assets");
        for (const char* list : {"audioClips", "materials", "skyMaterials"}) {
            auto it = node.find(list);
            if (it == node.end()) continue;
            if (!it->is_array()) {
                fault("assets", fmt::format("{}: expected an array, got {}", list, JsonText::kindOf(*it)));
                continue;
            }
            for (std::size_t i = 0; i < it->size(); ++i) {
                std::string where = fmt::format("assets.{}[{}]", list, i);
                if (std::string_view(list) == "audioClips")
                    clip((*it)[i], where);
                else
                    material((*it)[i], where);
            }
        }
    }

    // The asset's name, or empty after a fault.
    std::string assetName(const json& node, std::string_view where) {
        auto it = node.find("name");
        if (it == node.end()) {
            fault(where, "missing \"name\"");
            return {};
        }
        if (!it->is_string() || it->get<std::string>().empty()) {
            fault(where, fmt::format("name: expected a non-empty string, got {}", JsonText::kindOf(*it)));
            return {};
        }
        return it->get<std::string>();
    }

    bool filePath(const json& node, const char* key, std::string_view where, std::string& out) {
        auto it = node.find(key);
        if (it == node.end()) return true;
        if (!it->is_string()) {
            fault(where, fmt::format("{}: expected a string, got {}", key, JsonText::kindOf(*it)));
            return false;
        }
        out = it->get<std::string>();
        if (!SceneLoader::isContentPath(out)) {
            fault(where, fmt::format("{}: \"{}\" is not a path inside the content folder", key, out));
            return false;
        }
        return true;
    }

    void clip(const json& node, const std::string& where) {
        if (!node.is_object()) {
            fault(where, fmt::format("expected a JSON object, got {}", JsonText::kindOf(node)));
            return;
        }
        checkKeys(node, {"name", "file", "length"}, where);
        AudioClip c;
        c.name = assetName(node, where);
        bool ok = !c.name.empty();
        ok = filePath(node, "file", where, c.file) && ok;
        if (auto it = node.find("length"); it != node.end()) {
            if (!it->is_number() || it->get<double>() < 0 || !std::isfinite(it->get<double>())) {
                fault(where, fmt::format("length: expected seconds (a number, not negative), got {}",
                                         it->is_number() ? it->dump() : std::string(JsonText::kindOf(*it))));
                ok = false;
            } else {
                c.length = it->get<double>();
            }
        }
        if (!c.name.empty() && scene_.clip(c.name)) {
            fault(where, fmt::format("duplicate audio clip \"{}\"", c.name));
            ok = false;
        }
        if (ok) scene_.addClip(std::move(c));
    }

    void material(const json& node, const std::string& where) {
        if (!node.is_object()) {
            fault(where, fmt::format("expected a JSON object, got {}", JsonText::kindOf(node)));
            return;
        }
        checkKeys(node, {"name", "color", "texture", "floats"}, where);
        Material m;
        m.name = assetName(node, where);
        bool ok = !m.name.empty();
        if (auto it = node.find("color"); it != node.end()) {
            std::string error;
            if (!toColor(*it, m.color, error)) {
                fault(where, "color: " + error);
                ok = false;
            }
        }
        ok = filePath(node, "texture", where, m.texture) && ok;
        if (auto it = node.find("floats"); it != node.end()) {
            if (!it->is_object()) {
                fault(where, fmt::format("floats: expected a JSON object, got {}", JsonText::kindOf(*it)));
                ok = false;
            } else {
                for (auto f = it->begin(); f != it->end(); ++f) {
                    std::string error;
                    float value = 0;
                    if (!toFloat(f.value(), value, error)) {
                        fault(where, fmt::format("floats.{}: {}", f.key(), error));
                        ok = false;
                    } else {
                        m.floats[f.key()] = value;
                    }
                }
            }
        }
        if (!m.name.empty() && scene_.material(m.name)) {
            fault(where, fmt::format("duplicate material \"{}\"", m.name));
            ok = false;
        }
        if (ok) scene_.addMaterial(std::move(m));
    }

    // First pass: the object, its components (unbound) and its children.
    void object(const json& node, SceneObject* parent, const std::string& parentPath, const std::string& where,
                int depth) {
        if (!node.is_object()) {
            fault(where, fmt::format("expected a JSON object, got {}", JsonText::kindOf(node)));
            return;
        }
        auto nameIt = node.find("name");
        if (nameIt == node.end()) {
            fault(where, "missing \"name\"");
            return;
        }
        if (!nameIt->is_string() || nameIt->get<std::string>().empty()) {
            fault(where, fmt::format("name: expected a non-empty string, got {}", JsonText::kindOf(*nameIt)));
            return;
        }
        std::string name = nameIt->get<std::string>();
        if (name.find('/') != std::string::npos) {
            fault(where, fmt::format("name \"{}\" may not contain '/', which separates object paths", name));
            return;
        }
        std::string path = parentPath.empty() ? name : parentPath + "/" + name;
        checkKeys(node, {"name", "tag", "active", "position", "rotation", "components", "children"}, path);

        bool active = true;
        if (auto it = node.find("active"); it != node.end()) {
            if (it->is_boolean())
                active = it->get<bool>();
            else
                fault(path, fmt::format("active: expected a boolean, got {}", JsonText::kindOf(*it)));
        }
        SceneObject& o = scene_.create(name, parent, active);
        if (auto it = node.find("tag"); it != node.end()) {
            if (it->is_string())
                o.setTag(it->get<std::string>());
            else
                fault(path, fmt::format("tag: expected a string, got {}", JsonText::kindOf(*it)));
        }
        std::string error;
        if (auto it = node.find("position"); it != node.end()) {
            Vec3 p;
            if (toVec3(*it, p, error))
                o.setLocalPosition(p);
            else
                fault(path, "position: " + error);
        }
        if (auto it = node.find("rotation"); it != node.end()) {
            Vec3 r;
            if (toVec3(*it, r, error))
                o.setLocalRotation(Quat::euler(r.x, r.y, r.z));
            else
                fault(path, "rotation: " + error);
        }
        if (auto it = node.find("components"); it != node.end()) {
            if (!it->is_array()) {
                fault(path, fmt::format("components: expected an array, got {}", JsonText::kindOf(*it)));
            } else {
                for (std::size_t i = 0; i < it->size(); ++i) component((*it)[i], o, path, i);
            }
        }
        if (auto it = node.find("children"); it != node.end()) {
            if (!it->is_array()) {
                fault(path, fmt::format("children: expected an array, got {}", JsonText::kindOf(*it)));
            } else if (depth >= SceneLoader::maxDepth && !it->empty()) {
                fault(path, fmt::format("objects nest deeper than {} levels", SceneLoader::maxDepth));
            } else {
                for (std::size_t i = 0; i < it->size(); ++i)
                    object((*it)[i], &o, path, fmt::format("{}: children[{}]", path, i), depth + 1);
            }
        }
    }

    void component(const json& node, SceneObject& o, const std::string& path, std::size_t index) {
        std::string where = fmt::format("components[{}]", index);
        if (!node.is_object()) {
            fault(path, fmt::format("{}: expected a JSON object, got {}", where, JsonText::kindOf(node)));
            return;
        }
        auto typeIt = node.find("type");
        if (typeIt == node.end()) {
            fault(path, where + ": missing \"type\"");
            return;
        }
        if (!typeIt->is_string()) {
            fault(path, fmt::format("{}: type: expected a string, got {}", where, JsonText::kindOf(*typeIt)));
            return;
        }
        std::string type = typeIt->get<std::string>();
        const ClassSpec* spec = registry_.find(type);
        if (!spec) {
            fault(path, fmt::format("unknown component \"{}\"", type));
            return;
        }
        Component& c = spec->create(o);
        for (auto it = node.begin(); it != node.end(); ++it) {
            const std::string& key = it.key();
            if (key == "type" || key == "enabled" || key == "fields") continue;
            if (key == eventOf(c)) continue;
            bool isField = false;
            for (const auto& f : spec->fields) isField = isField || f.name == key;
            fault(path, fmt::format("{}: unknown key \"{}\"{}", type, key, isField ? " (fields go in \"fields\")" : ""));
        }
        if (auto it = node.find("enabled"); it != node.end()) {
            if (it->is_boolean())
                c.setEnabled(it->get<bool>());
            else
                fault(path, fmt::format("{}.enabled: expected a boolean, got {}", type, JsonText::kindOf(*it)));
        }
        pending_.push_back({&node, spec, &c, path});
    }

    // The event list a widget takes in its file entry, or empty.
    static std::string_view eventOf(Component& c) {
        if (dynamic_cast<Button*>(&c)) return "onClick";
        if (dynamic_cast<Slider*>(&c)) return "onValueChanged";
        if (dynamic_cast<InputField*>(&c)) return "onEndEdit";
        return {};
    }

    // Second pass: field values.
    void fields(const Pending& p) {
        auto it = p.node->find("fields");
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
            field(*spec, p.component, f.value(), p.where, p.spec->name + "." + spec->name);
        }
    }

    static const FieldSpec* fieldNamed(const std::vector<FieldSpec>& list, std::string_view name) {
        for (const auto& f : list)
            if (f.name == name) return &f;
        return nullptr;
    }

    void field(const FieldSpec& f, void* owner, const json& v, const std::string& where, const std::string& ctx) {
        void* slot = f.member(owner);
        if (!f.array) {
            value(f, slot, v, where, ctx);
            return;
        }
        if (!v.is_array()) {
            fault(where, fmt::format("{}: expected an array, got {}", ctx, JsonText::kindOf(v)));
            return;
        }
        f.resize(slot, v.size());
        for (std::size_t i = 0; i < v.size(); ++i) value(f, f.element(slot, i), v[i], where, fmt::format("{}[{}]", ctx, i));
    }

    void value(const FieldSpec& f, void* slot, const json& v, const std::string& where, const std::string& ctx) {
        auto wrongType = [&] { fault(where, fmt::format("{}: expected {}, got {}", ctx, expected(f), JsonText::kindOf(v))); };
        std::string error;
        switch (f.kind) {
            case FieldKind::Int: {
                std::int32_t i = 0;
                // Enums with an int underlying type share this kind.
                if (toInt(v, i, error))
                    std::memcpy(slot, &i, sizeof i);
                else
                    fault(where, ctx + ": " + error);
                return;
            }
            case FieldKind::Float:
                if (!toFloat(v, *static_cast<float*>(slot), error)) fault(where, ctx + ": " + error);
                return;
            case FieldKind::Bool:
                if (v.is_boolean())
                    *static_cast<bool*>(slot) = v.get<bool>();
                else
                    wrongType();
                return;
            case FieldKind::String:
                if (v.is_string())
                    *static_cast<std::string*>(slot) = v.get<std::string>();
                else
                    wrongType();
                return;
            case FieldKind::Vec3:
                if (!toVec3(v, *static_cast<Vec3*>(slot), error)) fault(where, ctx + ": " + error);
                return;
            case FieldKind::Object:
            case FieldKind::Component: {
                // null is a field the designer left unset; the C++ default
                // (a null pointer) stays.
                if (v.is_null()) return;
                if (!v.is_string()) return wrongType();
                std::string path = v.get<std::string>();
                SceneObject* target = resolve(path, error);
                if (!target) return fault(where, ctx + ": " + error);
                if (f.kind == FieldKind::Object) {
                    *static_cast<SceneObject**>(slot) = target;
                } else if (!f.bindComponent || !f.bindComponent(slot, *target)) {
                    fault(where, fmt::format("{}: \"{}\" has no {}", ctx, path, typeName(f.componentType)));
                }
                return;
            }
            case FieldKind::AudioClip:
            case FieldKind::Material: {
                bool isClip = f.kind == FieldKind::AudioClip;
                if (v.is_null()) {
                    if (isClip)
                        *static_cast<const AudioClip**>(slot) = nullptr;
                    else
                        *static_cast<const Material**>(slot) = nullptr;
                    return;
                }
                if (!v.is_string()) return wrongType();
                std::string name = v.get<std::string>();
                if (isClip) {
                    const AudioClip* c = scene_.clip(name);
                    if (!c) return fault(where, fmt::format("{}: no audio clip \"{}\"", ctx, name));
                    *static_cast<const AudioClip**>(slot) = c;
                } else {
                    const Material* m = scene_.material(name);
                    if (!m) return fault(where, fmt::format("{}: no material \"{}\"", ctx, name));
                    *static_cast<const Material**>(slot) = m;
                }
                return;
            }
            case FieldKind::VehicleSettings:
                if (v.is_null()) {
                    *static_cast<VehicleSettings**>(slot) = nullptr;
                } else if (v.is_string() && v.get<std::string>() == "VehicleSettings") {
                    *static_cast<VehicleSettings**>(slot) = &VehicleSettings::global();
                } else if (v.is_string()) {
                    fault(where, fmt::format("{}: expected \"VehicleSettings\", got \"{}\"", ctx, v.get<std::string>()));
                } else {
                    wrongType();
                }
                return;
            case FieldKind::Record: {
                if (!v.is_object()) {
                    fault(where, fmt::format("{}: expected a {} record (a JSON object), got {}", ctx, f.recordName,
                                             JsonText::kindOf(v)));
                    return;
                }
                for (auto it = v.begin(); it != v.end(); ++it) {
                    const FieldSpec* sub = fieldNamed(f.recordFields, it.key());
                    if (!sub) {
                        fault(where, fmt::format("{}: {} has no field \"{}\"", ctx, f.recordName, it.key()));
                        continue;
                    }
                    field(*sub, slot, it.value(), where, ctx + "." + sub->name);
                }
                return;
            }
        }
    }

    // A path from the scene root. Sibling names may repeat (scenery often
    // does), but a path through a repeated name would pick one at random as
    // far as the designer can tell, so it is refused.
    SceneObject* resolve(std::string_view path, std::string& error) const {
        if (path.empty()) {
            error = "empty object path (null leaves a reference unset)";
            return nullptr;
        }
        SceneObject* current = nullptr;
        std::size_t start = 0;
        while (true) {
            std::size_t slash = path.find('/', start);
            std::string_view segment = path.substr(start, slash == std::string_view::npos ? slash : slash - start);
            if (segment.empty()) {
                error = fmt::format("bad object path \"{}\"", path);
                return nullptr;
            }
            SceneObject* match = nullptr;
            std::size_t count = 0;
            auto consider = [&](SceneObject* o) {
                if (o->name() != segment) return;
                if (!match) match = o;
                ++count;
            };
            if (!current) {
                for (auto* r : scene_.roots()) consider(r);
            } else {
                for (std::size_t i = 0; i < current->childCount(); ++i) consider(current->child(i));
            }
            if (count == 0) {
                error = fmt::format("no object \"{}\"", path);
                return nullptr;
            }
            if (count > 1) {
                std::string_view prefix = path.substr(0, start == 0 ? 0 : start - 1);
                error = fmt::format("object path \"{}\" is ambiguous: {} objects \"{}\" {}", path, count, segment,
                                    prefix.empty() ? std::string("at the root") : fmt::format("under \"{}\"", prefix));
                return nullptr;
            }
            current = match;
            if (slash == std::string_view::npos) return current;
            start = slash + 1;
        }
    }

    // Second pass: the widget's event list ("onClick" and friends).
    void bindings(const Pending& p) {
        std::string_view event = eventOf(*p.component);
        if (event.empty()) return;
        auto it = p.node->find(std::string(event));
        if (it == p.node->end()) return;
        std::string ctx = fmt::format("{}.{}", p.spec->name, event);
        if (!it->is_array()) {
            fault(p.where, fmt::format("{}: expected an array, got {}", ctx, JsonText::kindOf(*it)));
            return;
        }
        // The value the widget hands to a handler that takes one.
        ArgKind passes = event == "onValueChanged" ? ArgKind::Float
                         : event == "onEndEdit"    ? ArgKind::String
                                                   : ArgKind::None;
        for (std::size_t i = 0; i < it->size(); ++i) {
            auto call = binding((*it)[i], p.where, fmt::format("{}[{}]", ctx, i), passes);
            if (!call) continue;
            if (auto* b = dynamic_cast<Button*>(p.component)) {
                b->addClickHandler([call] { call(HandlerArg{}); });
            } else if (auto* s = dynamic_cast<Slider*>(p.component)) {
                s->addValueChangedHandler([call](float v) { call(HandlerArg{v}); });
            } else if (auto* f = dynamic_cast<InputField*>(p.component)) {
                f->addEndEditHandler([call](const std::string& t) { call(HandlerArg{t}); });
            }
        }
    }

    // One binding; empty after a fault. The returned call gets the widget's
    // value (or nothing, for a button).
    std::function<void(const HandlerArg&)> binding(const json& node, const std::string& where, const std::string& ctx,
                                                   ArgKind passes) {
        if (!node.is_object()) {
            fault(where, fmt::format("{}: expected a JSON object, got {}", ctx, JsonText::kindOf(node)));
            return {};
        }
        checkKeys(node, {"target", "component", "handler", "arg"}, where, ctx + ": ");
        auto targetIt = node.find("target");
        auto handlerIt = node.find("handler");
        auto componentIt = node.find("component");
        auto argIt = node.find("arg");
        bool ok = true;
        if (targetIt == node.end()) {
            fault(where, ctx + ": missing \"target\"");
            ok = false;
        } else if (!targetIt->is_string()) {
            fault(where, fmt::format("{}: target: expected an object path, got {}", ctx, JsonText::kindOf(*targetIt)));
            ok = false;
        }
        if (handlerIt == node.end()) {
            fault(where, ctx + ": missing \"handler\"");
            ok = false;
        } else if (!handlerIt->is_string()) {
            fault(where, fmt::format("{}: handler: expected a string, got {}", ctx, JsonText::kindOf(*handlerIt)));
            ok = false;
        }
        if (componentIt != node.end() && !componentIt->is_string()) {
            fault(where, fmt::format("{}: component: expected a string, got {}", ctx, JsonText::kindOf(*componentIt)));
            ok = false;
        }
        if (!ok) return {};

        std::string path = targetIt->get<std::string>();
        std::string handler = handlerIt->get<std::string>();
        std::string error;
        SceneObject* target = resolve(path, error);
        if (!target) {
            fault(where, ctx + ": " + error);
            return {};
        }

        if (componentIt == node.end()) {
            // Panels are wired by showing and hiding objects; that needs no
            // class of its own.
            if (handler != "SetActive") {
                fault(where, fmt::format("{}: handler \"{}\" needs a \"component\"", ctx, handler));
                return {};
            }
            if (argIt == node.end() || !argIt->is_boolean()) {
                fault(where, fmt::format("{}: SetActive needs a boolean \"arg\"{}", ctx,
                                         argIt == node.end() ? std::string()
                                                             : fmt::format(", got {}", JsonText::kindOf(*argIt))));
                return {};
            }
            bool on = argIt->get<bool>();
            return [target, on](const HandlerArg&) { target->setActive(on); };
        }

        std::string type = componentIt->get<std::string>();
        const ClassSpec* spec = registry_.find(type);
        if (!spec) {
            fault(where, fmt::format("{}: unknown component \"{}\"", ctx, type));
            return {};
        }
        Component* component = spec->find(*target);
        if (!component) {
            fault(where, fmt::format("{}: \"{}\" has no {}", ctx, path, type));
            return {};
        }
        const HandlerSpec* h = nullptr;
        for (const auto& candidate : spec->handlers)
            if (candidate.name == handler) {
                h = &candidate;
                break;
            }
        if (!h) {
            fault(where, fmt::format("{}: {} has no handler \"{}\"", ctx, type, handler));
            return {};
        }
        auto invoke = h->invoke;
        if (argIt != node.end()) {
            if (h->arg == ArgKind::None) {
                fault(where, fmt::format("{}: {}.{} takes no \"arg\"", ctx, type, handler));
                return {};
            }
            HandlerArg arg;
            if (!toArg(h->arg, *argIt, arg)) {
                fault(where, fmt::format("{}: {}.{} takes {}, got {}", ctx, type, handler, argName(h->arg),
                                         argIt->is_number() ? argIt->dump() : std::string(JsonText::kindOf(*argIt))));
                return {};
            }
            return [invoke, component, arg](const HandlerArg&) { invoke(*component, arg); };
        }
        if (h->arg == ArgKind::None) return [invoke, component](const HandlerArg&) { invoke(*component, HandlerArg{}); };
        if (h->arg == passes) return [invoke, component](const HandlerArg& v) { invoke(*component, v); };
        fault(where, fmt::format("{}: {}.{} needs {} \"arg\"", ctx, type, handler, argName(h->arg)));
        return {};
    }

    const ClassRegistry& registry_;
    std::string label_;
    Scene& scene_;
    std::vector<std::string> faults_;
    std::vector<Pending> pending_;
};

}  // namespace

std::vector<std::string> SceneLoader::loadFile(const std::filesystem::path& file, Scene& scene,
                                               std::string_view label) const {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) return {fmt::format("{}: cannot read the file", label)};
    std::ifstream in(file, std::ios::binary);
    if (!in) return {fmt::format("{}: cannot read the file", label)};
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad()) return {fmt::format("{}: cannot read the file", label)};
    return loadText(text.str(), label, scene);
}

std::vector<std::string> SceneLoader::loadText(std::string_view json, std::string_view label, Scene& scene) const {
    Run run(registry_, label, scene);
    return run.load(json);
}

bool SceneLoader::isContentPath(std::string_view path) {
    std::filesystem::path p{std::string(path)};
    if (p.has_root_name() || p.has_root_directory()) return false;
    for (const auto& part : p)
        if (part == "..") return false;
    return true;
}

}  // namespace vanride
