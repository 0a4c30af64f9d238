// Fuzz target: one scene file, taken as the game takes it. The file is
// checked the way --check-content checks a build, with every game class
// registered as the program registers them; a file that checks clean is
// then loaded as the first scene of a build and played for a second of
// headless frames, with a store and an ad service in place.
//
// The file's own "name" (when it has one) names its scene in the build, so
// that a scene file of the game keeps that name. Include files resolve
// against a copy of the game's content folder. Each input is played for a
// second, so this target is slow; scene_load_fuzz checks and builds only.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "SceneFuzzSetup.h"
#include "engine/Engine.h"
#include "engine/content/Content.h"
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

void write(const fs::path& file, std::string_view bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto& s = vanride::fuzz::SceneFuzzSetup::get();
    std::string_view text(reinterpret_cast<const char*>(data), size);

    nlohmann::json build = {{"scenes", {{{"index", 0}, {"name", vanride::fuzz::sceneName(text)}, {"file", "Fuzz.json"}}}}};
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
