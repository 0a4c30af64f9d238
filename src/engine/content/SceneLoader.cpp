#include "engine/content/SceneLoader.h"

#include <fstream>
#include <sstream>
#include <system_error>

#include <fmt/format.h>

#include "engine/content/LoadRun.h"

namespace vanride {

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
    LoadRun run(registry_, label, scene, includes_ ? &*includes_ : nullptr);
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
