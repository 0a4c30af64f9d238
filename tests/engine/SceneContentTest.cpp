/*
 * Checks how a content folder becomes loaded scenes: build.json lists them and each entry points
 * to a scene file. Most tests write such a folder through ContentDir, then run checkContent, which
 * prints and counts faults, or addContentScenes, which registers the listed scenes for loadNow to
 * build, or both. A bad build.json stops registration, while a bad scene file lets registration
 * succeed and makes the load fail. The last test reads the real Boot.json instead.
 */
#include "engine/content/Content.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/CoreClasses.h"
#include "core/Splash.h"
#include "engine/scene/BuiltinComponents.h"
#include "engine/content/ClassRegistry.h"
#include "engine/content/SceneLoader.h"
#include "platform/Camera.h"
#include "support/TestWorld.h"

namespace vanride {
namespace {

namespace fs = std::filesystem;

// An object reference and an integer give a scene file two ways to go wrong: a path that finds
// nothing and a value of the wrong kind. The good Alpha scene moves both off their defaults, null
// to "Cam" and 0 to 2.
class Marker : public Behaviour {
public:
    SceneObject* other = nullptr;
    std::int32_t count = 0;
    static void describe(Describe<Marker>& d) {
        VANRIDE_FIELD(d, other);
        VANRIDE_FIELD(d, count);
    }
};

ClassRegistry registry() {
    ClassRegistry r;
    addBuiltinComponents(r);
    r.add<Marker>("Marker");
    return r;
}

// A content folder of the test's own, removed afterwards.
class ContentDir {
public:
    ContentDir() {
        // There is a current test only while one runs, so create a ContentDir inside a test body.
        // The folder is named after the test and the process, so a second ContentDir alive in the
        // same test would empty and share the first one's folder.
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir_ = fs::temp_directory_path() /
               (std::string("vanride-content-") + info->name() + "-" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    ~ContentDir() {
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    const fs::path& path() const { return dir_; }
    // "<folder>/<file>", as messages name the file.
    std::string label(const std::string& file) const { return dir_.filename().string() + "/" + file; }
    void write(const std::string& file, const std::string& text) const {
        // The file may lie in a subfolder, as "scenes/Beta.json" does, and an ofstream creates no
        // folders.
        fs::create_directories((dir_ / file).parent_path());
        std::ofstream(dir_ / file, std::ios::binary) << text;
    }
    // Alpha is sound as written here, so the outcome depends on the text given for Beta.
    void writeTwoScenes(const std::string& second) const {
        write("build.json", R"({"scenes": [{"index": 0, "name": "Alpha", "file": "Alpha.json"},
                                           {"index": 1, "name": "Beta", "file": "scenes/Beta.json"}]})");
        write("Alpha.json", R"({"name": "Alpha", "objects": [
            {"name": "Cam", "components": [{"type": "Camera"}]},
            {"name": "M", "components": [{"type": "Marker", "fields": {"other": "Cam", "count": 2}}]}]})");
        write("scenes/Beta.json", second);
    }

private:
    fs::path dir_;
};

const char* goodBeta = R"({"name": "Beta", "objects": [{"name": "UI"}]})";
// Holds three faults: "UI/Nope" finds no object, "two" is not an integer, and "Markr" is not a
// registered type.
const char* badBeta = R"({"name": "Beta", "objects": [
    {"name": "M", "components": [{"type": "Marker", "fields": {"other": "UI/Nope", "count": "two"}}]},
    {"name": "X", "components": [{"type": "Markr"}]}]})";

TEST(ContentCheckTest, CleanContentIsReported) {
    ContentDir dir;
    dir.writeTwoScenes(goodBeta);
    std::ostringstream out;
    EXPECT_EQ(checkContent(dir.path(), registry(), out), 0);
    EXPECT_EQ(out.str(), "content ok: 2 scenes\n");
}

TEST(ContentCheckTest, EveryFaultOfABadFileIsPrintedAndCounted) {
    ContentDir dir;
    dir.writeTwoScenes(badBeta);
    std::ostringstream out;
    EXPECT_EQ(checkContent(dir.path(), registry(), out), 3);
    std::string f = dir.label("scenes/Beta.json");
    // Faults of the object tree come first, then those of the values.
    EXPECT_EQ(out.str(), f + ": X: unknown component \"Markr\"\n" +
                             f + ": M: Marker.other: no object \"UI/Nope\"\n" +
                             f + ": M: Marker.count: expected an integer, got a string\n"
                                 "content has 3 faults\n");
}

TEST(ContentCheckTest, AMissingSceneFileIsAFault) {
    ContentDir dir;
    dir.writeTwoScenes(goodBeta);
    // build.json still lists Alpha and Beta is sound, so one fault remains and the summary line
    // uses the singular.
    fs::remove(dir.path() / "Alpha.json");
    std::ostringstream out;
    EXPECT_EQ(checkContent(dir.path(), registry(), out), 1);
    EXPECT_EQ(out.str(), dir.label("Alpha.json") + ": cannot read the file\ncontent has 1 fault\n");
}

TEST(ContentCheckTest, BadBuildListsGiveOneClearLine) {
    struct Case {
        const char* what;
        const char* build;  // null: no build.json at all
        std::string fault;  // after "<folder>/build.json: "
    };
    // The expected text pins the place of each fault. The syntax case is 12 characters long, so
    // its input ends at column 13. An index of 1 in the first place is refused because that place
    // is 0.
    const std::vector<Case> cases = {
        {"missing", nullptr, "cannot read the file"},
        {"syntax", R"({"scenes": [)", "syntax error at line 1, column 13: unexpected end of input; expected '[', '{', or a literal"},
        {"no scenes", R"({})", "\"scenes\" must be a non-empty array"},
        {"empty scenes", R"({"scenes": []})", "\"scenes\" must be a non-empty array"},
        {"unknown key", R"({"scenes": [{"index": 0, "name": "A", "file": "A.json"}], "extra": 1})", "unknown key \"extra\""},
        {"out of order", R"({"scenes": [{"index": 1, "name": "A", "file": "A.json"}]})",
         "scenes[0]: index must be 0, its place in the build order"},
        {"name twice", R"({"scenes": [{"index": 0, "name": "A", "file": "A.json"}, {"index": 1, "name": "A", "file": "B.json"}]})",
         "scenes[1]: scene name \"A\" is used twice"},
        {"no name", R"({"scenes": [{"index": 0, "file": "A.json"}]})", "scenes[0]: name must be a non-empty string"},
        {"no file", R"({"scenes": [{"index": 0, "name": "A"}]})", "scenes[0]: file must be a non-empty string"},
        {"absolute file", R"({"scenes": [{"index": 0, "name": "A", "file": "/etc/passwd"}]})",
         "scenes[0]: file \"/etc/passwd\" is not a path inside the content folder"},
        {"file outside", R"({"scenes": [{"index": 0, "name": "A", "file": "../A.json"}]})",
         "scenes[0]: file \"../A.json\" is not a path inside the content folder"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ContentDir dir;
        if (c.build) dir.write("build.json", c.build);
        // A list that names A.json cannot also fail for a missing scene file. B.json of the "name
        // twice" case is not written, and the count of 1 shows that a bad list is reported without
        // it.
        dir.write("A.json", R"({"objects": []})");
        std::ostringstream out;
        EXPECT_EQ(checkContent(dir.path(), registry(), out), 1);
        EXPECT_EQ(out.str(), dir.label("build.json") + ": " + c.fault + "\ncontent has 1 fault\n");

        test::LogCapture log;
        Engine engine;
        EXPECT_FALSE(addContentScenes(dir.path(), registry(), engine.scenes()));
        EXPECT_TRUE(log.contains(dir.label("build.json") + ": " + c.fault));
        // A refused list registers nothing, even in the "name twice" case, whose first entry is
        // fine by itself.
        EXPECT_FALSE(engine.scenes().has(0));
    }
}

TEST(ContentScenesTest, ScenesLoadFromTheirFilesByIndexAndName) {
    ContentDir dir;
    dir.writeTwoScenes(goodBeta);
    // Declared before the world and so destroyed after it: the scenes registered there load after
    // addContentScenes has returned, and the classes are still alive then.
    ClassRegistry classes = registry();
    test::TestWorld world;
    ASSERT_TRUE(addContentScenes(dir.path(), classes, world.engine().scenes()));
    EXPECT_EQ(world.engine().scenes().indexOf("Beta"), 1);
    ASSERT_TRUE(world.engine().scenes().loadNow(0));
    Scene* alpha = world.engine().scene();
    ASSERT_NE(alpha, nullptr);
    EXPECT_EQ(alpha->name(), "Alpha");
    auto* marker = alpha->find("M")->get<Marker>();
    ASSERT_NE(marker, nullptr);
    EXPECT_EQ(marker->other, alpha->find("Cam"));
    EXPECT_EQ(marker->count, 2);
    EXPECT_TRUE(marker->created());
}

TEST(ContentScenesTest, ABadSceneIsNotLoadedAndItsFaultsAreLogged) {
    ContentDir dir;
    dir.writeTwoScenes(badBeta);
    ClassRegistry classes = registry();
    test::TestWorld world;
    ASSERT_TRUE(addContentScenes(dir.path(), classes, world.engine().scenes()));
    ASSERT_TRUE(world.engine().scenes().loadNow(0));
    Scene* alpha = world.engine().scene();
    // The list is good, so the fault surfaces only as a failed load. The pointer comparison below
    // shows that Alpha stayed in place and was not built again.
    EXPECT_FALSE(world.engine().scenes().loadNow(1));
    EXPECT_EQ(world.engine().scene(), alpha);
    std::string f = dir.label("scenes/Beta.json");
    EXPECT_TRUE(world.log().contains(f + ": M: Marker.other: no object \"UI/Nope\""));
    EXPECT_TRUE(world.log().contains(f + ": X: unknown component \"Markr\""));
    EXPECT_EQ(world.log().containing(f + ": ").size(), 3u);
}

TEST(ContentScenesTest, TheBootSceneCarriesTheSplash) {
    ClassRegistry classes;
    addBuiltinComponents(classes);
    addCoreClasses(classes);
    Scene scene("Boot", 0);
    // The path to read and the label for messages are separate arguments, so fault texts need not
    // depend on where the content folder lies.
    auto faults = SceneLoader(classes).loadFile(fs::path(VANRIDE_CONTENT_DIR) / "Boot.json", scene, "content/Boot.json");
    EXPECT_EQ(faults, std::vector<std::string>{});
    ASSERT_NE(scene.find("Splash"), nullptr);
    EXPECT_NE(scene.find("Splash")->get<Splash>(), nullptr);
    ASSERT_NE(scene.find("Main Camera"), nullptr);
    EXPECT_TRUE(scene.find("Main Camera")->get<Camera>()->main);
}

}  // namespace
}  // namespace vanride
