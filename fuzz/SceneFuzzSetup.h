#pragma once

// What the scene fuzz targets share: every game class registered as the
// program registers them, and a copy of the game's content folder (in
// memory where /dev/shm is there) for the include files to resolve against.

#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include <unistd.h>

#include "app/GameClasses.h"
#include "engine/content/ClassRegistry.h"
#include "engine/content/JsonText.h"
#include "platform/Device.h"
#include "platform/Log.h"

namespace vanride::fuzz {

struct SceneFuzzSetup {
    ClassRegistry classes;
    std::filesystem::path content;

    SceneFuzzSetup() {
        namespace fs = std::filesystem;
        Log::setConsole(false);
        addGameClasses(classes);
        Device::instance().setOpenUrlEnabled(false);
        fs::path base = fs::exists("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
        content = base / ("vanride-scene-fuzz-" + std::to_string(::getpid()));
        std::error_code ec;
        fs::remove_all(content, ec);
        fs::copy(VANRIDE_CONTENT_DIR, content, fs::copy_options::recursive, ec);
        fs::create_directories(content, ec);
    }
    ~SceneFuzzSetup() {
        std::error_code ec;
        std::filesystem::remove_all(content, ec);
    }
    SceneFuzzSetup(const SceneFuzzSetup&) = delete;
    SceneFuzzSetup& operator=(const SceneFuzzSetup&) = delete;

    static SceneFuzzSetup& get() {
        static SceneFuzzSetup s;
        return s;
    }
};

// The name the file gives its scene, when it gives a usable one: a scene
// file of the game keeps its name in the build.
inline std::string sceneName(std::string_view text) {
    std::vector<std::string> faults;
    auto root = JsonText::parse(text, "Fuzz.json", faults);
    if (root && root->is_object()) {
        auto it = root->find("name");
        if (it != root->end() && it->is_string() && !it->get<std::string>().empty()) return it->get<std::string>();
    }
    return "Fuzz";
}

}  // namespace vanride::fuzz
