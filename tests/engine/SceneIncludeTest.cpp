// Include files: a level's subtree in a file of its own, placed into the
// scene that includes it.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/content/ClassRegistry.h"
#include "engine/content/Content.h"
#include "engine/content/SceneFiles.h"
#include "engine/content/SceneLoader.h"
#include "engine/scene/BuiltinComponents.h"
#include "engine/scene/Scene.h"
#include "platform/Behaviour.h"
#include "support/ContentDir.h"
#include "support/TestWorld.h"

namespace vanride {
namespace {

// A test component with one field of each sort that an included file has to bind across files: an
// object path, an asset name and a plain number. Its describe function is what ties the JSON field
// names to the members.
class Stop : public Behaviour {
public:
    // Given in JSON as a path from the scene's root, even inside an included file. Level 2
    // therefore writes "Levels/Level1/Stop", not a path relative to itself.
    SceneObject* marker = nullptr;
    // Given as a material name. The tests compare it by address with scene.material(), so it has
    // to point at the scene's own material and not at a copy made for one file.
    const Material* look = nullptr;
    // Level 1 sets 500. Level 2 leaves the field out, which is no fault.
    std::int32_t reward = 0;
    static void describe(Describe<Stop>& d) {
        VANRIDE_FIELD(d, marker);
        VANRIDE_FIELD(d, look);
        VANRIDE_FIELD(d, reward);
    }
};

// Stands in the including scene and points into both level files, so its references can resolve
// only after the includes have been put in place.
class Levels : public Behaviour {
public:
    // Keeps the order of the JSON list: element 0 is "Levels/Level1", element 1 is
    // "Levels/Level2". The pointers refer to objects of the scene and own nothing.
    std::vector<SceneObject*> levels;
    static void describe(Describe<Levels>& d) { VANRIDE_FIELD(d, levels); }
};

// Builds a new registry at each call, so no test sees another's classes. The string given to add
// is the one that "type" in the JSON has to match.
ClassRegistry registry() {
    ClassRegistry r;
    addBuiltinComponents(r);
    r.add<Stop>("Stop");
    r.add<Levels>("Levels");
    return r;
}

// The index is what the engine tests pass to loadNow(0), and the file is a path within the content
// folder. loadGamePlay hands its scene file to the loader directly instead of going by this list.
const char* build = R"({"scenes": [{"index": 0, "name": "GamePlay", "file": "GamePlay.json"}]})";

// GamePlay places two level files under "Levels"; its manager refers into
// them, and they refer back to the scene and to each other's assets.
const char* gamePlay = R"({"name": "GamePlay", "assets": {"materials": [{"name": "Road"}]}, "objects": [
    {"name": "Manager", "components": [{"type": "Levels", "fields": {"levels": ["Levels/Level1", "Levels/Level2"]}}]},
    {"name": "Levels", "children": [
        {"include": "levels/Level1.json"},
        {"name": "Between"},
        {"include": "levels/Level2.json"}]},
    {"name": "Marker"}]})";

// "Marker" and "Road" are not in this text: both come from GamePlay. An included file has
// "objects" and may have "assets", but a top "name" is an unknown key there, unlike in a scene
// file.
const char* level1 = R"({"assets": {"materials": [{"name": "Grass", "color": [0, 1, 0]}]}, "objects": [
    {"name": "Level1", "active": false, "children": [
        {"name": "Stop", "components": [{"type": "Stop", "fields": {"marker": "Marker", "look": "Road", "reward": 500}}]}]}]})";

// Has no assets of its own: "Grass" is declared by level 1, so a test that replaces level 1
// without that material gets a fault here too. The two root objects show one include entry turning
// into two siblings.
const char* level2 = R"({"objects": [
    {"name": "Level2", "active": false, "children": [
        {"name": "Stop", "components": [{"type": "Stop", "fields": {"marker": "Levels/Level1/Stop", "look": "Grass"}}]}]},
    {"name": "Level2Extra"}]})";

// Writes the same four files each time. A test can call it and then overwrite one file, or call it
// again to put a broken folder right.
void writeLevels(const ContentDir& dir, const std::string& l1 = level1, const std::string& l2 = level2) {
    dir.write("build.json", build);
    dir.write("GamePlay.json", gamePlay);
    dir.write("levels/Level1.json", l1);
    dir.write("levels/Level2.json", l2);
}

// `files`, when given, are shared with other loads, as the game's loads share them.
std::vector<std::string> loadGamePlay(const ContentDir& dir, Scene& scene, std::shared_ptr<SceneFiles> files = {}) {
    ClassRegistry r = registry();
    // The folder path is the root for include paths, so a file in levels/ still writes
    // "levels/Loop.json" for its neighbour. The callback turns such a path into the name that
    // faults show. With `files` left null, nothing is shared with other loads.
    SceneLoader loader(r, {dir.path(), [&dir](std::string_view p) { return dir.label(std::string(p)); }, std::move(files)});
    // The path opens the file, and the label is what faults call it. The result lists the faults
    // and is empty for a clean load. The scene may be partly filled even when there are faults,
    // and some tests look at what was built.
    return loader.loadFile(dir.path() / "GamePlay.json", scene, dir.label("GamePlay.json"));
}

TEST(SceneIncludeTest, IncludedObjectsTakeThePlaceOfTheirEntry) {
    ContentDir dir;
    writeLevels(dir);
    Scene scene("GamePlay", 0);
    ASSERT_EQ(loadGamePlay(dir, scene), std::vector<std::string>{});
    SceneObject* levels = scene.find("Levels");
    ASSERT_NE(levels, nullptr);
    // Three entries give four children: one from level 1, "Between" itself, and two from level 2.
    // The count is asserted first because the lines below index up to child 3.
    ASSERT_EQ(levels->childCount(), 4u);
    EXPECT_EQ(levels->child(0)->name(), "Level1");
    EXPECT_EQ(levels->child(1)->name(), "Between");
    EXPECT_EQ(levels->child(2)->name(), "Level2");
    EXPECT_EQ(levels->child(3)->name(), "Level2Extra");
    EXPECT_FALSE(levels->child(0)->activeSelf());

    // References cross the files both ways; assets of one file serve all.
    auto* manager = scene.find("Manager")->get<Levels>();
    // Both levels are inactive, so this also shows that references reach inactive objects.
    EXPECT_EQ(manager->levels, (std::vector<SceneObject*>{levels->child(0), levels->child(2)}));
    auto* stop1 = scene.find("Levels/Level1/Stop")->get<Stop>();
    auto* stop2 = scene.find("Levels/Level2/Stop")->get<Stop>();
    EXPECT_EQ(stop1->marker, scene.find("Marker"));
    // Level 1 asks for the scene's "Road", while level 2 below asks for level 1's "Grass".
    // Material names are looked up across the whole scene, whichever file declared them.
    EXPECT_EQ(stop1->look, scene.material("Road"));
    EXPECT_EQ(stop1->reward, 500);
    EXPECT_EQ(stop2->marker, scene.find("Levels/Level1/Stop"));
    EXPECT_EQ(stop2->look, scene.material("Grass"));
}

// The replaced level 1 has two bad fields and no longer declares "Grass", which adds a third fault
// in level 2, a file that is itself unchanged.
TEST(SceneIncludeTest, ALevelFileFaultNamesTheFileTheObjectPathAndTheField) {
    ContentDir dir;
    writeLevels(dir, R"({"objects": [{"name": "Level1", "children": [
        {"name": "Stop", "components": [{"type": "Stop", "fields": {"marker": "Markr", "reward": "lots"}}]}]}]})");
    std::ostringstream out;
    // The return value is the number of faults: two from level 1 and one from level 2.
    EXPECT_EQ(checkContent(dir.path(), registry(), out), 3);
    const std::string f = dir.label("levels/Level1.json");
    // The whole output is compared, so the order and the closing count line matter as well. The
    // manager adds no fault: level 1 is still built when a field in it is bad, so "Levels/Level1"
    // resolves.
    EXPECT_EQ(out.str(), f + ": Levels/Level1/Stop: Stop.marker: no object \"Markr\"\n" +
                             f + ": Levels/Level1/Stop: Stop.reward: expected an integer, got a string\n" +
                             dir.label("levels/Level2.json") + ": Levels/Level2/Stop: Stop.look: no material \"Grass\"\n"
                             "content has 3 faults\n");
}

TEST(SceneIncludeTest, TheGameLoadsAnIncludingSceneAndRefusesABrokenOne) {
    ContentDir dir;
    writeLevels(dir);
    ClassRegistry classes = registry();
    {
        // This world ends with the block. What its scenes read is kept for later loads, so the
        // broken file below needs a new world and a new addContentScenes call to be seen.
        test::TestWorld world;
        ASSERT_TRUE(addContentScenes(dir.path(), classes, world.engine().scenes()));
        ASSERT_TRUE(world.engine().scenes().loadNow(0));
        ASSERT_NE(world.engine().scene()->find("Levels/Level2/Stop"), nullptr);
    }
    // This is valid JSON with a value of the wrong kind, so the file parses and the fault arises
    // when the object is built.
    dir.write("levels/Level2.json", R"({"objects": [{"name": "Level2", "tag": 3}]})");
    test::TestWorld world;
    // Adding the scenes succeeds although level 2 is broken. The fault comes out at loadNow, which
    // returns false and logs it.
    ASSERT_TRUE(addContentScenes(dir.path(), classes, world.engine().scenes()));
    EXPECT_FALSE(world.engine().scenes().loadNow(0));
    EXPECT_TRUE(world.log().contains(dir.label("levels/Level2.json") + ": Levels/Level2: tag: expected a string, got an integer"));
}

// One replacement text for level 1 and the full list of faults that loading GamePlay must then
// give.
struct BrokenInclude {
    const char* what;
    std::string level1;
    std::vector<std::string> faults;  // after the folder's name
};

TEST(SceneIncludeTest, BrokenIncludesGiveExactFaults) {
    // An entry without a usable name is shown by its position, such as objects[0], and a named
    // object by its scene path. "levels/./Level1.json" counts as the file itself, so loops are
    // found by the resolved path and not by the spelling. In the loop case Level1 includes Loop,
    // which includes Level1 again, and the fault names Loop, whose entry closes the circle.
    const std::vector<BrokenInclude> cases = {
        {"missing file", R"({"objects": [{"include": "levels/Nope.json"}]})",
         {"levels/Level1.json: objects[0]: include \"levels/Nope.json\": cannot read the file"}},
        {"outside the folder", R"({"objects": [{"include": "../secret.json"}, {"include": "/etc/passwd"}]})",
         {"levels/Level1.json: objects[0]: include: \"../secret.json\" is not a path inside the content folder",
          "levels/Level1.json: objects[1]: include: \"/etc/passwd\" is not a path inside the content folder"}},
        {"not a name", R"({"objects": [{"include": 3}, {"include": ""}]})",
         {"levels/Level1.json: objects[0]: include: expected a file name, got an integer",
          "levels/Level1.json: objects[1]: include: expected a file name, got a string"}},
        {"extra keys", R"({"objects": [{"include": "levels/Empty.json", "name": "L"}]})",
         {"levels/Level1.json: objects[0]: unknown key \"name\""}},
        {"includes itself", R"({"objects": [{"include": "levels/./Level1.json"}]})",
         {"levels/Level1.json: objects[0]: include \"levels/./Level1.json\" includes itself"}},
        {"a loop through another file", R"({"objects": [{"name": "A", "children": [{"include": "levels/Loop.json"}]}]})",
         {"levels/Loop.json: objects[0]: include \"levels/Level1.json\" includes itself"}},
        {"top keys", R"({"name": "Level1", "objects": {}})",
         {"levels/Level1.json: unknown key \"name\"", "levels/Level1.json: objects: expected an array, got a JSON object"}},
        {"no objects", R"({"assets": {}})", {"levels/Level1.json: missing \"objects\""}},
        {"syntax", R"({"objects": [})",
         {"levels/Level1.json: syntax error at line 1, column 14: unexpected '}'; expected '[', '{', or a literal"}},
        {"an asset the scene has", R"({"assets": {"materials": [{"name": "Road"}, {"name": "Grass"}]}, "objects": []})",
         {"levels/Level1.json: assets.materials[0]: duplicate material \"Road\""}},
        {"object faults", R"({"objects": [{"tag": "x"}, {"name": "Level1", "children": [{"name": "S", "components": [{"type": "Stp"}]}]}]})",
         {"levels/Level1.json: objects[0]: missing \"name\"", "levels/Level1.json: Levels/Level1/S: unknown component \"Stp\""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new folder for each case keeps files from leaking between cases. The folder's name is
        // part of each fault, so the expected texts are put together inside the loop.
        ContentDir dir;
        // Level 2 only needs Level 1's material when Level 1 loads whole.
        writeLevels(dir, c.level1, R"({"objects": [{"name": "Level2"}]})");
        dir.write("levels/Loop.json", R"({"objects": [{"include": "levels/Level1.json"}]})");
        dir.write("levels/Empty.json", R"({"objects": []})");
        std::vector<std::string> expected;
        for (const auto& f : c.faults) expected.push_back(dir.path().filename().string() + "/" + f);
        // The manager's reference to a level that did not load is one more fault.
        Scene scene("GamePlay", 0);
        auto faults = loadGamePlay(dir, scene);
        const std::string unloaded = dir.label("GamePlay.json") + ": Manager: Levels.levels[0]: no object \"Levels/Level1\"";
        // Erasing does nothing when the fault is absent, as in the "object faults" case, where
        // Level1 is built. A missing "Levels/Level2" is not erased, so level 2 has to load even
        // when level 1 failed.
        std::erase(faults, unloaded);
        EXPECT_EQ(faults, expected);
        // Loads that share their files fault the same, the first and every
        // later one: a file that did not read or parse is not kept.
        auto files = std::make_shared<SceneFiles>();
        // The first pass starts with an empty store and the second finds what the first left in
        // it. A broken file kept as if it were good would change the second list.
        for (int load = 0; load < 2; ++load) {
            SCOPED_TRACE(load);
            Scene again("GamePlay", 0);
            auto shared = loadGamePlay(dir, again, files);
            std::erase(shared, unloaded);
            EXPECT_EQ(shared, expected);
        }
    }
}

TEST(SceneIncludeTest, LoadsThatShareTheirFilesReadAndParseEachFileOnce) {
    ContentDir dir;
    writeLevels(dir);
    // Replaces the default level 2 with one that needs no "Grass" and includes the same file twice
    // side by side. Such a repeat is allowed: only a file that includes itself, directly or
    // through others, is a loop.
    dir.write("levels/Level2.json", R"({"objects": [{"name": "Level2"}, {"include": "levels/Van.json"}, {"include": "levels/Van.json"}]})");
    dir.write("levels/Van.json", R"({"objects": [{"name": "Van"}]})");
    auto files = std::make_shared<SceneFiles>();
    Scene first("GamePlay", 0);
    ASSERT_EQ(loadGamePlay(dir, first, files), std::vector<std::string>{});
    // GamePlay, the two levels and the van, which comes twice.
    EXPECT_EQ(files->parses(), 4u);
    // Level1, Between, Level2 and the van twice: a file parsed once still gives new objects at
    // each place that includes it.
    ASSERT_EQ(first.find("Levels")->childCount(), 5u);

    // The run's files are what later loads build from, even once the folder
    // changed under the game.
    dir.write("levels/Level1.json", R"({"objects": [{"name": "Changed"}]})");
    // With the file gone, the second load can succeed only from the shared store.
    std::filesystem::remove(dir.path() / "levels/Van.json");
    Scene second("GamePlay", 0);
    ASSERT_EQ(loadGamePlay(dir, second, files), std::vector<std::string>{});
    // The count stays at 4, so the second load parsed nothing.
    EXPECT_EQ(files->parses(), 4u);
    SceneObject* levels = second.find("Levels");
    ASSERT_NE(levels, nullptr);
    ASSERT_EQ(levels->childCount(), 5u);
    EXPECT_EQ(levels->child(0)->name(), "Level1");
    EXPECT_EQ(levels->child(3)->name(), "Van");
    EXPECT_EQ(levels->child(4)->name(), "Van");
    // The value comes from level 1 as first read, because the file on disk now holds just
    // "Changed".
    EXPECT_EQ(second.find("Levels/Level1/Stop")->get<Stop>()->reward, 500);
    EXPECT_EQ(second.find("Levels/Changed"), nullptr);
    // Each load builds its own objects.
    EXPECT_NE(second.find("Levels/Level1"), first.find("Levels/Level1"));

    // Loads without shared files read the folder as it is now.
    Scene fresh("GamePlay", 0);
    // Several faults are due here: the manager's "Levels/Level1" is gone and both van entries
    // fail. The check below looks for one of them instead of comparing the list.
    auto faults = loadGamePlay(dir, fresh);
    EXPECT_NE(fresh.find("Levels/Changed"), nullptr);
    EXPECT_TRUE(std::find(faults.begin(), faults.end(),
                          dir.label("levels/Level2.json") + ": objects[1]: include \"levels/Van.json\": cannot read the file") !=
                faults.end());
}

TEST(SceneIncludeTest, TheGameReadsItsScenesOnceARun) {
    ContentDir dir;
    writeLevels(dir);
    ClassRegistry classes = registry();
    test::TestWorld world;
    ASSERT_TRUE(addContentScenes(dir.path(), classes, world.engine().scenes()));
    ASSERT_TRUE(world.engine().scenes().loadNow(0));
    dir.write("levels/Level2.json", R"({"objects": [{"name": "Level2", "tag": 3}]})");
    // Both the scene file and a level differ from what was loaded, so the next loadNow fails if it
    // goes back to the folder for either.
    std::filesystem::remove(dir.path() / "GamePlay.json");
    // The level is played again from the files read at its first load.
    ASSERT_TRUE(world.engine().scenes().loadNow(0));
    ASSERT_NE(world.engine().scene()->find("Levels/Level2/Stop"), nullptr);
    // The rewritten level 2 would log this text for its numeric tag. Its absence shows that the
    // new file was not read.
    EXPECT_TRUE(world.log().containing("expected a string").empty());
}

// A failed load must not be remembered as the scene's state: each new try reads the broken file
// again and logs its fault again.
TEST(SceneIncludeTest, TheGameTriesABrokenSceneAgainAtEachLoad) {
    ContentDir dir;
    writeLevels(dir, R"({"objects": [})");
    ClassRegistry classes = registry();
    test::TestWorld world;
    ASSERT_TRUE(addContentScenes(dir.path(), classes, world.engine().scenes()));
    EXPECT_FALSE(world.engine().scenes().loadNow(0));
    EXPECT_EQ(world.log().containing("levels/Level1.json: syntax error").size(), 1u);
    EXPECT_FALSE(world.engine().scenes().loadNow(0));
    // Two entries after two tries. One would mean that the second load stopped short without
    // reporting why.
    EXPECT_EQ(world.log().containing("levels/Level1.json: syntax error").size(), 2u);
    // Mended, it loads: only what parsed cleanly is kept.
    writeLevels(dir);
    EXPECT_TRUE(world.engine().scenes().loadNow(0));
    EXPECT_NE(world.engine().scene()->find("Levels/Level1/Stop"), nullptr);
}

TEST(SceneIncludeTest, IncludesNestOnlySoDeep) {
    ContentDir dir;
    writeLevels(dir, R"({"objects": [{"name": "Level1"}, {"include": "deep/1.json"}]})", R"({"objects": [{"name": "Level2"}]})");
    // Builds a chain in which deep/i.json holds an object D<i> and an include of the next file.
    // The last one points to deep/11.json, which is not written. That adds no fault, as loading
    // stops at the depth limit well before it.
    for (int i = 1; i <= 10; ++i)
        dir.write("deep/" + std::to_string(i) + ".json",
                  R"({"objects": [{"name": "D)" + std::to_string(i) + R"("}, {"include": "deep/)" + std::to_string(i + 1) + R"(.json"}]})");
    Scene scene("GamePlay", 0);
    auto faults = loadGamePlay(dir, scene);
    // Level1 is an include of depth 1, deep/7 one of depth 8, the deepest
    // there may be; its own include is refused.
    EXPECT_EQ(faults, std::vector<std::string>{dir.label("deep/7.json") + ": objects[1]: includes nest deeper than 8 files"});
    // D7 stands directly under "Levels" although seven deep files lead to it: nested includes add
    // their objects to the parent of the outermost entry. The refused include costs just that
    // entry, and the rest of its file is kept.
    EXPECT_NE(scene.find("Levels/D7"), nullptr);
    EXPECT_EQ(scene.find("Levels/D8"), nullptr);
}

TEST(SceneIncludeTest, ALoadWithoutAContentFolderRefusesIncludes) {
    ClassRegistry r = registry();
    Scene scene("T", 0);
    // A loader made from a registry alone has no folder for includes. The entry becomes a fault
    // that quotes its path, and no file is looked for.
    EXPECT_EQ(SceneLoader(r).loadText(R"({"objects": [{"include": "levels/Level1.json"}]})", "content/T.json", scene),
              std::vector<std::string>{
                  "content/T.json: objects[0]: include \"levels/Level1.json\": this load has no content folder to read it from"});
}

}  // namespace
}  // namespace vanride
