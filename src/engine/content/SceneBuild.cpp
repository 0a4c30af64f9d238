/*
 * Builds one Scene from a parsed document and collects problems as lines of text instead of
 * stopping at the first. load() reads the assets, then object() walks the tree depth first,
 * calling itself for children, component() for components and include() for other files, whose
 * objects come back through object(). Components wait in pending_ until the tree is complete.
 * reading_ is a stack of indices into files_; its top names the file in a fault, so a push needs
 * its pop.
 */
#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <system_error>
#include <utility>

#include <fmt/format.h>

#include "engine/content/JsonText.h"
#include "engine/content/LoadRun.h"
#include "engine/content/SceneLoader.h"

namespace vanride {

using json = JsonNode;

// The build pass: the file's top level, its assets and its object tree, with
// each component created (unbound) and queued for the bind and wire passes.

std::vector<std::string> LoadRun::load(std::string_view text) {
    // doc lives until this call returns, which covers all the passes: pending_ holds pointers to
    // nodes of the document, so it must not go before load(doc->root()) is done.
    auto doc = JsonDoc::parse(text, files_[0].label, faults_);
    if (!doc) return std::move(faults_);
    return load(doc->root());
}

bool LoadRun::staysInside(std::string_view path) const {
    if (!includes_) return true;
    return includes_->files ? includes_->files->staysInside(includes_->dir, path)
                            : SceneLoader::staysInside(includes_->dir, path);
}

// One run serves one load: the faults are moved out at the end and pending_ is not cleared, so a
// second call would bind the first call's components again.
std::vector<std::string> LoadRun::load(const json& top) {
    const json* root = &top;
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
            object((*objects)[i], nullptr, "", Listed{true, i}, 1);
    }
    // Second pass: every object exists now, so references may point
    // anywhere in the file, forwards included.
    for (const auto& p : pending_) {
        // The includes are closed by now, so reading_ is set to the one file the component was
        // written in; otherwise a fault in an included component's fields would be reported under
        // the scene's own file.
        reading_.assign(1, p.file);
        fields(p);
        events(p);
    }
    // Last, the classes' own checks, which may look at anything bound.
    for (const auto& p : pending_) checks(p);
    return std::move(faults_);
}

void LoadRun::fault(std::string_view where, std::string_view message) {
    fault(files_[reading_.back()].label, where, message);
}

void LoadRun::fault(const std::string& file, std::string_view where, std::string_view message) {
    if (where.empty())
        faults_.push_back(fmt::format("{}: {}", file, message));
    else
        faults_.push_back(fmt::format("{}: {}: {}", file, where, message));
}

// An unknown key is reported and otherwise ignored, so a misspelt optional key does not pass
// unnoticed and the rest of the node is still read. The node must be an object, since the loop
// asks for it.key().
void LoadRun::checkKeys(const json& node, std::initializer_list<std::string_view> allowed, std::string_view where,
                        std::string_view prefix) {
    for (auto it = node.begin(); it != node.end(); ++it) {
        bool known = false;
        for (auto a : allowed) known = known || it.key() == a;
        if (!known) fault(where, fmt::format("{}unknown key \"{}\"", prefix, it.key()));
    }
}

void LoadRun::assets(const json& node) {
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
std::string LoadRun::assetName(const json& node, std::string_view where) {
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

// The file a content entry names, or empty after a fault.
void LoadRun::filePath(const json& node, const char* key, std::string_view where, std::string& out) {
    // A missing key is no fault and leaves out as the caller set it. An empty string gets through
    // as well: it passes isContentPath, and the link check is skipped for it, so out stays empty.
    auto it = node.find(key);
    if (it == node.end()) return;
    if (!it->is_string()) {
        fault(where, fmt::format("{}: expected a string, got {}", key, JsonText::kindOf(*it)));
        return;
    }
    out = it->get<std::string>();
    if (!SceneLoader::isContentPath(out)) {
        fault(where, fmt::format("{}: \"{}\" is not a path inside the content folder", key, out));
        out.clear();
        return;
    }
    if (includes_ && !out.empty() && !staysInside(out)) {
        fault(where, fmt::format("{}: \"{}\" leads outside the content folder (through a link)", key, out));
        out.clear();
    }
}

void LoadRun::clip(const json& node, const std::string& where) {
    if (!node.is_object()) {
        fault(where, fmt::format("expected a JSON object, got {}", JsonText::kindOf(node)));
        return;
    }
    checkKeys(node, {"name", "file", "length"}, where);
    AudioClip c;
    c.name = assetName(node, where);
    // An entry without a usable name is not added, yet its other keys are still checked, so that
    // one load reports their faults too.
    bool ok = !c.name.empty();
    // A refused file is one fault; the clip stays, without it, so that the
    // references to it do not each add a line.
    filePath(node, "file", where, c.file);
    if (auto it = node.find("length"); it != node.end()) {
        // The type test comes first so that get<double>() is only called on a number. Zero is
        // accepted, while -0.5 is refused and quoted through dump(). A refused length drops the
        // clip, unlike a refused file.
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

// Follows the same course as clip(): a bad name, color or float drops the material, while a
// refused texture is one fault and the material stays without it.
void LoadRun::material(const json& node, const std::string& where) {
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
        if (!jsonvalue::toColor(*it, m.color, error)) {
            fault(where, "color: " + error);
            ok = false;
        }
    }
    filePath(node, "texture", where, m.texture);
    if (auto it = node.find("floats"); it != node.end()) {
        if (!it->is_object()) {
            fault(where, fmt::format("floats: expected a JSON object, got {}", JsonText::kindOf(*it)));
            ok = false;
        } else {
            for (auto f = it->begin(); f != it->end(); ++f) {
                std::string error;
                float value = 0;
                if (!jsonvalue::toFloat(f.value(), value, error)) {
                    fault(where, fmt::format("floats.{}: {}", f.key(), error));
                    ok = false;
                } else {
                    m.floats[std::string(f.key())] = value;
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

// Words for an entry that has no usable name yet. Listed{true, 3} gives "objects[3]", and
// Listed{false, 0} under "Van" gives "Van: children[0]". Entries of an included file are worded as
// objects even below a parent, since the index is the one in that file.
std::string LoadRun::placeOf(const std::string& parentPath, Listed at) {
    return at.inObjects ? fmt::format("objects[{}]", at.index) : fmt::format("{}: children[{}]", parentPath, at.index);
}

// First pass: the object, its components (unbound) and its children.
void LoadRun::object(const json& node, SceneObject* parent, const std::string& parentPath, Listed at, int depth) {
    if (!node.is_object()) {
        fault(placeOf(parentPath, at), fmt::format("expected a JSON object, got {}", JsonText::kindOf(node)));
        return;
    }
    // Tested before the name, so an entry with both keys is an include, and include() then reports
    // its "name" as unknown. depth is passed on unchanged because the included objects stand in
    // for this entry.
    if (node.contains("include")) {
        include(node, parent, parentPath, placeOf(parentPath, at), depth);
        return;
    }
    auto nameIt = node.find("name");
    if (nameIt == node.end()) {
        fault(placeOf(parentPath, at), "missing \"name\"");
        return;
    }
    if (!nameIt->is_string() || nameIt->str().empty()) {
        fault(placeOf(parentPath, at),
              fmt::format("name: expected a non-empty string, got {}", JsonText::kindOf(*nameIt)));
        return;
    }
    std::string name = nameIt->get<std::string>();
    // resolve() cuts paths at each '/', so an object with one in its name could never be reached.
    if (name.find('/') != std::string::npos) {
        fault(placeOf(parentPath, at),
              fmt::format("name \"{}\" may not contain '/', which separates object paths", name));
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
    // From here on a fault no longer drops the object: a bad tag, position or rotation is reported
    // and that property keeps the value it had on creation. name is moved away here, which is why
    // path was built before.
    SceneObject& o = scene_.create(std::move(name), parent, active);
    if (auto it = node.find("tag"); it != node.end()) {
        if (it->is_string())
            o.setTag(it->get<std::string>());
        else
            fault(path, fmt::format("tag: expected a string, got {}", JsonText::kindOf(*it)));
    }
    std::string error;
    if (auto it = node.find("position"); it != node.end()) {
        Vec3 p;
        if (jsonvalue::toVec3(*it, p, error))
            o.setLocalPosition(p);
        else
            fault(path, "position: " + error);
    }
    if (auto it = node.find("rotation"); it != node.end()) {
        Vec3 r;
        if (jsonvalue::toVec3(*it, r, error))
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
            // Objects at the top have depth 1, so with a limit of 3 an object at depth 3 may exist
            // but may not have children; an empty list there is accepted. This bounds how deep
            // object() calls itself through children.
            fault(path, fmt::format("objects nest deeper than {} levels", SceneLoader::maxDepth));
        } else {
            for (std::size_t i = 0; i < it->size(); ++i)
                object((*it)[i], &o, path, Listed{false, i}, depth + 1);
        }
    }
}

void LoadRun::component(const json& node, SceneObject& o, const std::string& path, std::size_t index) {
    // Put into words only for a fault.
    auto where = [index] { return fmt::format("components[{}]", index); };
    if (!node.is_object()) {
        fault(path, fmt::format("{}: expected a JSON object, got {}", where(), JsonText::kindOf(node)));
        return;
    }
    auto typeIt = node.find("type");
    if (typeIt == node.end()) {
        fault(path, where() + ": missing \"type\"");
        return;
    }
    if (!typeIt->is_string()) {
        fault(path, fmt::format("{}: type: expected a string, got {}", where(), JsonText::kindOf(*typeIt)));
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
        const std::string_view key = it.key();
        if (key == "type" || key == "enabled" || key == "fields") continue;
        bool isEvent = false;
        for (const auto& e : spec->events) isEvent = isEvent || e.name == key;
        if (isEvent) continue;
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
    // The pointers to the node and the component must stay valid until load() ends.
    // reading_.back() is kept because the include that brought the component will have been popped
    // when the second pass runs.
    pending_.push_back({&node, spec, &c, path, reading_.back()});
}

// A path from the scene root. Sibling names may repeat (scenery often
// does), but a path through a repeated name would pick one at random as
// far as the designer can tell, so it is refused.
SceneObject* LoadRun::resolve(std::string_view path, std::string& error) const {
    // Null comes back with error set, or with error empty where a failed include was already
    // reported, so that a caller can tell the two apart.
    if (path.empty()) {
        error = "empty object path (null leaves a reference unset)";
        return nullptr;
    }
    SceneObject* current = nullptr;
    std::size_t start = 0;
    while (true) {
        std::size_t slash = path.find('/', start);
        // For "Van/Door" the first turn finds the slash at 3 and takes "Van"; the second starts at
        // 4, finds none and takes the rest, "Door". A leading, doubled or trailing slash gives an
        // empty segment, refused below.
        std::string_view segment = path.substr(start, slash == std::string_view::npos ? slash : slash - start);
        if (segment.empty()) {
            error = fmt::format("bad object path \"{}\"", path);
            return nullptr;
        }
        // The scene's index answers without scanning the siblings.
        const Scene::Named named = scene_.named(current, segment);
        SceneObject* match = named.first;
        const std::size_t count = named.count;
        if (count == 0) {
            // The path of the object that was searched, without its slash: if "Door" is missing in
            // "Van/Door", start is 4 and above is "Van"; at the root it is empty. A failed include
            // under that path may have held the object, and its own fault is already listed.
            const std::string_view above = path.substr(0, start == 0 ? 0 : start - 1);
            if (failedIncludes_.find(above) != failedIncludes_.end())
                error.clear();
            else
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

// An entry {"include": "levels/Level1.json"} in a list of objects: the
// objects of that file take its place, under the same parent. An include
// file holds "objects" and may bring "assets"; its objects' paths run from
// the scene root like any other, and its faults name it.
void LoadRun::include(const json& node, SceneObject* parent, const std::string& parentPath, const std::string& where,
                      int depth) {
    checkKeys(node, {"include"}, where);
    // Every way out before the file's objects are read leaves them missing.
    bool loaded = false;
    // The destructor runs at each return below and reads loaded through the reference, so it sees
    // the value at that moment. It records the parent's path, which resolve() compares with the
    // place where a name was missing.
    struct Failed {
        LoadRun& run;
        const std::string& parentPath;
        const bool& loaded;
        ~Failed() {
            if (!loaded) run.failedIncludes_.insert(parentPath);
        }
    } failed{*this, parentPath, loaded};
    const json& value = *node.find("include");
    if (!value.is_string() || value.get<std::string>().empty()) {
        fault(where, fmt::format("include: expected a file name, got {}", JsonText::kindOf(value)));
        return;
    }
    std::string path = value.get<std::string>();
    if (!SceneLoader::isContentPath(path)) {
        fault(where, fmt::format("include: \"{}\" is not a path inside the content folder", path));
        return;
    }
    if (includes_ && !staysInside(path)) {
        fault(where, fmt::format("include: \"{}\" leads outside the content folder (through a link)", path));
        return;
    }
    if (!includes_) {
        fault(where, fmt::format("include \"{}\": this load has no content folder to read it from", path));
        return;
    }
    // One spelling for each file, so that "levels/./A.json" and "levels/A.json" match in the loop
    // check and in parsed_. Symbolic links are not resolved by this.
    std::string normal = std::filesystem::path(path).lexically_normal().generic_string();
    // Only files still open count. Two siblings may therefore include the same file, while a file
    // that leads back to itself, directly or through others, is refused before the recursion
    // starts.
    for (std::size_t open : reading_)
        if (files_[open].path == normal) {
            fault(where, fmt::format("include \"{}\" includes itself", path));
            return;
        }
    // With a limit of 4, the fourth nested include finds 4 entries in reading_ and opens; the
    // fifth finds 5 and is refused.
    if (static_cast<int>(reading_.size()) > SceneLoader::maxIncludeDepth) {  // the scene's own file and its includes
        fault(where, fmt::format("includes nest deeper than {} files", SceneLoader::maxIncludeDepth));
        return;
    }
    const json* parsed = nullptr;
    // A file already parsed in this run is built from the same nodes again, under its first label
    // and index. A failed file is not entered, so another include of it tries anew.
    if (auto seen = parsed_.find(normal); seen != parsed_.end()) {
        parsed = seen->second.first;
        reading_.push_back(seen->second.second);
    } else {
        std::string label = includes_->label ? includes_->label(normal) : normal;
        std::shared_ptr<const JsonDoc> doc;
        if (includes_->files) {
            SceneFiles::Read read = SceneFiles::Read::ok;
            doc = includes_->files->document(includes_->dir / normal, label, faults_, read);
            if (read == SceneFiles::Read::unreadable) {
                fault(where, fmt::format("include \"{}\": cannot read the file", path));
                return;
            }
            // The parse faults are already in faults_, so nothing is added here. reading_ has not
            // been pushed on any of these early returns, which keeps the pop at the end matched.
            if (!doc) return;
        } else {
            std::string text;
            if (!JsonText::readFile(includes_->dir / normal, text)) {
                fault(where, fmt::format("include \"{}\": cannot read the file", path));
                return;
            }
            auto read = JsonDoc::parseKept(std::move(text), label, faults_);
            if (!read) return;
            doc = std::make_shared<const JsonDoc>(std::move(*read));
        }
        // Keeps the document alive for the rest of the run: parsed and the nodes queued in
        // pending_ point into it, while the local doc ends with this block.
        documents_.push_back(std::move(doc));
        parsed = &documents_.back()->root();
        files_.push_back({label, normal});
        reading_.push_back(files_.size() - 1);
        parsed_.emplace(normal, std::pair{parsed, files_.size() - 1});
    }
    const json& doc = *parsed;
    // Only the shape of the file decides: with an "objects" array it counts as loaded even if
    // single entries fault, so a reference to an object missing from it is still reported.
    loaded = doc.is_object() && doc.contains("objects") && doc.find("objects")->is_array();
    if (!doc.is_object()) {
        fault("", fmt::format("expected a JSON object at the top, got {}", JsonText::kindOf(doc)));
    } else {
        checkKeys(doc, {"assets", "objects"}, "");
        if (auto it = doc.find("assets"); it != doc.end()) assets(*it);
        auto objects = doc.find("objects");
        if (objects == doc.end()) {
            fault("", "missing \"objects\"");
        } else if (!objects->is_array()) {
            fault("", fmt::format("objects: expected an array, got {}", JsonText::kindOf(*objects)));
        } else {
            // Parent, path and depth are those of the including entry, so the objects land where
            // it stood and the include adds no nesting level.
            for (std::size_t i = 0; i < objects->size(); ++i)
                object((*objects)[i], parent, parentPath, Listed{true, i}, depth);
        }
    }
    reading_.pop_back();
}

}  // namespace vanride
