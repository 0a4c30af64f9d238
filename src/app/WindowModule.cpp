#include "app/WindowModule.h"

#include <fmt/format.h>

#include <cstring>
#include <system_error>

#include "platform/Log.h"

#if VANRIDE_WINDOW_MODULE
#include <dlfcn.h>
#endif

#ifndef VANRIDE_VERSION
#define VANRIDE_VERSION "0"
#endif
#ifndef VANRIDE_BUILD_DIR
#define VANRIDE_BUILD_DIR ""
#endif
#ifndef VANRIDE_INSTALLED_MODULE
#define VANRIDE_INSTALLED_MODULE "vanride-window.so"
#endif

namespace vanride {

#if VANRIDE_WINDOW && !VANRIDE_WINDOW_MODULE
// Linked in from the window's code (app/window).
const WindowModule* builtinWindowModule();
#endif

std::filesystem::path windowModuleFile(const std::filesystem::path& programDir) {
    std::error_code ec;
    if (std::filesystem::equivalent(programDir, VANRIDE_BUILD_DIR, ec)) return programDir / "vanride-window.so";
    return (programDir / VANRIDE_INSTALLED_MODULE).lexically_normal();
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
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) {
        error = fmt::format("the window's module {} is missing (reinstall vanride, or run with --headless)",
                            file.string());
        return nullptr;
    }
    // Kept open to the end: the window's objects and their code live in it.
    void* handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* said = dlerror();
        std::string why = said ? said : "unknown error";
        if (const std::string named = file.string() + ": "; why.starts_with(named)) why.erase(0, named.size());
        error = fmt::format("the window's module {} cannot be loaded: {}", file.string(), Log::oneLine(why));
        return nullptr;
    }
    auto entry = reinterpret_cast<WindowModuleEntry>(dlsym(handle, kWindowModuleEntry));
    const WindowModule* module = entry ? entry(kWindowModuleInterface, VANRIDE_VERSION) : nullptr;
    if (!module) {
        error = fmt::format("the window's module {} is not this vanride's (version {})", file.string(),
                            VANRIDE_VERSION);
        dlclose(handle);
        return nullptr;
    }
    loaded = module;
    return loaded;
#endif
}

}  // namespace vanride
