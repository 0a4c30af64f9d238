/*
 * Finds a module file beside the program or in the installed layout, loads it and looks up one
 * entry symbol. Failures come back as a null pointer with one line in `error`; builds with neither
 * module compiled in give that answer for every call.
 */
#include "app/Modules.h"

#include <fmt/format.h>

#include <system_error>

#include "platform/Log.h"

#if VANRIDE_WINDOW_MODULE || VANRIDE_PHYSICS_MODULE
#include <dlfcn.h>
#endif

#ifndef VANRIDE_VERSION
#define VANRIDE_VERSION "0"
#endif
#ifndef VANRIDE_BUILD_DIR
#define VANRIDE_BUILD_DIR ""
#endif
#ifndef VANRIDE_INSTALLED_MODULES
#define VANRIDE_INSTALLED_MODULES "."
#endif

namespace vanride {

std::filesystem::path moduleFile(const std::filesystem::path& programDir, std::string_view name) {
    std::error_code ec;
    // If the folders cannot be compared, for example because the build folder is gone,
    // equivalent() returns false and the installed path is used.
    if (std::filesystem::equivalent(programDir, VANRIDE_BUILD_DIR, ec)) return programDir / name;
    return (programDir / VANRIDE_INSTALLED_MODULES / name).lexically_normal();
}

std::string notThisBuild(std::string_view what, const std::filesystem::path& file) {
    return fmt::format("{} {} is not this vanride's (version {})", what, file.string(), VANRIDE_VERSION);
}

void* openModule([[maybe_unused]] const std::filesystem::path& file, [[maybe_unused]] const char* entry,
                 std::string_view what, [[maybe_unused]] std::string_view missing, std::string& error) {
#if VANRIDE_WINDOW_MODULE || VANRIDE_PHYSICS_MODULE
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) {
        error = fmt::format("{} {} is missing ({})", what, file.string(), missing);
        return nullptr;
    }
    // Kept open to the end: the objects it makes and their code live in it.
    void* handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* said = dlerror();
        std::string why = said ? said : "unknown error";
        // The loader's message often opens with the file's path, which the error line already
        // names, so that prefix is cut.
        if (const std::string named = file.string() + ": "; why.starts_with(named)) why.erase(0, named.size());
        error = fmt::format("{} {} cannot be loaded: {}", what, file.string(), Log::oneLine(why));
        return nullptr;
    }
    void* found = dlsym(handle, entry);
    // A library that loads but lacks the entry symbol is reported as belonging to another build,
    // and it is closed because nothing from it is in use yet.
    if (!found) {
        error = notThisBuild(what, file);
        dlclose(handle);
    }
    return found;
#else
    error = fmt::format("{} {} cannot be loaded: this build of vanride opens no modules", what, file.string());
    return nullptr;
#endif
}

}  // namespace vanride
