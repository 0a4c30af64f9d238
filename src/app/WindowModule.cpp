/*
 * Gets the window's code for the program in the one way its build settings allow: not at all, as
 * an object linked into the program, or from a shared library whose entry point hands over the
 * module after comparing interface number and version.
 */
#include "app/WindowModule.h"

#include "app/Modules.h"

#ifndef VANRIDE_VERSION
#define VANRIDE_VERSION "0"
#endif

namespace vanride {

#if VANRIDE_WINDOW && !VANRIDE_WINDOW_MODULE
// Linked in from the window's code (app/window).
const WindowModule* builtinWindowModule();
#endif

std::filesystem::path windowModuleFile(const std::filesystem::path& programDir) {
    return moduleFile(programDir, "vanride-window.so");
}

const WindowModule* loadWindowModule([[maybe_unused]] const std::filesystem::path& file, std::string& error) {
#if !VANRIDE_WINDOW
    error = "this build of vanride has no window";
    return nullptr;
#elif !VANRIDE_WINDOW_MODULE
    (void)error;
    return builtinWindowModule();
#else
    static const WindowModule* loaded = nullptr;
    if (loaded) return loaded;
    constexpr std::string_view what = "the window's module";
    auto entry = reinterpret_cast<WindowModuleEntry>(
        openModule(file, kWindowModuleEntry, what, "reinstall vanride, or run with --headless", error));
    if (!entry) return nullptr;
    const WindowModule* module = entry(kWindowModuleInterface, VANRIDE_VERSION);
    if (!module) {
        error = notThisBuild(what, file);
        return nullptr;
    }
    // Kept only once the module accepted this build, so a failed call leaves room for another try;
    // after a success, later calls ignore their file.
    loaded = module;
    return loaded;
#endif
}

}  // namespace vanride
