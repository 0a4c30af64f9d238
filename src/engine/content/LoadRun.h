#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <typeinfo>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/content/ClassRegistry.h"
#include "engine/content/JsonDoc.h"
#include "engine/content/SceneLoader.h"
#include "engine/scene/Scene.h"

namespace vanride {

// One load of one scene file and the files it includes, in three passes
// that live in three files of their own:
//   build (SceneBuild.cpp): the assets, the object tree and its components;
//   bind  (FieldBinding.cpp): field values, through a codec per field kind;
//   wire  (EventWiring.cpp): the widgets' event lists;
// then (ComponentChecks.cpp) the classes' own content checks.
// Bind and wire run after build, so references may point anywhere in the
// file, forwards included. Every fault is collected; none stops the load.
class LoadRun {
public:
    using json = JsonNode;

    LoadRun(const ClassRegistry& registry, std::string_view label, Scene& scene,
            const SceneLoader::IncludeFiles* includes)
        : registry_(registry), scene_(scene), includes_(includes) {
        files_.push_back({std::string(label), {}});
    }

    std::vector<std::string> load(std::string_view text);
    // The same for a file already parsed, which must outlive the load.
    std::vector<std::string> load(const json& root);

    // A fault in the file being read at `where` (an object path, or empty
    // for the file itself).
    void fault(std::string_view where, std::string_view message);
    void fault(const std::string& file, std::string_view where, std::string_view message);
    // Unknown keys are faults: a misspelt key would otherwise be dropped
    // without a word and the designer left wondering.
    void checkKeys(const json& node, std::initializer_list<std::string_view> allowed, std::string_view where,
                   std::string_view prefix = "");

    // A path from the scene root; null with `error` set when there is no
    // such object or the path is ambiguous. Null with `error` empty when the
    // object would have come from an include file that did not load: the
    // include's own fault says why, and a line for each reference to its
    // objects would bury it.
    SceneObject* resolve(std::string_view path, std::string& error) const;
    // Whether an include file failed to load, so that a missing asset may be
    // one of its own.
    bool anIncludeFailed() const { return !failedIncludes_.empty(); }
    // SceneLoader::staysInside for the content folder, through the run's
    // SceneFiles when it has them.
    bool staysInside(std::string_view path) const;

    Scene& scene() { return scene_; }
    const ClassRegistry& registry() const { return registry_; }

private:
    // A component that the file creates, waiting for its fields and event
    // lists until every object exists.
    struct Pending {
        const json* node;
        const ClassSpec* spec;
        Component* component;
        std::string where;  // its object's path
        std::size_t file;   // the file it is written in, in files_
    };
    // A file of the load: the scene's own, then each include in turn.
    struct File {
        std::string label;  // "content/levels/Level1.json"
        std::string path;   // inside the content folder; empty for the scene's own
    };

    // build
    void assets(const json& node);
    std::string assetName(const json& node, std::string_view where);
    void filePath(const json& node, const char* key, std::string_view where, std::string& out);
    void clip(const json& node, const std::string& where);
    void material(const json& node, const std::string& where);
    // Where an object is written: item `index` of the file's "objects", or
    // of its parent's "children"; put into words ("objects[3]",
    // "Road/Kerb: children[2]") only for a fault.
    struct Listed {
        bool inObjects;
        std::size_t index;
    };
    static std::string placeOf(const std::string& parentPath, Listed at);
    void object(const json& node, SceneObject* parent, const std::string& parentPath, Listed at, int depth);
    void component(const json& node, SceneObject& o, const std::string& path, std::size_t index);
    void include(const json& node, SceneObject* parent, const std::string& parentPath, const std::string& where,
                 int depth);
    // bind
    void fields(const Pending& p);
    void field(const FieldSpec& f, void* owner, const json& v, const std::string& where, const std::string& ctx);
    // wire
    void events(const Pending& p);
    // check: the classes' own content checks, once everything is wired
    void checks(const Pending& p);
    std::function<void(const HandlerArg&)> binding(const json& node, const std::string& where, const std::string& ctx,
                                                   ArgKind passes);

    const ClassRegistry& registry_;
    Scene& scene_;
    const SceneLoader::IncludeFiles* includes_;
    std::vector<std::string> faults_;
    std::vector<Pending> pending_;
    std::vector<File> files_;
    std::vector<std::size_t> reading_{0};  // the files being read, outermost first
    // The parsed include files, kept for the bind and wire passes.
    std::vector<std::shared_ptr<const JsonDoc>> documents_;
    // A file included again (a van body, a figure) is read and parsed once a
    // load: its path to its document and its entry in files_.
    std::unordered_map<std::string, std::pair<const json*, std::size_t>> parsed_;
    // The object paths under which an include file did not load ("" for
    // the root).
    std::set<std::string, std::less<>> failedIncludes_;
};

// Reading JSON values into the game's types; false with `error` set (the
// message without its place) when the value does not fit.
namespace jsonvalue {
bool toInt(const JsonNode& v, std::int32_t& out, std::string& error);
bool toFloat(const JsonNode& v, float& out, std::string& error);
bool toDouble(const JsonNode& v, double& out, std::string& error);
bool toVec3(const JsonNode& v, Vec3& out, std::string& error);
bool toColor(const JsonNode& v, Color& out, std::string& error);
bool toArg(ArgKind kind, const JsonNode& v, HandlerArg& out);
std::string_view argName(ArgKind kind);
// The class name of a component type for messages: "VehicleCamera", not
// the mangled or namespaced name.
std::string typeName(const std::type_info* type);
}  // namespace jsonvalue

}  // namespace vanride
