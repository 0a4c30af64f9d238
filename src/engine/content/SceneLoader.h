#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "engine/content/ClassRegistry.h"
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
    explicit SceneLoader(const ClassRegistry& registry) : registry_(registry) {}

    // `label` names the file in messages ("content/GamePlay.json").
    std::vector<std::string> loadFile(const std::filesystem::path& file, Scene& scene, std::string_view label) const;
    std::vector<std::string> loadText(std::string_view json, std::string_view label, Scene& scene) const;

    // Objects may nest this deep (a root object is depth 1).
    static constexpr int maxDepth = 64;

    // Whether a file named in content stays inside the content folder: a
    // relative path without "..". Empty is allowed (no file).
    static bool isContentPath(std::string_view path);

private:
    const ClassRegistry& registry_;
};

}  // namespace vanride
