/*
 * Feeds JSON scene texts to SceneLoader and compares either the exact list of faults or the
 * objects, fields, references and event bindings that result. Many texts come from Parts, a small
 * scene that is clean by default, so a fault can be traced to the one piece a test swapped. The
 * load helper builds a registry with the test classes, runs the loader on the text and returns the
 * faults, leaving the scene for the test to inspect. Tests that fire clicks, slider moves or text
 * input expecting handlers to run call scene.awaken() first. The last group checks the class
 * registry itself: names, duplicates and when a class is described.
 */
#include "engine/content/SceneLoader.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "engine/scene/BuiltinComponents.h"
#include "engine/content/ClassRegistry.h"
#include "engine/scene/Scene.h"
#include "platform/AudioSource.h"
#include "platform/Button.h"
#include "platform/Camera.h"
#include "platform/InputField.h"
#include "platform/Light.h"
#include "platform/MeshRenderer.h"
#include "platform/RouteMover.h"
#include "platform/Slider.h"
#include "platform/VehicleCamera.h"
#include "platform/VehicleController.h"
#include "platform/VehicleRegistry.h"
#include "platform/VehicleSettings.h"
#include "support/LogCapture.h"

namespace vanride {
namespace {

// A record: a plain struct that is no component but has a describe function, so it can be nested
// in a component's fields, alone or in a list. Manager uses it both ways.
struct LevelInfo {
    // The name used in faults, as in "expected a LevelInfo record" or "LevelInfo has no field".
    static constexpr const char* recordName = "LevelInfo";
    std::string title;
    std::int32_t reward = 0;
    // A list inside a record that may itself be in a list, which gives faults with two indexes,
    // such as Manager.levels[0].stops[1].
    std::vector<Vec3> stops;
    // References inside records are resolved like those of a component, and they report the full
    // way down: Manager.levels[1].marker.
    SceneObject* marker = nullptr;

    static void describe(Describe<LevelInfo>& d) {
        VANRIDE_FIELD(d, title);
        VANRIDE_FIELD(d, reward);
        VANRIDE_FIELD(d, stops);
        VANRIDE_FIELD(d, marker);
    }
};

// Scene files give the number and not the name: 2 binds as Night, while "Night" is a fault. The
// values are written out because they are what the JSON holds.
enum class Mode { Day = 0, Dusk = 1, Night = 2 };

// A second component class, used as the target of typed references and of a binding. It describes
// a handler and no fields, which also tells it apart from Manager in the registry test.
class Helper : public Behaviour {
public:
    int hits = 0;
    static void describe(Describe<Helper>& d) { VANRIDE_HANDLER(d, Hit); }
    void Hit() { ++hits; }
};

// Has fields of the kinds the loader binds (numbers, text, enum, vector, object, component, asset
// and record, several also as lists) and handlers that take nothing, an integer, a float, a string
// and a boolean.
class Manager : public Behaviour {
public:
    // The default differs from zero so that a test can tell a field left alone from one set to 0.
    // The title's default serves the same purpose.
    std::int32_t lastIndex = -1;
    float speed = 0;
    bool flag = false;
    std::string title = "default";
    Vec3 spot{};
    Mode mode = Mode::Day;
    // References start null and stay null when the JSON leaves them out or says null. They point
    // at objects the scene holds and own nothing.
    SceneObject* panel = nullptr;
    Helper* helper = nullptr;
    // A reference to a built-in component is written like one to a test class: the JSON gives the
    // object's path, and the field's type decides which component is taken from it.
    AudioSource* music = nullptr;
    const AudioClip* clip = nullptr;
    const Material* mat = nullptr;
    // Not a lookup by free name: the one accepted text is "VehicleSettings", and it binds to the
    // global settings object.
    VehicleSettings* settings = nullptr;
    std::vector<std::int32_t> numbers;
    // A null in the JSON list stays as a null element, so later elements keep their index.
    std::vector<SceneObject*> panels;
    std::vector<Helper*> helpers;
    // Names from "materials" and from "skyMaterials" can both appear here, since the two lists
    // share one set of names.
    std::vector<const Material*> mats;
    LevelInfo level;
    std::vector<LevelInfo> levels;

    // This counter and the lists after it record what the handlers received. They are not
    // described, so a scene file cannot set them, and a value in them means that a handler ran.
    int pauses = 0;
    std::vector<std::int32_t> levelPresses;
    std::vector<float> volumes;
    std::vector<std::string> names;
    std::vector<bool> toggles;

    // Lists 18 fields, a number that the registry test checks, so adding or removing a field here
    // means changing it there too.
    static void describe(Describe<Manager>& d) {
        VANRIDE_FIELD(d, lastIndex);
        VANRIDE_FIELD(d, speed);
        VANRIDE_FIELD(d, flag);
        VANRIDE_FIELD(d, title);
        VANRIDE_FIELD(d, spot);
        VANRIDE_FIELD(d, mode);
        VANRIDE_FIELD(d, panel);
        VANRIDE_FIELD(d, helper);
        VANRIDE_FIELD(d, music);
        VANRIDE_FIELD(d, clip);
        VANRIDE_FIELD(d, mat);
        VANRIDE_FIELD(d, settings);
        VANRIDE_FIELD(d, numbers);
        VANRIDE_FIELD(d, panels);
        VANRIDE_FIELD(d, helpers);
        VANRIDE_FIELD(d, mats);
        VANRIDE_FIELD(d, level);
        VANRIDE_FIELD(d, levels);
        VANRIDE_HANDLER(d, Pause);
        // Registered under a name that differs from the method's and equals that of a field.
        // Bindings look among the handlers and "fields" among the fields, so the two do not clash.
        d.handler("levels", &Manager::levelPressed);
        VANRIDE_HANDLER(d, Volume);
        VANRIDE_HANDLER(d, Name);
        VANRIDE_HANDLER(d, Toggle);
    }
    void Pause() { ++pauses; }
    void levelPressed(int n) { levelPresses.push_back(n); }
    void Volume(float v) { volumes.push_back(v); }
    void Name(std::string n) { names.push_back(std::move(n)); }
    void Toggle(bool on) { toggles.push_back(on); }
};

// Adds the built-in classes before the test ones. The first class under a name stays, so a test
// class named like a built-in would not take effect.
ClassRegistry testRegistry() {
    ClassRegistry r;
    addBuiltinComponents(r);
    r.add<Manager>("Manager");
    r.add<Helper>("Helper");
    return r;
}

// A small scene; each piece can be swapped for a broken one.
struct Parts {
    // A whole component object as JSON text. Replacing it with one that creates no Manager also
    // breaks the volume slider, which is bound to Manager.Volume in the fixed part of the scene.
    std::string manager = R"({"type": "Manager"})";
    std::string button = R"({"type": "Button"})";
    // Pasted straight after the last root object, so a value has to begin with a comma. The scene
    // has four fixed roots, which makes the first added one objects[4] in faults.
    std::string extraRoots;
    // The colours come with three and with four values, so both forms are read. "Sky" sits in the
    // other material list but is found by name like the rest.
    std::string assets = R"({
        "audioClips": [{"name": "Horn", "file": "audio/horn.ogg", "length": 1.5}],
        "materials": [{"name": "Red", "color": [1, 0, 0]}, {"name": "Road", "texture": "tex/road.png",
                       "floats": {"_Glossiness": 0.25}}],
        "skyMaterials": [{"name": "Sky", "color": [0, 0, 1, 0.5]}]})";

    // The setters return the object itself so that calls can be chained on a temporary. That works
    // because text() returns a new string and no reference into the parts.
    Parts& setManager(std::string v) { manager = std::move(v); return *this; }
    Parts& setButton(std::string v) { button = std::move(v); return *this; }
    Parts& setExtraRoots(std::string v) { extraRoots = std::move(v); return *this; }
    Parts& setAssets(std::string v) { assets = std::move(v); return *this; }

    // Joins the pieces as plain text, without parsing, so a piece may be malformed or of the wrong
    // kind. The name "T" has to match the Scene("T", 0) that the tests create, or the loader
    // reports a mismatch.
    std::string text() const {
        return R"({"name": "T", "assets": )" + assets + R"(,
          "objects": [
            {"name": "Managers", "children": [{"name": "Manager", "components": [)" + manager + R"(]}]},
            {"name": "UI", "children": [
              {"name": "PausePanel", "active": false},
              {"name": "PlayBtn", "components": [)" + button + R"(]},
              {"name": "Volume", "components": [{"type": "Slider", "onValueChanged": [
                  {"target": "Managers/Manager", "component": "Manager", "handler": "Volume"}]}]}
            ]},
            {"name": "Helper", "components": [{"type": "Helper"}, {"type": "AudioSource"}]},
            {"name": "Empty"})" + extraRoots + R"(
          ]})";
    }
};

// Takes the whole value of "fields", braces included, so a case can also pass "[]" to give it the
// wrong kind.
std::string withFields(const std::string& fields) { return Parts().setManager(R"({"type": "Manager", "fields": )" + fields + "}").text(); }
// Takes the whole value of "onClick", brackets included, for the same reason.
std::string withClick(const std::string& onClick) { return Parts().setButton(R"({"type": "Button", "onClick": )" + onClick + "}").text(); }

// The label "content/T.json" starts each expected fault. The registry ends with this call, while
// tests go on to click buttons in the scene, so the bindings made here must work without it.
std::vector<std::string> load(const std::string& text, Scene& scene) {
    ClassRegistry r = testRegistry();
    return SceneLoader(r).loadText(text, "content/T.json", scene);
}

// One broken scene text and the complete list of faults it must give, in order. The label goes
// into the trace, so a failure names its case.
struct BrokenCase {
    const char* what;
    std::string text;
    std::vector<std::string> faults;
};

// The common start of a fault: the file's label and then the path of the object. This one is for
// the manager and the next for the button, the two pieces that most cases replace.
const std::string M = "content/T.json: Managers/Manager: ";
const std::string B = "content/T.json: UI/PlayBtn: ";
// Without its Manager, the volume slider's binding has nothing to call either.
const std::string VolumeCascade = "content/T.json: UI/Volume: Slider.onValueChanged[0]: \"Managers/Manager\" has no Manager";

// A function, not a constant table, so the texts are put together when the test runs, after the
// prefix strings above exist. Apart from the piece a case breaks, the scene is clean, so an extra
// fault in the result is an error too.
std::vector<BrokenCase> brokenCases() {
    // Lines and columns count from 1: in {"objects": [} the brace is the 14th character. A
    // component that cannot be created brings the slider's fault with it, while one with a bad
    // "enabled" or a bad field is still created, so those cases list no second fault. Faults in
    // list elements carry the index, as in Manager.numbers[1].
    return {
        {"syntax", R"({"objects": [})",
         {"content/T.json: syntax error at line 1, column 14: unexpected '}'; expected '[', '{', or a literal"}},
        {"syntax on a later line", "{\n  \"objects\": [\n    {\"name\": \"A\",}\n  ]\n}",
         {"content/T.json: syntax error at line 3, column 18: unexpected '}'; expected string literal"}},
        {"empty file", "", {"content/T.json: syntax error at line 1, column 1: unexpected end of input; expected '[', '{', or a literal"}},
        {"duplicate key", R"({"objects": [{"name": "A", "tag": "X", "tag": "Y"}]})",
         {"content/T.json: duplicate key \"tag\" in /objects/0"}},
        {"top is not an object", "[]", {"content/T.json: expected a JSON object at the top, got an array"}},
        {"missing objects", R"({"name": "T"})", {"content/T.json: missing \"objects\""}},
        {"unknown top key", R"({"objects": [], "object": []})", {"content/T.json: unknown key \"object\""}},
        {"scene name", R"({"name": "GamePlay", "objects": []})",
         {"content/T.json: scene name \"GamePlay\" does not match \"T\" of the build"}},
        {"unknown component", Parts().setManager(R"({"type": "Managr"})").text(), {M + "unknown component \"Managr\"", VolumeCascade}},
        {"component without type", Parts().setManager(R"({"fields": {}})").text(), {M + "components[0]: missing \"type\"", VolumeCascade}},
        {"component enabled", Parts().setManager(R"({"type": "Manager", "enabled": 1})").text(),
         {M + "Manager.enabled: expected a boolean, got an integer"}},
        {"unknown field", withFields(R"({"Foo": 1})"), {M + "Manager: unknown field \"Foo\""}},
        {"fields not an object", withFields("[]"), {M + "Manager.fields: expected a JSON object, got an array"}},
        {"field outside fields", Parts().setButton(R"({"type": "Button", "interactable": false})").text(),
         {B + "Button: unknown key \"interactable\" (fields go in \"fields\")"}},
        {"event on a non-widget", Parts().setManager(R"({"type": "Manager", "onClick": []})").text(),
         {M + "Manager: unknown key \"onClick\""}},
        {"int from string", withFields(R"({"lastIndex": "3"})"), {M + "Manager.lastIndex: expected an integer, got a string"}},
        {"int from fraction", withFields(R"({"lastIndex": 1.5})"),
         {M + "Manager.lastIndex: expected an integer, got a decimal number"}},
        {"int out of range", withFields(R"({"lastIndex": 3000000000})"),
         {M + "Manager.lastIndex: integer 3000000000 is out of range"}},
        {"enum from string", withFields(R"({"mode": "Night"})"), {M + "Manager.mode: expected an integer, got a string"}},
        {"float from bool", withFields(R"({"speed": true})"), {M + "Manager.speed: expected a number, got a boolean"}},
        {"float out of range", withFields(R"({"speed": 1e300})"), {M + "Manager.speed: number 1e+300 is out of range"}},
        {"bool from int", withFields(R"({"flag": 1})"), {M + "Manager.flag: expected a boolean, got an integer"}},
        {"string from int", withFields(R"({"title": 5})"), {M + "Manager.title: expected a string, got an integer"}},
        {"vec3 short", withFields(R"({"spot": [1, 2]})"), {M + "Manager.spot: expected [x, y, z], got 2 values"}},
        {"vec3 element", withFields(R"({"spot": [1, "a", 3]})"), {M + "Manager.spot: [1]: expected a number, got a string"}},
        {"missing object", withFields(R"({"panel": "UI/Pause"})"), {M + "Manager.panel: no object \"UI/Pause\""}},
        {"object ref of wrong type", withFields(R"({"panel": 3})"),
         {M + "Manager.panel: expected an object path or null, got an integer"}},
        {"empty path", withFields(R"({"panel": ""})"),
         {M + "Manager.panel: empty object path (null leaves a reference unset)"}},
        {"bad path", withFields(R"({"panel": "UI//PausePanel"})"), {M + "Manager.panel: bad object path \"UI//PausePanel\""}},
        {"ambiguous path", Parts().setManager(R"({"type": "Manager", "fields": {"panel": "Empty"}})")
                                .setExtraRoots(R"(, {"name": "Empty"})").text(),
         {M + "Manager.panel: object path \"Empty\" is ambiguous: 2 objects \"Empty\" at the root"}},
        {"component missing on target", withFields(R"({"helper": "Empty"})"), {M + "Manager.helper: \"Empty\" has no Helper"}},
        {"built-in component missing on target", withFields(R"({"music": "UI/PausePanel"})"),
         {M + "Manager.music: \"UI/PausePanel\" has no AudioSource"}},
        {"component ref missing object", withFields(R"({"helper": "Helpr"})"), {M + "Manager.helper: no object \"Helpr\""}},
        {"audio clip name", withFields(R"({"clip": "Hrn"})"), {M + "Manager.clip: no audio clip \"Hrn\""}},
        {"audio clip type", withFields(R"({"clip": 1})"),
         {M + "Manager.clip: expected an audio clip name or null, got an integer"}},
        {"material name", withFields(R"({"mat": "Blue"})"), {M + "Manager.mat: no material \"Blue\""}},
        {"vehicle settings name", withFields(R"({"settings": "Vehicle"})"),
         {M + "Manager.settings: expected \"VehicleSettings\", got \"Vehicle\""}},
        {"array expected", withFields(R"({"numbers": 3})"), {M + "Manager.numbers: expected an array, got an integer"}},
        {"bad array element", withFields(R"({"numbers": [1, "x"]})"),
         {M + "Manager.numbers[1]: expected an integer, got a string"}},
        {"null in a value array", withFields(R"({"numbers": [1, null]})"),
         {M + "Manager.numbers[1]: expected an integer, got null"}},
        {"bad ref array element", withFields(R"({"panels": ["UI/PausePanel", "Nope"]})"),
         {M + "Manager.panels[1]: no object \"Nope\""}},
        {"bad component array element", withFields(R"({"helpers": ["Helper", "Empty"]})"),
         {M + "Manager.helpers[1]: \"Empty\" has no Helper"}},
        {"bad material array element", withFields(R"({"mats": ["Red", "Sky", "Blue"]})"),
         {M + "Manager.mats[2]: no material \"Blue\""}},
        {"record not an object", withFields(R"({"level": []})"),
         {M + "Manager.level: expected a LevelInfo record (a JSON object), got an array"}},
        {"record unknown field", withFields(R"({"level": {"titel": "x"}})"),
         {M + "Manager.level: LevelInfo has no field \"titel\""}},
        {"record array field", withFields(R"({"levels": [{"reward": "x"}]})"),
         {M + "Manager.levels[0].reward: expected an integer, got a string"}},
        {"record array ref", withFields(R"({"levels": [{}, {"marker": "Nope"}]})"),
         {M + "Manager.levels[1].marker: no object \"Nope\""}},
        {"record nested array", withFields(R"({"levels": [{"stops": [[0, 0, 0], [1, 2]]}]})"),
         {M + "Manager.levels[0].stops[1]: expected [x, y, z], got 2 values"}},
        {"every fault is reported", withFields(R"({"lastIndex": "3", "Foo": 1, "panel": "X"})"),
         {M + "Manager.lastIndex: expected an integer, got a string", M + "Manager: unknown field \"Foo\"",
          M + "Manager.panel: no object \"X\""}},
        {"handler name", withClick(R"([{"target": "Managers/Manager", "component": "Manager", "handler": "Paus"}])"),
         {B + "Button.onClick[0]: Manager has no handler \"Paus\""}},
        {"handler target missing", withClick(R"([{"target": "UI/Nope", "component": "Manager", "handler": "Pause"}])"),
         {B + "Button.onClick[0]: no object \"UI/Nope\""}},
        {"handler component missing on target", withClick(R"([{"target": "Helper", "component": "Manager", "handler": "Pause"}])"),
         {B + "Button.onClick[0]: \"Helper\" has no Manager"}},
        {"handler unknown component", withClick(R"([{"target": "Helper", "component": "Mgr", "handler": "Pause"}])"),
         {B + "Button.onClick[0]: unknown component \"Mgr\""}},
        {"handler arg kind", withClick(R"([{"target": "Managers/Manager", "component": "Manager", "handler": "levels", "arg": "x"}])"),
         {B + "Button.onClick[0]: Manager.levels takes an integer, got a string"}},
        {"handler arg fraction", withClick(R"([{"target": "Managers/Manager", "component": "Manager", "handler": "levels", "arg": 1.5}])"),
         {B + "Button.onClick[0]: Manager.levels takes an integer, got 1.5"}},
        {"handler arg missing", withClick(R"([{"target": "Managers/Manager", "component": "Manager", "handler": "levels"}])"),
         {B + "Button.onClick[0]: Manager.levels needs an integer \"arg\""}},
        {"handler takes no arg", withClick(R"([{"target": "Managers/Manager", "component": "Manager", "handler": "Pause", "arg": 1}])"),
         {B + "Button.onClick[0]: Manager.Pause takes no \"arg\""}},
        {"handler without component", withClick(R"([{"target": "Managers/Manager", "handler": "Pause"}])"),
         {B + "Button.onClick[0]: handler \"Pause\" needs a \"component\""}},
        {"SetActive arg", withClick(R"([{"target": "UI/PausePanel", "handler": "SetActive", "arg": 1}])"),
         {B + "Button.onClick[0]: SetActive needs a boolean \"arg\", got an integer"}},
        {"SetActive without arg", withClick(R"([{"target": "UI/PausePanel", "handler": "SetActive"}])"),
         {B + "Button.onClick[0]: SetActive needs a boolean \"arg\""}},
        {"binding keys", withClick(R"([{"target": "UI/PausePanel", "handler": "SetActive", "arg": true, "argument": 1}, 3])"),
         {B + "Button.onClick[0]: unknown key \"argument\"", B + "Button.onClick[1]: expected a JSON object, got an integer"}},
        {"binding missing target and handler", withClick(R"([{"component": "Manager"}])"),
         {B + "Button.onClick[0]: missing \"target\"", B + "Button.onClick[0]: missing \"handler\""}},
        {"onClick not a list", withClick(R"({"target": "UI/PausePanel"})"),
         {B + "Button.onClick: expected an array, got a JSON object"}},
        {"slider value to a string handler",
         Parts().setButton(R"({"type": "Slider", "onValueChanged": [{"target": "Managers/Manager", "component": "Manager", "handler": "Name"}]})").text(),
         {B + "Slider.onValueChanged[0]: Manager.Name needs a string \"arg\""}},
        {"object without name", Parts().setExtraRoots(R"(, {"tag": "X", "children": [{"name": "Lost"}]})").text(),
         {"content/T.json: objects[4]: missing \"name\""}},
        {"child not an object", Parts().setExtraRoots(R"(, {"name": "P", "children": [{"name": "A"}, "B"]})").text(),
         {"content/T.json: P: children[1]: expected a JSON object, got a string"}},
        {"name with slash", Parts().setExtraRoots(R"(, {"name": "A/B"})").text(),
         {"content/T.json: objects[4]: name \"A/B\" may not contain '/', which separates object paths"}},
        {"object keys", Parts().setExtraRoots(R"(, {"name": "P", "childern": [], "active": "yes", "tag": 1,
                                                   "position": [0, 0], "rotation": {}, "components": {}})").text(),
         {"content/T.json: P: unknown key \"childern\"", "content/T.json: P: active: expected a boolean, got a string",
          "content/T.json: P: tag: expected a string, got an integer",
          "content/T.json: P: position: expected [x, y, z], got 2 values",
          "content/T.json: P: rotation: expected [x, y, z], got a JSON object",
          "content/T.json: P: components: expected an array, got a JSON object"}},
        {"duplicate asset", Parts().setAssets(R"({"audioClips": [{"name": "A"}, {"name": "A"}],
                                               "materials": [{"name": "M"}], "skyMaterials": [{"name": "M"}]})").text(),
         {"content/T.json: assets.audioClips[1]: duplicate audio clip \"A\"",
          "content/T.json: assets.skyMaterials[0]: duplicate material \"M\""}},
        {"asset values", Parts().setAssets(R"({"audioClips": [{"file": "a.ogg"}, {"name": "B", "file": "../b.ogg", "length": -1}],
                                            "materials": [{"name": "M", "color": [1, 0], "floats": {"x": "y"}, "shader": "s"}],
                                            "sky": []})").text(),
         {"content/T.json: assets: unknown key \"sky\"", "content/T.json: assets.audioClips[0]: missing \"name\"",
          "content/T.json: assets.audioClips[1]: file: \"../b.ogg\" is not a path inside the content folder",
          "content/T.json: assets.audioClips[1]: length: expected seconds (a number, not negative), got -1",
          "content/T.json: assets.materials[0]: unknown key \"shader\"",
          "content/T.json: assets.materials[0]: color: expected [r, g, b] or [r, g, b, a], got 2 values",
          "content/T.json: assets.materials[0]: floats.x: expected a number, got a string"}},
        {"absolute texture", Parts().setAssets(R"({"materials": [{"name": "M", "texture": "/etc/passwd"}]})").text(),
         {"content/T.json: assets.materials[0]: texture: \"/etc/passwd\" is not a path inside the content folder"}},
    };
}

TEST(SceneLoaderTest, BrokenScenesGiveExactFaults) {
    for (const auto& c : brokenCases()) {
        SCOPED_TRACE(c.what);
        // Each case gets an empty scene, so objects of one case cannot satisfy or confuse the
        // paths of the next.
        Scene scene("T", 0);
        EXPECT_EQ(load(c.text, scene), c.faults);
    }
}

// The ground for the broken cases: if the unchanged parts gave a fault, it would show up in many
// of their lists as well.
TEST(SceneLoaderTest, TheSmallSceneIsClean) {
    Scene scene("T", 0);
    EXPECT_EQ(load(Parts().text(), scene), std::vector<std::string>{});
    // Four roots (Managers, UI, Helper, Empty), one child under Managers and three under UI make
    // 8.
    EXPECT_EQ(scene.objectCount(), 8u);
}

// Sets all 18 fields of Manager in one load, with values that differ from the defaults, and then
// reads each one back.
TEST(SceneLoaderTest, FieldsOfEveryKindBind) {
    Scene scene("T", 0);
    auto faults = load(withFields(R"({
        "lastIndex": -7, "speed": 2.5, "flag": true, "title": "Van", "spot": [1, 2.5, -3], "mode": 2,
        "panel": "UI/PausePanel", "helper": "Helper", "music": "Helper", "clip": "Horn", "mat": "Road",
        "settings": "VehicleSettings", "numbers": [3, 1, 2], "panels": ["UI/PausePanel", null, "Empty"],
        "helpers": [null, "Helper"], "mats": ["Red", "Sky"],
        "level": {"title": "L1", "reward": 500, "stops": [[1, 0, 0]], "marker": "UI/PlayBtn"},
        "levels": [{"title": "A"}, {"title": "B", "reward": 2, "marker": null}]})"),
                       scene);
    // Asserted so that a fault ends the test here, with its text shown, before the lines below
    // follow pointers that it may have left null.
    ASSERT_EQ(faults, std::vector<std::string>{});
    auto* m = scene.find("Managers/Manager")->get<Manager>();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->lastIndex, -7);
    EXPECT_FLOAT_EQ(m->speed, 2.5f);
    EXPECT_TRUE(m->flag);
    EXPECT_EQ(m->title, "Van");
    EXPECT_EQ(m->spot, (Vec3{1, 2.5f, -3}));
    // The JSON holds the number 2, which is Night.
    EXPECT_EQ(m->mode, Mode::Night);
    EXPECT_EQ(m->panel, scene.find("UI/PausePanel"));
    EXPECT_EQ(m->helper, scene.find("Helper")->get<Helper>());
    // "Helper" is given for both helper and music. One object carries both components, and each
    // field takes the one of its own type.
    EXPECT_EQ(m->music, scene.find("Helper")->get<AudioSource>());
    ASSERT_NE(m->clip, nullptr);
    // The clip must be the scene's own entry, and the next lines show that this entry kept its
    // file and length.
    EXPECT_EQ(m->clip, scene.clip("Horn"));
    EXPECT_EQ(m->clip->file, "audio/horn.ogg");
    EXPECT_DOUBLE_EQ(m->clip->length, 1.5);
    ASSERT_NE(m->mat, nullptr);
    EXPECT_EQ(m->mat->texture, "tex/road.png");
    EXPECT_FLOAT_EQ(m->mat->floats.at("_Glossiness"), 0.25f);
    EXPECT_EQ(m->settings, &VehicleSettings::global());
    EXPECT_EQ(m->numbers, (std::vector<std::int32_t>{3, 1, 2}));
    // The middle element is null in the JSON and must remain as a gap, keeping "Empty" at index 2.
    EXPECT_EQ(m->panels, (std::vector<SceneObject*>{scene.find("UI/PausePanel"), nullptr, scene.find("Empty")}));
    EXPECT_EQ(m->helpers, (std::vector<Helper*>{nullptr, scene.find("Helper")->get<Helper>()}));
    ASSERT_EQ(m->mats.size(), 2u);
    // Red was given three values, so its alpha is filled in as 1. Sky below gives its own alpha of
    // 0.5.
    EXPECT_EQ(m->mats[0]->color, (Color{1, 0, 0, 1}));
    EXPECT_EQ(m->mats[1]->color, (Color{0, 0, 1, 0.5f}));
    EXPECT_EQ(m->level.title, "L1");
    EXPECT_EQ(m->level.reward, 500);
    EXPECT_EQ(m->level.stops, (std::vector<Vec3>{{1, 0, 0}}));
    EXPECT_EQ(m->level.marker, scene.find("UI/PlayBtn"));
    ASSERT_EQ(m->levels.size(), 2u);
    EXPECT_EQ(m->levels[0].title, "A");
    // The first record leaves reward out and keeps the struct's default, so records follow the
    // same rule as components.
    EXPECT_EQ(m->levels[0].reward, 0);
    EXPECT_EQ(m->levels[1].title, "B");
    EXPECT_EQ(m->levels[1].reward, 2);
    EXPECT_EQ(m->levels[1].marker, nullptr);
}

TEST(SceneLoaderTest, AbsentFieldsKeepTheirDefaults) {
    Scene scene("T", 0);
    // For a reference, null is a valid way to say "unset". In a list of numbers it is a fault, as
    // the broken cases show.
    ASSERT_EQ(load(withFields(R"({"speed": 1, "clip": null, "panel": null})"), scene), std::vector<std::string>{});
    auto* m = scene.find("Managers/Manager")->get<Manager>();
    EXPECT_EQ(m->lastIndex, -1);
    EXPECT_EQ(m->title, "default");
    EXPECT_EQ(m->panel, nullptr);
    EXPECT_EQ(m->clip, nullptr);
    EXPECT_TRUE(m->numbers.empty());
}

// References cannot be bound while objects are being created in file order: the path has to be
// looked up once the whole tree stands. The same path serves an object field and a component field
// here.
TEST(SceneLoaderTest, ReferencesMayPointForwards) {
    // The first object refers to one that the file only creates later.
    Scene scene("T", 0);
    ASSERT_EQ(load(R"({"objects": [
        {"name": "A", "components": [{"type": "Manager", "fields": {"panel": "Z/Deep", "helper": "Z/Deep"}}]},
        {"name": "Z", "children": [{"name": "Deep", "components": [{"type": "Helper"}]}]}]})",
                   scene),
              std::vector<std::string>{});
    auto* m = scene.find("A")->get<Manager>();
    EXPECT_EQ(m->panel, scene.find("Z/Deep"));
    EXPECT_EQ(m->helper, scene.find("Z/Deep")->get<Helper>());
}

// Checks the keys that belong to an object itself, and what an object gets when it leaves them
// out.
TEST(SceneLoaderTest, ObjectsGetNamesTagsActiveFlagsAndTransforms) {
    Scene scene("T", 0);
    ASSERT_EQ(load(R"({"objects": [
        {"name": "Level1", "tag": "Level", "active": false, "position": [10, 0, 5], "rotation": [0, 90, 0],
         "children": [{"name": "Stop", "tag": "PickPersonL1", "position": [0, 1, 2]}]},
        {"name": "Plain"}]})",
                   scene),
              std::vector<std::string>{});
    ASSERT_EQ(scene.roots().size(), 2u);
    SceneObject* level = scene.find("Level1");
    SceneObject* stop = scene.find("Level1/Stop");
    SceneObject* plain = scene.find("Plain");
    ASSERT_TRUE(level && stop && plain);
    EXPECT_EQ(level->tag(), "Level");
    EXPECT_FALSE(level->activeSelf());
    EXPECT_TRUE(stop->activeSelf());
    // The stop's own flag is on, but its parent is inactive, so it counts as inactive in the
    // hierarchy. The loader must not copy the parent's flag into the child.
    EXPECT_FALSE(stop->activeInHierarchy());
    EXPECT_EQ(level->localPosition(), (Vec3{10, 0, 5}));
    // The JSON gives three angles, and the loader must turn them into the same rotation that
    // Quat::euler makes from them in that order.
    EXPECT_EQ(level->localRotation(), Quat::euler(0, 90, 0));
    EXPECT_EQ(stop->parent(), level);
    EXPECT_EQ(stop->tag(), "PickPersonL1");
    // Positions are local: the stop keeps [0, 1, 2], and the parent's [10, 0, 5] is not added.
    EXPECT_EQ(stop->localPosition(), (Vec3{0, 1, 2}));
    // An object without "tag" gets the text "Untagged" and not an empty one.
    EXPECT_EQ(plain->tag(), "Untagged");
    EXPECT_TRUE(plain->activeInHierarchy());
    EXPECT_EQ(plain->localRotation(), Quat::identity());
}

// Two siblings with one name are allowed in a scene. The fault belongs to the reference that would
// have to choose between them, so it is given at the field and not at the trees.
TEST(SceneLoaderTest, RepeatedSiblingNamesAreFineUntilAPathNeedsThem) {
    Scene scene("T", 0);
    EXPECT_EQ(load(R"({"objects": [{"name": "Trees", "children": [{"name": "Tree"}, {"name": "Tree"}]},
                                   {"name": "A", "components": [{"type": "Manager", "fields": {"panel": "Trees"}}]}]})",
                   scene),
              std::vector<std::string>{});
    // A second scene, so that the objects of the first load do not count as further matches.
    Scene bad("T", 0);
    EXPECT_EQ(load(R"({"objects": [{"name": "Trees", "children": [{"name": "Tree"}, {"name": "Tree"}]},
                                   {"name": "A", "components": [{"type": "Manager", "fields": {"panel": "Trees/Tree"}}]}]})",
                   bad),
              std::vector<std::string>{"content/T.json: A: Manager.panel: object path \"Trees/Tree\" is ambiguous: "
                                       "2 objects \"Tree\" under \"Trees\""});
}

TEST(SceneLoaderTest, DeepNestingIsRefused) {
    std::string text = R"({"objects": [)";
    // Opens 100 nested objects, well past the limit, and the next loop closes them, so the text is
    // valid JSON and depth is its one fault.
    for (int i = 0; i < 100; ++i) text += R"({"name": "N", "children": [)";
    for (int i = 0; i < 100; ++i) text += "]}";
    text += "]}";
    Scene scene("T", 0);
    std::string path = "N";
    // The path starts with one name and the loop adds maxDepth - 1 more, so it names the object at
    // level 64, whose children are refused. The expected text also has 64 written out, so a change
    // of maxDepth has to be made there too. A single fault is expected: the loader does not go on
    // into the deeper objects.
    for (int i = 1; i < SceneLoader::maxDepth; ++i) path += "/N";
    EXPECT_EQ(load(text, scene), std::vector<std::string>{"content/T.json: " + path + ": objects nest deeper than 64 levels"});
}

TEST(SceneLoaderTest, ButtonBindingsCallTheirHandlers) {
    Scene scene("T", 0);
    // Eight bindings on one button: a handler of each argument kind, one without an argument on
    // each of two classes, a built-in component's Play, and SetActive, which belongs to the object
    // itself and so names no component.
    ASSERT_EQ(load(withClick(R"([
        {"target": "Managers/Manager", "component": "Manager", "handler": "Pause"},
        {"target": "Managers/Manager", "component": "Manager", "handler": "levels", "arg": 3},
        {"target": "Managers/Manager", "component": "Manager", "handler": "Volume", "arg": 0.5},
        {"target": "Managers/Manager", "component": "Manager", "handler": "Name", "arg": "Ali"},
        {"target": "Managers/Manager", "component": "Manager", "handler": "Toggle", "arg": true},
        {"target": "Helper", "component": "Helper", "handler": "Hit"},
        {"target": "Helper", "component": "AudioSource", "handler": "Play"},
        {"target": "UI/PausePanel", "handler": "SetActive", "arg": true}])"),
                   scene),
              std::vector<std::string>{});
    scene.awaken();
    auto* button = scene.find("UI/PlayBtn")->get<Button>();
    auto* m = scene.find("Managers/Manager")->get<Manager>();
    auto* helper = scene.find("Helper")->get<Helper>();
    ASSERT_TRUE(button && m && helper);
    // One click handler per binding, so none was dropped and none was added twice.
    EXPECT_EQ(button->clickHandlerCount(), 8u);
    // Loading and awakening must not call a handler. This and the next line record the state
    // before the first click.
    EXPECT_EQ(m->pauses, 0);
    EXPECT_FALSE(scene.find("UI/PausePanel")->activeSelf());

    button->click();
    EXPECT_EQ(m->pauses, 1);
    EXPECT_EQ(m->levelPresses, (std::vector<std::int32_t>{3}));
    EXPECT_EQ(m->volumes, (std::vector<float>{0.5f}));
    EXPECT_EQ(m->names, (std::vector<std::string>{"Ali"}));
    EXPECT_EQ(m->toggles, (std::vector<bool>{true}));
    EXPECT_EQ(helper->hits, 1);
    EXPECT_EQ(scene.find("Helper")->get<AudioSource>()->playCount(), 1);
    EXPECT_TRUE(scene.find("UI/PausePanel")->activeSelf());

    button->click();
    EXPECT_EQ(m->pauses, 2);
    // The argument is fixed in the binding and not used up by the first click, so the second click
    // passes 3 again.
    EXPECT_EQ(m->levelPresses, (std::vector<std::int32_t>{3, 3}));
}

TEST(SceneLoaderTest, SetActiveFalseHidesItsTarget) {
    Scene scene("T", 0);
    ASSERT_EQ(load(withClick(R"([{"target": "Empty", "handler": "SetActive", "arg": false}])"), scene),
              std::vector<std::string>{});
    scene.awaken();
    // The object has to start active, or the check after the click would show nothing.
    ASSERT_TRUE(scene.find("Empty")->activeSelf());
    scene.find("UI/PlayBtn")->get<Button>()->click();
    EXPECT_FALSE(scene.find("Empty")->activeSelf());
}

TEST(SceneLoaderTest, ButtonFieldsAndEnabledFlagBind) {
    Scene scene("T", 0);
    // "enabled" stands beside "type" because it belongs to the component in general, while
    // "interactable" is a field of Button and goes in "fields". Outside it, the loader calls it an
    // unknown key.
    ASSERT_EQ(load(Parts().setButton(R"({"type": "Button", "enabled": false, "fields": {"interactable": false},
                                       "onClick": [{"target": "Managers/Manager", "component": "Manager", "handler": "Pause"}]})")
                       .text(),
                   scene),
              std::vector<std::string>{});
    auto* button = scene.find("UI/PlayBtn")->get<Button>();
    EXPECT_FALSE(button->interactable);
    EXPECT_FALSE(button->enabled());
    button->click();
    // The binding itself is valid, as the load without faults shows, so the zero comes from the
    // button's state and not from a missing handler.
    EXPECT_EQ(scene.find("Managers/Manager")->get<Manager>()->pauses, 0);
}

TEST(SceneLoaderTest, SliderAndInputFieldPassTheirValues) {
    Scene scene("T", 0);
    // The three bindings of the input field show the three cases: a handler that takes the
    // widget's text, one that takes nothing, and one whose kind does not fit the text and so needs
    // its own "arg".
    ASSERT_EQ(load(Parts().setExtraRoots(R"(, {"name": "Form", "components": [
        {"type": "InputField", "fields": {"characterLimit": 4}, "onEndEdit": [
            {"target": "Managers/Manager", "component": "Manager", "handler": "Name"},
            {"target": "Managers/Manager", "component": "Manager", "handler": "Pause"},
            {"target": "Managers/Manager", "component": "Manager", "handler": "levels", "arg": 9}]}]},
        {"name": "Fixed", "components": [{"type": "Slider", "onValueChanged": [
            {"target": "Managers/Manager", "component": "Manager", "handler": "Volume", "arg": 0.25}]}]})")
                       .text(),
                   scene),
              std::vector<std::string>{});
    scene.awaken();
    auto* m = scene.find("Managers/Manager")->get<Manager>();
    // This binding has no "arg", so the slider's new value is passed on.
    scene.find("UI/Volume")->get<Slider>()->setValue(0.75f);
    // A fixed "arg" goes before the widget's value: the slider moves to 0.5, but the handler gets
    // 0.25.
    scene.find("Fixed")->get<Slider>()->setValue(0.5f);
    // The character limit of 4 cuts "Robert" to "Robe" before the handlers see it.
    scene.find("Form")->get<InputField>()->submit("Robert");
    EXPECT_EQ(m->volumes, (std::vector<float>{0.75f, 0.25f}));
    EXPECT_EQ(m->names, (std::vector<std::string>{"Robe"}));
    EXPECT_EQ(m->pauses, 1);
    EXPECT_EQ(m->levelPresses, (std::vector<std::int32_t>{9}));
}

TEST(SceneLoaderTest, BuiltinComponentsBindTheirFields) {
    Scene scene("T", 0);
    // Several references point to objects further down the text, such as the camera's target, so
    // the built-in classes also rely on references being resolved after creation.
    ASSERT_EQ(load(R"({"assets": {"materials": [{"name": "Body"}, {"name": "Glass"}]}, "objects": [
        {"name": "Cam", "components": [{"type": "Camera", "fields": {"farClip": 250, "main": true}},
                                       {"type": "VehicleCamera", "fields": {"target": "Van", "distance": 7}}]},
        {"name": "Sun", "components": [{"type": "Light", "fields": {"intensity": 0.4, "shadows": 0,
                                                                      "color": [0.5, 1, 0]}}]},
        {"name": "Van", "components": [{"type": "VehicleController", "fields": {"maxSpeed": 80}},
                                       {"type": "RigidBody", "fields": {"drag": 0.05, "interpolation": 1}},
                                       {"type": "MeshRenderer", "fields": {"materials": ["Body", null, "Glass"]}}]},
        {"name": "Cow", "components": [{"type": "RouteMover", "fields": {"route": [[0, 0, 0], [5, 0, 0]]}}]},
        {"name": "Dog", "components": [{"type": "RouteMover", "enabled": true}]},
        {"name": "Registry", "components": [{"type": "VehicleRegistry",
                                              "fields": {"activePlayerVehicle": "Van", "activeCamera": "Cam"}}]}]})",
                   scene),
              std::vector<std::string>{});
    auto* cam = scene.find("Cam")->get<Camera>();
    EXPECT_FLOAT_EQ(cam->farClip, 250);
    EXPECT_TRUE(cam->main);
    auto* van = scene.find("Van")->get<VehicleController>();
    // The JSON names just the object "Van". The field wants a VehicleController, so that component
    // is picked from the three on it.
    EXPECT_EQ(scene.find("Cam")->get<VehicleCamera>()->target, van);
    EXPECT_FLOAT_EQ(scene.find("Cam")->get<VehicleCamera>()->distance, 7);
    auto* sun = scene.find("Sun")->get<Light>();
    // Enum fields of built-in classes are numbers too: 0 is None here, and 1 is Interpolate for
    // the rigid body below.
    EXPECT_EQ(sun->shadows, Shadows::None);
    EXPECT_EQ(sun->color, (Color{0.5f, 1, 0, 1}));
    EXPECT_FLOAT_EQ(van->maxSpeed, 80);
    EXPECT_EQ(scene.find("Van")->get<RigidBody>()->interpolation, Interpolation::Interpolate);
    // The null in the middle keeps its slot, so "Glass" stays at index 2.
    EXPECT_EQ(scene.find("Van")->get<MeshRenderer>()->materials,
              (std::vector<const Material*>{scene.material("Body"), nullptr, scene.material("Glass")}));
    EXPECT_FALSE(scene.find("Cow")->get<RouteMover>()->enabled());  // a route mover starts when enabled
    // The route is bound although the component is off: being disabled does not keep fields from
    // loading.
    EXPECT_EQ(scene.find("Cow")->get<RouteMover>()->route.size(), 2u);
    // The "enabled" key overrides the class's own starting state, which is off for this one.
    EXPECT_TRUE(scene.find("Dog")->get<RouteMover>()->enabled());
    auto* registry = scene.find("Registry")->get<VehicleRegistry>();
    EXPECT_EQ(registry->activePlayerVehicle, van);
    // "Cam" has a Camera and a VehicleCamera. The field's type selects the second.
    EXPECT_EQ(registry->activeCamera, scene.find("Cam")->get<VehicleCamera>());
}

// Walks the JSON tree and lists a pointer to each node, a parent before its children. The caller
// can then change any of these places in a copy without walking the tree again.
void collectPointers(const nlohmann::json& node, const nlohmann::json::json_pointer& at,
                     std::vector<nlohmann::json::json_pointer>& out) {
    // Containers are listed as well as plain values, starting with the root, so whole lists,
    // objects and the document itself get swapped too.
    out.push_back(at);
    if (node.is_object())
        for (auto it = node.begin(); it != node.end(); ++it) collectPointers(it.value(), at / it.key(), out);
    else if (node.is_array())
        for (std::size_t i = 0; i < node.size(); ++i) collectPointers(node[i], at / i, out);
}

// Every value of a rich scene, in turn, swapped for a value of every JSON
// kind: the loader must answer each with faults or a scene, never a crash.
TEST(SceneLoaderTest, AnyValueOfAnyKindAnywhereIsHandled) {
    // Sets fields of nearly all kinds and both forms of binding, because a place that is not in
    // this text is not tried by the loop below.
    std::string rich = Parts()
                           .setManager(R"({"type": "Manager", "enabled": true, "fields": {
        "lastIndex": 1, "speed": 2.5, "flag": true, "title": "Van", "spot": [1, 2, 3], "mode": 1,
        "panel": "UI/PausePanel", "helper": "Helper", "music": "Helper", "clip": "Horn", "mat": "Road",
        "settings": "VehicleSettings", "numbers": [3], "panels": ["Empty", null], "helpers": ["Helper"],
        "mats": ["Red"], "level": {"title": "L1", "stops": [[1, 0, 0]], "marker": "Empty"},
        "levels": [{"reward": 2}]}})")
                           .setButton(R"({"type": "Button", "onClick": [
        {"target": "Managers/Manager", "component": "Manager", "handler": "levels", "arg": 3},
        {"target": "UI/PausePanel", "handler": "SetActive", "arg": true}]})")
                           .text();
    // The last argument turns exceptions off: a text that does not parse gives a discarded value,
    // which the next line checks for.
    auto original = nlohmann::json::parse(rich, nullptr, false);
    ASSERT_FALSE(original.is_discarded());
    {
        Scene clean("T", 0);
        // The unchanged scene must give no faults. If it did, nearly every swap would count as
        // faulty and the final check would mean nothing.
        ASSERT_EQ(load(rich, clean), std::vector<std::string>{});
    }
    std::vector<nlohmann::json::json_pointer> pointers;
    collectPointers(original, nlohmann::json::json_pointer(), pointers);
    // Beyond one value per JSON kind, the list holds some that are harder to sort out: 4000000000
    // does not fit 32 bits, "Empty" is the path of a real object, "UI//X" is a malformed path, and
    // {"name": "Q"} is a complete small object.
    const std::vector<nlohmann::json> replacements = {
        nullptr, true, 7, -1, 4000000000LL, 1.5, "", "x", "Empty", "UI//X", nlohmann::json::array(),
        nlohmann::json::array({1, 2, 3}), nlohmann::json::object(), nlohmann::json::object({{"name", "Q"}})};
    std::size_t faulty = 0;
    for (const auto& at : pointers) {
        for (const auto& r : replacements) {
            // Each try starts from a new copy of the original, so exactly one place differs from
            // the clean scene.
            nlohmann::json changed = original;
            // The pointers were taken from this same tree, so the place exists and is replaced,
            // not added. For the root pointer the whole document becomes the new value.
            changed[at] = r;
            Scene scene("T", 0);
            // Some swaps leave a valid scene, such as another number in a number field, so faults
            // are counted and not demanded each time.
            if (!load(changed.dump(), scene).empty()) ++faulty;
        }
    }
    // Most swaps break something; a loader that let them all through would
    // not be checking.
    EXPECT_GT(faulty, pointers.size() * replacements.size() / 2);
}

TEST(SceneLoaderTest, MissingFileIsOneFault) {
    ClassRegistry r = testRegistry();
    Scene scene("T", 0);
    // The fault uses the label and not the path on disk. An unreadable file gives this one fault
    // and no syntax error on top.
    EXPECT_EQ(SceneLoader(r).loadFile("/nonexistent/T.json", scene, "content/T.json"),
              std::vector<std::string>{"content/T.json: cannot read the file"});
}

TEST(SceneLoaderTest, ContentPathsStayInsideTheFolder) {
    // An empty path passes this check, which is about leaving the folder. Where a file name is
    // required, as for an include, an empty text is refused separately.
    EXPECT_TRUE(SceneLoader::isContentPath(""));
    EXPECT_TRUE(SceneLoader::isContentPath("GamePlay.json"));
    EXPECT_TRUE(SceneLoader::isContentPath("audio/horn.ogg"));
    // Two dots inside a name are ordinary characters. They matter when they make up a whole step
    // of the path.
    EXPECT_TRUE(SceneLoader::isContentPath("a..b/c.json"));
    EXPECT_FALSE(SceneLoader::isContentPath("/etc/passwd"));
    EXPECT_FALSE(SceneLoader::isContentPath("../outside.json"));
    // Starts inside but leaves: audio/.. is back at the folder, and the second .. goes above it.
    // Looking at the start of the path alone would miss this.
    EXPECT_FALSE(SceneLoader::isContentPath("audio/../../x.ogg"));
}

TEST(ClassRegistryTest, FindsClassesAndKeepsTheFirstOfTwoWithOneName) {
    // Created before the classes are added, so that the message about the second one is captured.
    test::LogCapture log;
    ClassRegistry r;
    r.add<Manager>("Manager");
    r.add<Helper>("Manager");
    ASSERT_NE(r.find("Manager"), nullptr);
    // Manager has 18 fields and Helper has none, so the count shows which of the two stayed.
    EXPECT_EQ(r.find("Manager")->fields.size(), 18u);
    // Helper was offered under the name "Manager". Lookup goes by the registered name, so its C++
    // name finds nothing.
    EXPECT_EQ(r.find("Helper"), nullptr);
    EXPECT_EQ(r.size(), 1u);
    EXPECT_TRUE(log.contains("Class \"Manager\" is registered twice; the first one stays"));
}

TEST(ClassRegistryTest, RefusesAClassWithoutCreate) {
    test::LogCapture log;
    ClassRegistry r;
    // Has a name but neither create nor find. addClass logs the refusal and adds nothing, so the
    // lookup afterwards gives null.
    ClassSpec broken;
    broken.name = "Broken";
    r.addClass(std::move(broken));
    EXPECT_EQ(r.find("Broken"), nullptr);
    EXPECT_TRUE(log.contains("Class \"Broken\" cannot be registered: it needs a name, create and find"));
}

// Counts its describes, and names one field twice.
class Described : public Behaviour {
public:
    // Static because describe is a static function with no object to count on. It outlives a test,
    // so the test sets it back to 0 before it starts.
    static inline int describes = 0;
    float speed = 0;
    float other = 0;
    static void describe(Describe<Described>& d) {
        ++describes;
        d.field("speed", &Described::speed);
        // The same name tied to a different member, to bring out the duplicate message.
        d.field("speed", &Described::other);
    }
};

// Registration stores a class without running its describe function. The first find runs it, and
// later ones return the finished result.
TEST(ClassRegistryTest, DescribesAClassWhenFirstFoundAndOnlyOnce) {
    test::LogCapture log;
    Described::describes = 0;
    ClassRegistry r;
    r.add<Described>("Described");
    addBuiltinComponents(r);
    // Registered, listed, not yet described: nothing looked them up.
    EXPECT_EQ(Described::describes, 0);
    EXPECT_EQ(r.described(), 0u);
    // The 29 built-in classes and Described. size() counts what is registered, while described()
    // counts what has been looked up.
    EXPECT_EQ(r.size(), 30u);
    // The duplicate field is noticed when the class is described, so registering alone must not
    // have logged it yet.
    EXPECT_FALSE(log.contains("describes field"));

    const ClassSpec* spec = r.find("Described");
    ASSERT_NE(spec, nullptr);
    EXPECT_EQ(Described::describes, 1);
    // Both entries stay in the list: a repeated name is logged but not removed.
    ASSERT_EQ(spec->fields.size(), 2u);
    EXPECT_EQ(spec->fields[0].kind, FieldKind::Float);
    EXPECT_TRUE(log.contains("Class \"Described\" describes field \"speed\" twice"));
    // The same address as before, so callers may hold on to the pointer between lookups, and the
    // second find does not build a new spec.
    EXPECT_EQ(r.find("Described"), spec);
    EXPECT_EQ(Described::describes, 1);
    EXPECT_EQ(r.described(), 1u);

    // A builtin's lists are the same whenever they are made, from any thread.
    std::vector<const ClassSpec*> found(4, nullptr);
    std::vector<std::thread> threads;
    // Four threads ask for a class that nobody has looked up yet, so the first describe may be
    // contended. Each writes to its own element of a vector that already has its full size, and
    // `i` is captured by value because the loop goes on changing it.
    for (std::size_t i = 0; i < found.size(); ++i) threads.emplace_back([&, i] { found[i] = r.find("Camera"); });
    // All threads are joined before the results are read, so the checks below need no lock.
    for (auto& t : threads) t.join();
    for (const ClassSpec* f : found) EXPECT_EQ(f, found[0]);
    ASSERT_NE(found[0], nullptr);
    EXPECT_FALSE(found[0]->fields.empty());
    // Described and Camera: the four lookups together count as one description.
    EXPECT_EQ(r.described(), 2u);
    ClassRegistry eager;
    // A copy of the finished spec, with its fields already filled in, is given to a second
    // registry. A class added through addClass counts as described at once, without a find.
    ClassSpec camera = *found[0];
    camera.name = "Camera";
    eager.addClass(std::move(camera));
    EXPECT_EQ(eager.described(), 1u);
    EXPECT_EQ(eager.find("Camera")->fields.size(), found[0]->fields.size());
}

TEST(ClassRegistryTest, BuiltinComponentsAreRegisteredByClassName) {
    ClassRegistry r;
    addBuiltinComponents(r);
    // The strings are what scene files write in "type", so renaming a class breaks scenes that use
    // it, and this list then fails with the old name in the trace.
    for (const char* name : {"AudioSource", "Animator", "ClipAnimation", "Camera", "Light", "MeshRenderer", "RigidBody",
                             "VehicleController", "VehicleCamera", "VehicleRegistry", "PathFollower", "RouteMover",
                             "TriggerVolume", "Cutscene", "TextLabel", "Button", "Slider", "InputField", "Image",
                             "UiRect", "PortraitRect", "ParticleEmitter", "AutopilotRoute", "LimbSwing",
                             "VehicleWheel", "KeyBindings", "DrivingPanel", "LoadingBar", "TrafficLight"}) {
        SCOPED_TRACE(name);
        EXPECT_NE(r.find(name), nullptr);
    }
    // Makes the list complete: a new built-in class fails here until it is added above. The
    // lazy-description test counts one more than this and has to change with it.
    EXPECT_EQ(r.size(), 29u);
}

}  // namespace
}  // namespace vanride
