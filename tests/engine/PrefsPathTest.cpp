/*
 * Checks how the default preferences path is derived from two environment variables. Each case
 * sets or unsets both, asks for the path and lets the scope put the old values back. An absolute
 * XDG_DATA_HOME wins; unset, empty or relative, it gives way to HOME, and without a usable HOME
 * the result is a bare relative file name.
 */
#include "engine/store/DataPaths.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace vanride {
namespace {

// Sets an environment variable for one scope and puts the old value back.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : name_(name) {
        // The text is copied because a later setenv or unsetenv may invalidate what getenv
        // returned.
        if (const char* old = std::getenv(name)) old_ = old;
        // Null means unset, while "" sets an empty variable; the cases below need both.
        if (value) ::setenv(name, value, 1);
        else ::unsetenv(name);
    }
    ~ScopedEnv() {
        if (old_) ::setenv(name_, old_->c_str(), 1);
        else ::unsetenv(name_);
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    const char* name_;
    std::optional<std::string> old_;
};

TEST(PrefsPath, FollowsTheUsersDataFolder) {
    struct Case {
        const char* xdg;
        const char* home;
        const char* expected;
    };
    const Case cases[] = {
        {"/data", "/home/ann", "/data/vanride/prefs.sqlite"},
        {nullptr, "/home/ann", "/home/ann/.local/share/vanride/prefs.sqlite"},
        {"", "/home/ann", "/home/ann/.local/share/vanride/prefs.sqlite"},
        {"relative/data", "/home/ann", "/home/ann/.local/share/vanride/prefs.sqlite"},
        {nullptr, nullptr, "vanride-prefs.sqlite"},
        {nullptr, "", "vanride-prefs.sqlite"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        ScopedEnv xdg("XDG_DATA_HOME", c.xdg);
        ScopedEnv home("HOME", c.home);
        EXPECT_EQ(defaultPrefsPath(), std::filesystem::path(c.expected));
    }
}

}  // namespace
}  // namespace vanride
