#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <ostream>
#include <string>

#include "engine/content/ClassRegistry.h"
#include "engine/scene/SceneDirector.h"

namespace vanride {

// The build of the game: content/build.json lists the scene files in build
// order, {"scenes": [{"index": 0, "name": "Boot", "file": "Boot.json"}, ...]}.

// Registers a builder per scene that loads its file when the scene is
// loaded and logs each fault as an error. The registry must outlive the
// director. False, with the faults logged, when build.json is bad.
bool addContentScenes(const std::filesystem::path& contentDir, const ClassRegistry& registry, SceneDirector& director);
// The same, reading the scene files through `files`, which the builders
// share (and keep alive as long as the director keeps them).
class SceneFiles;
bool addContentScenes(const std::filesystem::path& contentDir, const ClassRegistry& registry, SceneDirector& director,
                      std::shared_ptr<SceneFiles> files);

// Loads every scene of the build into a throwaway scene and prints every
// fault, one a line; "content ok: 3 scenes" when there is none. Returns the
// number of faults.
// `clipFault`, when given, is asked about the file of every audio clip that
// names one: empty when it decodes, else the reason, which is a fault too.
using ClipCheck = std::function<std::string(const std::filesystem::path& file)>;
int checkContent(const std::filesystem::path& contentDir, const ClassRegistry& registry, std::ostream& out,
                 const ClipCheck& clipFault = {});

}  // namespace vanride
