// Where the program reads its content: the source tree only from its build
// folder; installed, the content installed beside it, wherever that is.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "app/App.h"

namespace vanride {
namespace {

namespace fs = std::filesystem;

// The build folder, where the game program lies beside the tests.
fs::path buildDir() {
    const char* app = std::getenv("VANRIDE_APP");
    return app ? fs::path(app).parent_path() : fs::read_symlink("/proc/self/exe").parent_path();
}

class ContentDir : public ::testing::Test {
protected:
    void SetUp() override {
        if (const char* v = std::getenv("VANRIDE_CONTENT")) saved = v;
        unsetenv("VANRIDE_CONTENT");
    }
    void TearDown() override {
        if (saved)
            setenv("VANRIDE_CONTENT", saved->c_str(), 1);
        else
            unsetenv("VANRIDE_CONTENT");
    }
    std::optional<std::string> saved;
};

TEST_F(ContentDir, FromTheBuildFolderItIsTheSourceTrees) {
    const fs::path dir = App::contentDir(CommandLine{}, buildDir());
    EXPECT_TRUE(fs::exists(dir / "build.json")) << dir;
    EXPECT_EQ(dir.filename(), "content");
    EXPECT_FALSE(dir.string().find("/share/") != std::string::npos) << dir;
}

TEST_F(ContentDir, InstalledItIsTheContentBesideTheProgramEvenWhenMissing) {
    // Wherever the install lies (an unpacked package in a scratch folder
    // too), and never the source tree's as a stand-in for a missing one.
    for (const char* root : {"/usr", "/tmp/unpacked/usr", "/opt/games/vanride"}) {
        const fs::path program = fs::path(root) / "games";
        EXPECT_EQ(App::contentDir(CommandLine{}, program), fs::path(root) / "share/games/vanride/content") << root;
    }
}

TEST_F(ContentDir, TheCommandLineThenTheEnvironmentComeFirst) {
    CommandLine line;
    setenv("VANRIDE_CONTENT", "/from/the/environment", 1);
    EXPECT_EQ(App::contentDir(line, "/usr/games"), "/from/the/environment");
    EXPECT_EQ(App::contentDir(line, buildDir()), "/from/the/environment");
    line.contentDir = "/from/the/line";
    EXPECT_EQ(App::contentDir(line, "/usr/games"), "/from/the/line");
    setenv("VANRIDE_CONTENT", "", 1);  // empty counts as unset
    line.contentDir.reset();
    EXPECT_EQ(App::contentDir(line, "/usr/games"), "/usr/share/games/vanride/content");
}

}  // namespace
}  // namespace vanride
