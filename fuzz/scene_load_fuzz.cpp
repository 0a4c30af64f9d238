// Fuzz target: one scene file, checked and built as a scene load does it,
// and no more: the file is read into a scene of its own (objects,
// components, fields, event lists, include files from a copy of the game's
// content folder) with every game class registered, and the classes' own
// content checks run. No frame is played, so an input takes well under a
// millisecond and the loader sees thousands a second; scene_fuzz plays each
// file that checks clean for a second as well.
//
// Oracle: every fault is one line of text, never empty.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "SceneFuzzSetup.h"
#include "engine/content/SceneLoader.h"
#include "engine/scene/Scene.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto& s = vanride::fuzz::SceneFuzzSetup::get();
    std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::string name = vanride::fuzz::sceneName(text);
    const std::string dir = s.content.filename().string();
    vanride::SceneLoader loader(s.classes,
                                {s.content, [&dir](std::string_view path) { return dir + "/" + std::string(path); }});
    vanride::Scene scene(name, 0);
    for (const std::string& fault : loader.loadText(text, dir + "/Fuzz.json", scene))
        if (fault.empty() || fault.find('\n') != std::string::npos) std::abort();
    return 0;
}
