/*
 * Turns build.json into scene builders for the game, or into a full fault report for a content
 * check. Both ways start in readBuild, which accepts the whole list or nothing. addContentScenes
 * then registers a builder per scene and leaves the loading to the moment the builder is called.
 * checkContent loads the scenes at once, one after another, and also tests the image files they
 * name, plus their audio files when it is given a check for them. Faults gather as text in one
 * vector and are logged or printed by the caller.
 */
#include "engine/content/Content.h"

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include <fmt/format.h>

#include "engine/content/ImageFile.h"
#include "engine/content/JsonText.h"
#include "engine/content/SceneLoader.h"
#include "platform/Image.h"
#include "platform/Log.h"

namespace vanride {

namespace fs = std::filesystem;
using json = nlohmann::ordered_json;

namespace {

// One entry of build.json. In a list that readBuild accepts, `index` equals the entry's position
// and `file` is relative to the content folder.
struct BuildScene {
    int index;
    std::string name;
    std::string file;
};

// Messages name a file as "content/GamePlay.json": the content folder's own
// name and the file, which is what a designer recognises.
std::string labelFor(const fs::path& contentDir, std::string_view file) {
    std::error_code ec;
    // The path is made absolute and normalised so that even "." yields a folder name. From
    // /games/van/content, "." becomes "/games/van/content/", whose last part is empty; the parent
    // step drops the slash and leaves "content", so the label reads "content/build.json". At the
    // root of a drive no name is left and the file stands alone.
    fs::path dir = fs::absolute(contentDir, ec);
    if (ec) dir = contentDir;
    dir = dir.lexically_normal();
    if (dir.filename().empty()) dir = dir.parent_path();
    fs::path folder = dir.filename();
    return (folder.empty() ? fs::path(std::string(file)) : folder / std::string(file)).generic_string();
}

// Scenes read their include files from the content folder, each file read
// and parsed once for all the loads that share `files`.
SceneLoader::IncludeFiles includesOf(const fs::path& contentDir, std::shared_ptr<SceneFiles> files) {
    // The label function keeps its own copy of the folder path, so it may be called after the
    // caller's path is gone.
    return {contentDir, [contentDir](std::string_view path) { return labelFor(contentDir, path); }, std::move(files)};
}

// Returns the scenes in build order, or an empty list with at least one fault added. `faults` must
// come in empty, since the last test takes anything in it as a reason to refuse the build.
std::vector<BuildScene> readBuild(const fs::path& contentDir, std::vector<std::string>& faults) {
    std::string label = labelFor(contentDir, "build.json");
    std::string text;
    if (!JsonText::readFile(contentDir / "build.json", text)) {
        faults.push_back(fmt::format("{}: cannot read the file", label));
        return {};
    }
    auto root = JsonText::parse(text, label, faults);
    if (!root) return {};
    auto fault = [&](std::string_view where, std::string_view message) {
        faults.push_back(where.empty() ? fmt::format("{}: {}", label, message)
                                       : fmt::format("{}: {}: {}", label, where, message));
    };
    if (!root->is_object()) {
        fault("", fmt::format("expected a JSON object at the top, got {}", JsonText::kindOf(*root)));
        return {};
    }
    for (auto it = root->begin(); it != root->end(); ++it)
        if (it.key() != "scenes") fault("", fmt::format("unknown key \"{}\"", it.key()));
    auto scenes = root->find("scenes");
    if (scenes == root->end() || !scenes->is_array() || scenes->empty()) {
        fault("", "\"scenes\" must be a non-empty array");
        return {};
    }
    std::vector<BuildScene> out;
    std::set<std::string, std::less<>> names;
    bool ok = true;
    // A bad entry does not end the loop, so one run names the faults of all entries. Only an entry
    // that is not an object is skipped, because it has no keys to look at.
    for (std::size_t i = 0; i < scenes->size(); ++i) {
        const json& s = (*scenes)[i];
        std::string where = fmt::format("scenes[{}]", i);
        if (!s.is_object()) {
            fault(where, fmt::format("expected a JSON object, got {}", JsonText::kindOf(s)));
            ok = false;
            continue;
        }
        for (auto it = s.begin(); it != s.end(); ++it)
            if (it.key() != "index" && it.key() != "name" && it.key() != "file")
                fault(where, fmt::format("unknown key \"{}\"", it.key()));
        BuildScene scene{static_cast<int>(i), {}, {}};
        // Scenes load by index and by name and both must reach the same
        // scene, so the list is the build order itself.
        auto index = s.find("index");
        // The type is tested before the value is read, as get would throw on a string. The second
        // entry must say 1; 1.0 is refused because JSON numbers with a fraction are not integers
        // here.
        if (index == s.end() || !index->is_number_integer() || index->get<std::int64_t>() != static_cast<std::int64_t>(i)) {
            fault(where, fmt::format("index must be {}, its place in the build order", i));
            ok = false;
        }
        auto name = s.find("name");
        if (name == s.end() || !name->is_string() || name->get<std::string>().empty()) {
            fault(where, "name must be a non-empty string");
            ok = false;
        } else {
            scene.name = name->get<std::string>();
            // Names compare exactly, so "Menu" and "menu" count as two scenes.
            if (!names.insert(scene.name).second) {
                fault(where, fmt::format("scene name \"{}\" is used twice", scene.name));
                ok = false;
            }
        }
        auto file = s.find("file");
        if (file == s.end() || !file->is_string() || file->get<std::string>().empty()) {
            fault(where, "file must be a non-empty string");
            ok = false;
        } else {
            scene.file = file->get<std::string>();
            // The text of the path is judged first and links on disk second, so a path gets one
            // fault at most.
            if (!SceneLoader::isContentPath(scene.file)) {
                fault(where, fmt::format("file \"{}\" is not a path inside the content folder", scene.file));
                ok = false;
            } else if (!SceneLoader::staysInside(contentDir, scene.file)) {
                fault(where, fmt::format("file \"{}\" leads outside the content folder (through a link)", scene.file));
                ok = false;
            }
        }
        out.push_back(std::move(scene));
    }
    // `ok` alone would not do: an unknown key adds a fault without clearing it, and that too
    // refuses the build.
    if (!ok || !faults.empty()) return {};
    return out;
}

}  // namespace

bool addContentScenes(const fs::path& contentDir, const ClassRegistry& registry, SceneDirector& director) {
    // A new SceneFiles is shared by the builders of this call and by no others.
    return addContentScenes(contentDir, registry, director, std::make_shared<SceneFiles>());
}

bool addContentScenes(const fs::path& contentDir, const ClassRegistry& registry, SceneDirector& director,
                      std::shared_ptr<SceneFiles> files) {
    std::vector<std::string> faults;
    auto scenes = readBuild(contentDir, faults);
    // Nothing has been added to the director at this point, so a bad build never leaves it with
    // part of the list.
    if (!faults.empty() || scenes.empty()) {
        for (const auto& f : faults) Log::error(f);
        return false;
    }
    // A level is loaded each time it is played; its files are read once a
    // run (a file changed on disk while the game runs is not seen until the
    // next start).
    for (auto& s : scenes) {
        fs::path file = contentDir / s.file;
        std::string label = labelFor(contentDir, s.file);
        // The builder runs after this function has returned. It therefore holds copies of the
        // paths and the label and a share of `files`, but only the address of the registry.
        const ClassRegistry* classes = &registry;
        fs::path dir = contentDir;
        director.add(s.index, s.name, [classes, file, label, dir, files](Scene& scene) {
            SceneLoader loader(*classes, includesOf(dir, files));
            auto faults = loader.loadFile(file, scene, label);
            for (const auto& f : faults) Log::error(f);
            // A single fault makes the builder report failure, even if the rest of the scene was
            // read.
            return faults.empty();
        });
    }
    return true;
}

namespace {

// Why an image that content names cannot be drawn; empty when it can.
std::string imageFault(const fs::path& contentDir, const std::string& file) {
    // The order matters: pngFault is given a path only after both tests have placed it inside the
    // content folder.
    if (!SceneLoader::isContentPath(file)) return "not a path inside the content folder";
    if (!SceneLoader::staysInside(contentDir, file)) return "leads outside the content folder (through a link)";
    return pngFault(contentDir / file);
}

// The images a loaded scene draws: its materials' textures and its Image
// widgets' sprites. The loader only reads the names; the files are the
// renderer's, which would draw a missing one as a plain colour.
void checkImages(const fs::path& contentDir, const Scene& scene, const std::string& label,
                 std::vector<std::string>& faults) {
    for (const auto& m : scene.materials()) {
        if (m.texture.empty()) continue;
        if (std::string why = imageFault(contentDir, m.texture); !why.empty())
            faults.push_back(fmt::format("{}: assets.materials \"{}\": texture \"{}\": {}", label, m.name, m.texture, why));
    }
    // The lambda is held in a std::function because it calls itself. It goes depth first and
    // builds the path on the way down, such as "UI/Shop/Icon", so a fault names the exact widget.
    // It does not ask whether an object is active, so hidden panels are checked as well.
    std::function<void(const SceneObject&, const std::string&)> walk = [&](const SceneObject& o, const std::string& path) {
        if (const Image* image = o.get<Image>(); image && !image->sprite.empty())
            if (std::string why = imageFault(contentDir, image->sprite); !why.empty())
                faults.push_back(fmt::format("{}: {}: Image.sprite: \"{}\": {}", label, path, image->sprite, why));
        for (std::size_t i = 0; i < o.childCount(); ++i) walk(*o.child(i), path + "/" + o.child(i)->name());
    };
    for (const SceneObject* root : scene.roots()) walk(*root, root->name());
}

}  // namespace

int checkContent(const fs::path& contentDir, const ClassRegistry& registry, std::ostream& out,
                 const ClipCheck& clipFault) {
    std::vector<std::string> faults;
    auto scenes = readBuild(contentDir, faults);
    // If build.json was refused the list is empty, the loop does not run and only the faults of
    // the build are printed.
    SceneLoader loader(registry, includesOf(contentDir, std::make_shared<SceneFiles>()));
    for (const auto& s : scenes) {
        Scene scene(s.name, s.index);
        // Images are checked even when loading found faults, so one run shows both kinds. Within a
        // scene the loader's faults come first, then images, then clips.
        auto found = loader.loadFile(contentDir / s.file, scene, labelFor(contentDir, s.file));
        faults.insert(faults.end(), found.begin(), found.end());
        checkImages(contentDir, scene, labelFor(contentDir, s.file), faults);
        // Clips are the last step for a scene, so going on to the next one skips nothing else.
        if (!clipFault) continue;
        for (const auto& clip : scene.clips()) {
            if (clip.file.empty()) continue;
            const std::string why = clipFault(contentDir / clip.file);
            if (!why.empty())
                faults.push_back(fmt::format("{}: assets.audioClips \"{}\": file \"{}\": {}", labelFor(contentDir, s.file),
                                             clip.name, clip.file, why));
        }
    }
    for (const auto& f : faults) out << f << '\n';
    if (faults.empty())
        out << fmt::format("content ok: {} scene{}\n", scenes.size(), scenes.size() == 1 ? "" : "s");
    else
        out << fmt::format("content has {} fault{}\n", faults.size(), faults.size() == 1 ? "" : "s");
    return static_cast<int>(faults.size());
}

}  // namespace vanride
