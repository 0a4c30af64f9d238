#include "engine/content/SceneLoader.h"

#include "platform/Log.h"

#include <system_error>

#include <fmt/format.h>

#include "engine/content/JsonText.h"
#include "engine/content/LoadRun.h"

namespace vanride {

std::vector<std::string> SceneLoader::loadFile(const std::filesystem::path& file, Scene& scene,
                                               std::string_view label) const {
    if (includes_ && includes_->files) {
        std::vector<std::string> faults;
        SceneFiles::Read read = SceneFiles::Read::ok;
        auto doc = includes_->files->document(file, label, faults, read);
        if (read == SceneFiles::Read::unreadable) return {fmt::format("{}: cannot read the file", label)};
        if (doc) {
            LoadRun run(registry_, label, scene, &*includes_);
            faults = run.load(doc->root());
        }
        for (std::string& fault : faults) fault = Log::oneLine(fault);
        return faults;
    }
    std::string text;
    if (!JsonText::readFile(file, text)) return {fmt::format("{}: cannot read the file", label)};
    return loadText(text, label, scene);
}

std::vector<std::string> SceneLoader::loadText(std::string_view json, std::string_view label, Scene& scene) const {
    LoadRun run(registry_, label, scene, includes_ ? &*includes_ : nullptr);
    // A fault quotes what the file holds (names, values), which may carry a
    // line break or a control character: each fault stays one line.
    std::vector<std::string> faults = run.load(json);
    for (std::string& fault : faults) fault = Log::oneLine(fault);
    return faults;
}

bool SceneLoader::isContentPath(std::string_view path) {
    std::filesystem::path p{std::string(path)};
    if (p.has_root_name() || p.has_root_directory()) return false;
    for (const auto& part : p)
        if (part == "..") return false;
    return true;
}

bool SceneLoader::staysInside(const std::filesystem::path& dir, std::string_view path) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path root = fs::canonical(dir, ec);
    if (ec) return true;  // no folder: reading the file fails and says so
    auto inside = [&root](const fs::path& real) {
        auto r = root.begin();
        auto p = real.begin();
        for (; r != root.end(); ++r, ++p)
            if (p == real.end() || *r != *p) return false;
        return true;
    };
    fs::path next = root / fs::path(std::string(path));
    // A path that exists all the way is its canonical form: every link on
    // the way was followed there, so no part of it is a link to look at.
    if (fs::exists(next, ec)) {
        const fs::path real = fs::canonical(next, ec);
        return !ec && inside(real);
    }
    // Links that lead somewhere are followed by weakly_canonical; one that
    // leads nowhere yet is left in its result, and followed here, so that a
    // file created later at its end cannot be outside either.
    for (int hops = 0; hops < 40; ++hops) {
        const fs::path real = fs::weakly_canonical(next, ec);
        if (ec || !inside(real)) return false;
        fs::path walked;
        bool relinked = false;
        for (auto it = real.begin(); it != real.end() && !relinked; ++it) {
            walked /= *it;
            if (!fs::is_symlink(fs::symlink_status(walked, ec))) continue;
            const fs::path target = fs::read_symlink(walked, ec);
            if (ec) return false;
            next = target.is_absolute() ? target : walked.parent_path() / target;
            for (++it; it != real.end(); ++it) next /= *it;
            relinked = true;
            break;
        }
        if (!relinked) return true;
    }
    return false;  // a loop of links
}

}  // namespace vanride
