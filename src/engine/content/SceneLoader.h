#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/content/ClassRegistry.h"
#include "engine/content/SceneFiles.h"
#include "engine/scene/Scene.h"

namespace vanride {

// Builds a scene from its JSON file (the format is described in
// content/README.md) into an empty scene that is not live yet.
//
// Everything is checked and every fault is returned, one message each,
// naming the file, the object path and the field:
//   content/GamePlay.json: Managers/GameManager: GameManager.PasuedPanel: no object "UI/PausePanel"
// A scene that gave any fault is half-built and must be thrown away.
class SceneLoader {
public:
    // Where include files come from: a folder (the content folder) and how
    // to name one of its files in messages ("levels/Level1.json" becomes
    // "content/levels/Level1.json").
    struct IncludeFiles {
        std::filesystem::path dir;
        std::function<std::string(std::string_view path)> label;
        // When given, the files read and parsed once for every load that
        // shares it (see SceneFiles); else each load reads them anew.
        std::shared_ptr<SceneFiles> files = {};
    };

    explicit SceneLoader(const ClassRegistry& registry) : registry_(registry) {}
    SceneLoader(const ClassRegistry& registry, IncludeFiles includes)
        : registry_(registry), includes_(std::move(includes)) {}

    // `label` names the file in messages ("content/GamePlay.json").
    std::vector<std::string> loadFile(const std::filesystem::path& file, Scene& scene, std::string_view label) const;
    std::vector<std::string> loadText(std::string_view json, std::string_view label, Scene& scene) const;

    // Objects may nest this deep (a root object is depth 1), and include
    // files this deep (a scene's own include is depth 1).
    static constexpr int maxDepth = 64;
    static constexpr int maxIncludeDepth = 8;

    // Whether a file named in content stays inside the content folder: a
    // relative path without "..". Empty is allowed (no file).
    static bool isContentPath(std::string_view path);
    // Whether a content path, its links followed, stays inside the folder
    // `dir`: a link in the content folder may not lead a file name to
    // /etc/passwd. A file that is not there yet stays inside when the folders
    // it would be in do.
    static bool staysInside(const std::filesystem::path& dir, std::string_view path);

private:
    const ClassRegistry& registry_;
    std::optional<IncludeFiles> includes_;  // none: an include is a fault
};

}  // namespace vanride
