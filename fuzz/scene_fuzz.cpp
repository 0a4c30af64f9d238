// Fuzz target: one scene file, taken as the game takes it. The file is
// checked the way --check-content checks a build, with every game class
// registered as the program registers them; a file that checks clean is
// then loaded as the first scene of a build and played for a second of
// headless frames, with a store and an ad service in place.
//
// The file's own "name" (when it has one) names its scene in the build, so
// that a scene file of the game keeps that name. Include files resolve
// against a copy of the game's content folder.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include <nlohmann/json.hpp>
#include <unistd.h>

#include "app/GameClasses.h"
#include "engine/Engine.h"
#include "engine/content/ClassRegistry.h"
#include "engine/content/Content.h"
#include "engine/content/JsonText.h"
#include "engine/services/SimulatedAdService.h"
#include "engine/store/MemoryPrefsStore.h"
#include "menu/MainMenu.h"
#include "platform/AdService.h"
#include "platform/Device.h"
#include "platform/Log.h"
#include "platform/PrefsStore.h"

namespace fs = std::filesystem;

namespace {

constexpr int kFrames = 60;

struct Setup {
    vanride::ClassRegistry classes;
    fs::path content;

    Setup() {
        vanride::Log::setConsole(false);
        vanride::addGameClasses(classes);
        vanride::Device::instance().setOpenUrlEnabled(false);
        fs::path base = fs::exists("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
        content = base / ("vanride-scene-fuzz-" + std::to_string(::getpid()));
        std::error_code ec;
        fs::remove_all(content, ec);
        fs::copy(VANRIDE_CONTENT_DIR, content, fs::copy_options::recursive, ec);
        fs::create_directories(content, ec);
    }
    ~Setup() {
        std::error_code ec;
        fs::remove_all(content, ec);
    }
};

Setup& setup() {
    static Setup s;
    return s;
}

// The name the file gives its scene, when it gives a usable one.
std::string sceneName(std::string_view text) {
    std::vector<std::string> faults;
    auto root = vanride::JsonText::parse(text, "Fuzz.json", faults);
    if (root && root->is_object()) {
        auto it = root->find("name");
        if (it != root->end() && it->is_string() && !it->get<std::string>().empty()) return it->get<std::string>();
    }
    return "Fuzz";
}

void write(const fs::path& file, std::string_view bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Setup& s = setup();
    std::string_view text(reinterpret_cast<const char*>(data), size);

    nlohmann::json build = {{"scenes", {{{"index", 0}, {"name", sceneName(text)}, {"file", "Fuzz.json"}}}}};
    write(s.content / "build.json", build.dump());
    write(s.content / "Fuzz.json", text);

    // --check-content
    std::ostringstream report;
    if (vanride::checkContent(s.content, s.classes, report) != 0) return 0;

    // A run of the game from this scene.
    vanride::MemoryPrefsStore store;
    vanride::PrefsStore::setInstance(&store);
    vanride::SimulatedAdService ads;
    vanride::AdService::setInstance(&ads);
    vanride::MainMenu::levelNo = static_cast<std::int32_t>(size % 5);
    vanride::Device::instance().clearQuit();
    {
        vanride::Engine engine;
        if (vanride::addContentScenes(s.content, s.classes, engine.scenes()) && engine.scenes().loadNow(0)) {
            for (int i = 0; i < kFrames && !vanride::Device::instance().quitRequested(); ++i) {
                ads.update();
                engine.frame();
            }
        }
    }
    vanride::AdService::setInstance(nullptr);
    vanride::PrefsStore::setInstance(nullptr);
    vanride::MainMenu::levelNo = 0;
    return 0;
}
