// The window and its sound come from a module the program opens only when
// a window is asked for: a headless run does without it (and without the
// window's libraries), and a missing or foreign module is one clear line.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/WindowModule.h"

namespace {

namespace fs = std::filesystem;

struct Outcome {
    int code;
    std::string output;  // stdout and stderr together
};

// The command is the test's own, quoted for the shell.
Outcome shell(const std::string& command) {
    Outcome r{-1, {}};
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (!pipe) return r;
    std::array<char, 4096> buffer{};
    while (std::fgets(buffer.data(), buffer.size(), pipe)) r.output += buffer.data();
    const int status = pclose(pipe);
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

// The built program copied into an install-like tree of its own,
// ROOT/games/vanride, whose module (ROOT/lib/games/vanride/...) each test
// puts there or not.
class WindowModule : public ::testing::Test {
protected:
    void SetUp() override {
        const char* built = std::getenv("VANRIDE_APP");
        if (!built || !*built) GTEST_SKIP() << "VANRIDE_APP is not set (run through ctest)";
        root = fs::temp_directory_path() /
               ("vanride-module-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root);
        fs::create_directories(root / "games");
        fs::copy_file(built, root / "games/vanride");
        program = root / "games/vanride";
        module = vanride::windowModuleFile(root / "games");
        prefs = (root / "prefs.sqlite").string();
    }
    void TearDown() override {
        if (!root.empty()) fs::remove_all(root);
    }
    Outcome run(const std::string& args) {
        return shell("'" + program.string() + "' --content '" + std::string(VANRIDE_CONTENT_DIR) + "' --prefs '" +
                     prefs + "' " + args);
    }
    fs::path root, program, module;
    std::string prefs;
};

TEST_F(WindowModule, TheInstalledProgramLooksForItInTheLibraryFolder) {
    EXPECT_EQ(module, root / "lib/games/vanride/vanride-window.so");
}

TEST_F(WindowModule, AHeadlessRunNeedsNeitherTheModuleNorTheWindowsLibraries) {
    auto r = run("--headless --seconds 7");
    EXPECT_EQ(r.code, 0) << r.output;
    EXPECT_NE(r.output.find("6.000 info Loading scene 1 \"MainMenu\""), std::string::npos) << r.output;
    // What the loader maps for the program, as ldd lists it.
    auto libs = shell("LD_TRACE_LOADED_OBJECTS=1 '" + program.string() + "'");
    ASSERT_EQ(libs.code, 0) << libs.output;
    EXPECT_NE(libs.output.find("libstdc++"), std::string::npos) << libs.output;
    for (const char* lib : {"libSDL2", "libGLES", "libEGL", "libopenal", "libsndfile", "libfreetype", "libpng", "libX11",
                            "libpulse", "libvorbis"})
        EXPECT_EQ(libs.output.find(lib), std::string::npos) << lib << " is loaded headless:\n" << libs.output;
}

TEST_F(WindowModule, AMissingModuleIsOneLineWhenAWindowIsAskedForAndTheStoreIsKept) {
    for (const std::string& args : {std::string("--seconds 1"), "--window 320x240 --seconds 1 --screenshot '" + (root / "shot.png").string() + "'"}) {
        auto r = run(args);
        EXPECT_EQ(r.code, 1) << args << ": " << r.output;
        EXPECT_EQ(r.output, "vanride: the window's module " + module.string() +
                                " is missing (reinstall vanride, or run with --headless)\n")
            << args;
        EXPECT_TRUE(fs::exists(prefs)) << args;
    }
    // The content check decodes the sound files with the window's decoder.
    auto check = run("--check-content");
    EXPECT_EQ(check.code, 1) << check.output;
    EXPECT_EQ(check.output, "vanride: the window's module " + module.string() +
                                " is missing (reinstall vanride, or run with --headless)\n");
}

TEST_F(WindowModule, AModuleThatIsNotThisGamesIsRefusedInOneLine) {
    fs::create_directories(module.parent_path());
    struct Case {
        const char* what;
        std::string contents;  // empty: a copy of the maths library, a real one
        std::string says;
    };
    for (const Case& c : {Case{"not a library", "this is not a shared object\n", "cannot be loaded: "},
                          Case{"another library", "", "is not this vanride's"}}) {
        fs::remove(module);
        if (c.contents.empty()) {
            auto where = shell("LD_TRACE_LOADED_OBJECTS=1 '" + program.string() +
                               "' | sed -n 's/.*libm\\.so[.0-9]* => \\([^ ]*\\).*/\\1/p'");
            const std::string library = where.output.substr(0, where.output.find('\n'));
            ASSERT_TRUE(fs::is_regular_file(library)) << where.output;
            fs::copy_file(library, module);
        } else {
            std::ofstream(module) << c.contents;
        }
        auto r = run("--seconds 1");
        EXPECT_EQ(r.code, 1) << c.what << ": " << r.output;
        EXPECT_EQ(r.output.rfind("vanride: the window's module " + module.string() + " ", 0), 0u) << c.what << ": " << r.output;
        EXPECT_NE(r.output.find(c.says), std::string::npos) << c.what << ": " << r.output;
        // One line.
        EXPECT_EQ(r.output.find('\n'), r.output.size() - 1) << c.what << ": " << r.output;
    }
}

}  // namespace
