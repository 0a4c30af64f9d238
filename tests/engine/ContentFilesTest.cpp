// The files content names, as --check-content and every scene load see
// them: links that lead out of the content folder, the images the renderer
// would draw, an include that did not load and the faults that follow from
// it, and the web links the menu opens.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/GameClasses.h"
#include "engine/content/ClassRegistry.h"
#include "engine/content/Content.h"
#include "engine/content/ImageFile.h"
#include "engine/content/SceneLoader.h"
#include "engine/scene/BuiltinComponents.h"
#include "engine/scene/Scene.h"
#include "platform/Behaviour.h"
#include "PrefsTestSupport.h"
#include "support/ContentDir.h"

namespace vanride {
namespace {

namespace fs = std::filesystem;

// Has one field for each kind of reference tested here, to an object, a material and a clip, and
// no checks of its own, so faults about it come from resolving those names.
class Holder : public Behaviour {
public:
    SceneObject* target = nullptr;
    const Material* look = nullptr;
    const AudioClip* sound = nullptr;
    static void describe(Describe<Holder>& d) {
        d.field("target", &Holder::target);
        d.field("look", &Holder::look);
        d.field("sound", &Holder::sound);
    }
};

ClassRegistry registry() {
    ClassRegistry r;
    addBuiltinComponents(r);
    r.add<Holder>("Holder");
    return r;
}

// The smallest PNG header the check reads: signature, then IHDR with the size.
std::string pngHeader(std::uint32_t width, std::uint32_t height) {
    std::string s = "\x89PNG\r\n\x1a\n";
    // Appends four bytes, highest first, the order PNG uses: 100000 is 0x000186a0 and goes out as
    // 00 01 86 a0.
    auto be = [&s](std::uint32_t v) {
        for (int shift = 24; shift >= 0; shift -= 8) s += static_cast<char>((v >> shift) & 0xff);
    };
    // The length of the IHDR data: four bytes of width, four of height and the five at the end.
    // The chunk's type name is not counted.
    be(13);
    s += "IHDR";
    be(width);
    be(height);
    // The length is given because the bytes include zeros, and a plain C string would stop at the
    // first of them. No checksum or pixels follow, so an image passes on its header alone.
    s += std::string("\x08\x06\x00\x00\x00", 5);
    return s;
}

// Returns the printed report and drops the return value, so tests compare the full text with its
// closing count. The default registry is a temporary that lives until the call has returned.
std::string check(const ContentDir& dir, const ClassRegistry& r = registry()) {
    std::ostringstream out;
    checkContent(dir.path(), r, out);
    return out.str();
}

void writeScene(const ContentDir& dir, const std::string& scene) {
    dir.write("build.json", R"({"scenes": [{"index": 0, "name": "S", "file": "S.json"}]})");
    dir.write("S.json", scene);
}

TEST(ContentFiles, ALinkThatLeadsOutOfTheContentFolderIsRefusedNamingFileObjectAndField) {
    ContentDir dir;
    // A folder beside the content folder, removed afterwards.
    struct Outside {
        // The name is the content folder's own with a suffix, so a comparison of bare path text
        // would take it for something inside.
        fs::path dir;
        ~Outside() { fs::remove_all(dir); }
        fs::path path() const { return dir; }
    } outside{dir.path().string() + "-outside"};
    fs::create_directories(outside.path());
    // A well-formed scene: if a link to it were followed it would load without complaint, so the
    // faults expected for it below can come only from the refusal.
    test::writeBytes(outside.path() / "secret.json", R"({"objects": [{"name": "Secret"}]})");
    test::writeBytes(outside.path() / "secret.ogg", "not a clip");
    writeScene(dir, R"({"assets": {
            "audioClips": [{"name": "Horn", "file": "audio/horn.ogg"}, {"name": "Fine", "file": "audio/fine.ogg"}],
            "materials": [{"name": "Road", "texture": "tex/road.png"}]},
        "objects": [
            {"name": "Uses", "components": [{"type": "Holder", "fields": {"look": "Road", "sound": "Horn"}}]},
            {"name": "Levels", "children": [{"include": "levels/Secret.json"}, {"include": "levels/Inside.json"}]}]})");
    dir.write("audio/fine.ogg", "");
    dir.write("levels/Real.json", R"({"objects": [{"name": "Inside"}]})");
    fs::create_directories(dir.path() / "tex");
    fs::create_directories(dir.path() / "audio");
    fs::create_symlink(outside.path() / "secret.ogg", dir.path() / "audio/horn.ogg");
    fs::create_symlink(outside.path(), dir.path() / "tex/out");
    // A relative target is resolved from the link's own folder, so this leads through tex/out to
    // secret.png outside. No such file is made there, yet the fault is about leaving the folder,
    // not about a missing file.
    fs::create_symlink("out/secret.png", dir.path() / "tex/road.png");  // a link through a linked folder
    fs::create_symlink(outside.path() / "secret.json", dir.path() / "levels/Secret.json");
    fs::create_symlink("Real.json", dir.path() / "levels/Inside.json");  // a link inside is fine

    const std::string f = dir.label("S.json");
    ClassRegistry r = registry();
    // The loader is called directly here, rather than through check, because the scene itself is
    // examined afterwards.
    SceneLoader loader(r, {dir.path(), [&dir](std::string_view p) { return dir.label(std::string(p)); }});
    Scene scene("S", 0);
    const auto faults = loader.loadFile(dir.path() / "S.json", scene, f);
    // Clips come first, then materials, then includes. The Holder's references to Road and Horn
    // add nothing, because a refused asset is still known by its name.
    EXPECT_EQ(faults, (std::vector<std::string>{
                          f + ": assets.audioClips[0]: file: \"audio/horn.ogg\" leads outside the content folder (through a link)",
                          f + ": assets.materials[0]: texture: \"tex/road.png\" leads outside the content folder (through a link)",
                          f + ": Levels: children[0]: include: \"levels/Secret.json\" leads outside the content folder (through a link)",
                      }));
    // Nothing from outside came in; the link inside the folder did.
    EXPECT_EQ(scene.find("Levels/Secret"), nullptr);
    EXPECT_NE(scene.find("Levels/Inside"), nullptr);
    // The refused clip still exists for those who refer to it, but its path was dropped, while the
    // plain clip beside it keeps its own.
    ASSERT_NE(scene.clip("Horn"), nullptr);
    EXPECT_EQ(scene.clip("Horn")->file, "");
    EXPECT_EQ(scene.clip("Fine")->file, "audio/fine.ogg");

    // A scene file of the build linked outside is refused the same way.
    fs::create_symlink(outside.path() / "secret.json", dir.path() / "Other.json");
    dir.write("build.json", R"({"scenes": [{"index": 0, "name": "S", "file": "Other.json"}]})");
    EXPECT_EQ(check(dir), dir.label("build.json") +
                              ": scenes[0]: file \"Other.json\" leads outside the content folder (through a link)\n"
                              "content has 1 fault\n");
}

TEST(ContentFiles, AnIncludeThatDidNotLoadIsOneFaultNotOneForEachReferenceToIt) {
    ContentDir dir;
    writeScene(dir, R"({"objects": [
        {"name": "Manager", "components": [{"type": "Holder", "fields": {"target": "Levels/Level1/Stop", "look": "Grass"}}]},
        {"name": "Other", "components": [{"type": "Holder", "fields": {"target": "Nowhere"}}]},
        {"name": "Button", "components": [{"type": "Button", "onClick": [
            {"target": "Levels/Level1", "handler": "SetActive", "arg": true}]}]},
        {"name": "Levels", "children": [{"include": "levels/Level1.json"}, {"name": "Level2", "children": [
            {"name": "Stop", "components": [{"type": "Holder", "fields": {"target": "Levels/Level2/Missing"}}]}]}]}]})");
    // Supplies what three references in the scene need: the Stop object, the Grass material and
    // Level1 itself as a click target. With it in place only the two names that exist nowhere are
    // faults.
    const std::string level1 = R"({"assets": {"materials": [{"name": "Grass"}]},
        "objects": [{"name": "Level1", "children": [{"name": "Stop"}]}]})";
    dir.write("levels/Level1.json", level1);
    EXPECT_EQ(check(dir), dir.label("S.json") + ": Other: Holder.target: no object \"Nowhere\"\n" + dir.label("S.json") +
                              ": Levels/Level2/Stop: Holder.target: no object \"Levels/Level2/Missing\"\n"
                              "content has 2 faults\n");

    // Broken, the file's own fault is the one line about it; the references
    // into what it would have brought follow from it and are left out. The
    // faults that do not are still there.
    struct Case {
        const char* what;
        // Empty stands for no file at all: the loop then deletes the file instead of writing it.
        std::string text;
        std::string fault;
    };
    const Case cases[] = {
        {"syntax", "{ broken", "levels/Level1.json: syntax error at line 1, column 3: invalid literal; expected string literal"},
        {"no objects", R"({"assets": {}})", "levels/Level1.json: missing \"objects\""},
        {"missing", "", "S.json: Levels: children[0]: include \"levels/Level1.json\": cannot read the file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.text.empty()) fs::remove(dir.path() / "levels/Level1.json");
        else dir.write("levels/Level1.json", c.text);
        // A broken file is named in its own fault, while an absent one is reported against S.json,
        // which includes it. The reference to Levels/Level2/Missing stays a fault although it
        // shares the parent Levels with the failed include: Level2 is written out in the scene
        // itself and owes nothing to that file.
        EXPECT_EQ(check(dir), dir.path().filename().string() + "/" + c.fault + "\n" + dir.label("S.json") +
                                  ": Other: Holder.target: no object \"Nowhere\"\n" + dir.label("S.json") +
                                  ": Levels/Level2/Stop: Holder.target: no object \"Levels/Level2/Missing\"\n"
                                  "content has 3 faults\n");
    }
}

TEST(ContentFiles, TheCheckReadsEveryTextureAndSprite) {
    EXPECT_EQ(pngFault("/nonexistent.png"), "no such file");
    ContentDir dir;
    writeScene(dir, R"({"assets": {"materials": [
            {"name": "Good", "texture": "tex/good.png"}, {"name": "Gone", "texture": "tex/gone.png"},
            {"name": "Text", "texture": "tex/text.png"}, {"name": "Empty", "texture": "tex/empty.png"},
            {"name": "Huge", "texture": "tex/huge.png"}, {"name": "Folder", "texture": "tex"}, {"name": "None"}]},
        "objects": [{"name": "UI", "children": [
            {"name": "Coin", "components": [{"type": "Image", "fields": {"sprite": "ui/coin.png"}}]},
            {"name": "Lock", "components": [{"type": "Image", "fields": {"sprite": "ui/lock.png"}}]},
            {"name": "Up", "components": [{"type": "Image", "fields": {"sprite": "../up.png"}}]},
            {"name": "Plain", "components": [{"type": "Image"}]}]}]})");
    // The files for Gone, Lock and Up are never written. Up is still reported for its path rather
    // than as missing, so the form of the path is judged first.
    dir.write("tex/good.png", pngHeader(64, 32));
    dir.write("tex/text.png", "a picture, honestly");
    dir.write("tex/empty.png", pngHeader(0, 32));
    dir.write("tex/huge.png", pngHeader(100000, 32));
    dir.write("ui/coin.png", pngHeader(16, 16));
    const std::string f = dir.label("S.json");
    // Materials are checked although no object uses them, and come before the sprites. None and
    // Plain name no image and give no fault, which leaves five materials and two sprites.
    EXPECT_EQ(check(dir), f + ": assets.materials \"Gone\": texture \"tex/gone.png\": no such file\n" + f +
                              ": assets.materials \"Text\": texture \"tex/text.png\": not a PNG image\n" + f +
                              ": assets.materials \"Empty\": texture \"tex/empty.png\": a PNG of 0x32 pixels (1 to 16384 a side)\n" + f +
                              ": assets.materials \"Huge\": texture \"tex/huge.png\": a PNG of 100000x32 pixels (1 to 16384 a side)\n" + f +
                              ": assets.materials \"Folder\": texture \"tex\": not a file\n" + f +
                              ": UI/Lock: Image.sprite: \"ui/lock.png\": no such file\n" + f +
                              ": UI/Up: Image.sprite: \"../up.png\": not a path inside the content folder\n"
                              "content has 7 faults\n");
}

TEST(ContentFiles, TheMenuLinksMustBeWebAddresses) {
    struct Case {
        std::string url;
        bool good;
    };
    // Besides a wrong scheme, two things spoil an address here: an at sign, since what stands
    // before it is not the host that gets opened, and a control character.
    const Case cases[] = {
        {"https://vanride.example.org/privacy", true}, {"http://example.org", true}, {"", true},
        {"file:///etc/passwd", false}, {"javascript:alert(1)", false}, {"https://good@evil.example", false},
        {"https://example.org/\x1b[31m", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        ContentDir dir;
        // Going through the JSON library quotes and escapes the text; a raw control character
        // would not be allowed inside a JSON string.
        nlohmann::json url = c.url;
        writeScene(dir, R"({"objects": [{"name": "Menu", "components": [{"type": "MainMenu", "fields": {"rateUsUrl": )" +
                            url.dump() + "}}]}]}");
        ClassRegistry classes;
        addGameClasses(classes);
        const std::string out = check(dir, classes);
        if (c.good) {
            EXPECT_EQ(out, "content ok: 1 scene\n");
        } else {
            // The report prints the escape character as the four visible characters \x1b, so the
            // expected text differs from the input in that one case.
            std::string shown = c.url == "https://example.org/\x1b[31m" ? "https://example.org/\\x1b[31m" : c.url;
            EXPECT_EQ(out, dir.label("S.json") + ": Menu: MainMenu.rateUsUrl: \"" + shown +
                               "\" is not an http or https address\ncontent has 1 fault\n");
        }
    }
}

}  // namespace
}  // namespace vanride
