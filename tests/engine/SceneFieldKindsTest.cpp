// Field kinds and widget events that scene files reach through a class's
// describe: doubles, colours, named globals, and a widget of the game's own
// whose event list the loader learns from its describe.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/content/ClassRegistry.h"
#include "engine/content/SceneLoader.h"
#include "engine/scene/BuiltinComponents.h"
#include "engine/scene/Scene.h"
#include "platform/Behaviour.h"
#include "platform/Button.h"
#include "platform/Cutscene.h"
#include "platform/Image.h"
#include "platform/RenderSettings.h"
#include "platform/VehicleSettings.h"

namespace vanride {
namespace {

// A named global of the test's own, as the weather's render settings are.
struct SkySettings {
    // The text a scene file writes to bind a SkySettings pointer. Another global's name in its
    // place is a fault.
    static constexpr std::string_view globalName = "SkySettings";
    static SkySettings& global() {
        // One object for the whole process, so tests can compare its address with a bound pointer.
        static SkySettings settings;
        return settings;
    }
    float haze = 0;
};

// A widget the engine has never heard of: a two-state switch that tells its
// listeners the new state.
class Toggle : public Component {
public:
    bool on = false;
    // The state changes before the listeners run, so from on = true they are called with false.
    void flip() {
        on = !on;
        for (auto& l : listeners_) l(on);
    }
    void addToggledHandler(std::function<void(bool)> l) { listeners_.push_back(std::move(l)); }
    void addPressedHandler(std::function<void()> l) { pressed_.push_back(std::move(l)); }
    void press() {
        for (auto& p : pressed_) p();
    }

    // Tells the loader about the widget: its field, and for each event the key in the component's
    // record and the function that adds a handler. No argument kind is stated; the type of that
    // function carries it, a bool for onToggled and nothing for onPressed.
    static void describe(Describe<Toggle>& d) {
        VANRIDE_FIELD(d, on);
        d.event("onToggled", &Toggle::addToggledHandler);
        d.event("onPressed", &Toggle::addPressedHandler);
    }

private:
    std::vector<std::function<void(bool)>> listeners_;
    std::vector<std::function<void()>> pressed_;
};

// Has fields of the kinds under test and two handlers that record their calls. Pointers start null
// and numbers zero, so a value that was loaded can be told from one left alone.
class Weather : public Behaviour {
public:
    double fadeSeconds = 0;
    std::vector<double> marks;
    Color tint;
    std::vector<Color> tints;
    SkySettings* sky = nullptr;
    VehicleSettings* vehicle = nullptr;
    RenderSettings* render = nullptr;
    std::vector<bool> switched;
    int presses = 0;

    static void describe(Describe<Weather>& d) {
        VANRIDE_FIELD(d, fadeSeconds);
        VANRIDE_FIELD(d, marks);
        VANRIDE_FIELD(d, tint);
        VANRIDE_FIELD(d, tints);
        VANRIDE_FIELD(d, sky);
        VANRIDE_FIELD(d, vehicle);
        VANRIDE_FIELD(d, render);
        // A binding's "handler" key uses the names given here. Switched takes a bool, so a binding
        // may fix one with "arg"; Pressed takes nothing and refuses it.
        VANRIDE_HANDLER(d, Switched);
        VANRIDE_HANDLER(d, Pressed);
    }
    void Switched(bool on) { switched.push_back(on); }
    void Pressed() { ++presses; }
};

ClassRegistry registry() {
    ClassRegistry r;
    addBuiltinComponents(r);
    r.add<Weather>("Weather");
    r.add<Toggle>("Toggle");
    return r;
}

// Loads a scene of two objects, Weather and Switch, and returns the faults, empty when there are
// none. Both strings are pasted into the text as they are, so weatherFields must be a whole JSON
// object and toggle a whole component record, which may name another type such as Button. The
// registry ends with this call, while callers go on using the scene.
std::vector<std::string> load(const std::string& weatherFields, Scene& scene, const std::string& toggle = "{\"type\": \"Toggle\"}") {
    ClassRegistry r = registry();
    std::string text = R"({"objects": [
        {"name": "Weather", "components": [{"type": "Weather", "fields": )" + weatherFields + R"(}]},
        {"name": "Switch", "components": [)" + toggle + R"(]}]})";
    return SceneLoader(r).loadText(text, "content/T.json", scene);
}

TEST(SceneFieldKinds, DoublesKeepTheirPrecisionAndRange) {
    Scene scene("T", 0);
    // 1e40 lies beyond the largest float, about 3.4e38, so it would not survive a detour through
    // one.
    ASSERT_EQ(load(R"({"fadeSeconds": 0.1, "marks": [1e40, -2.5]})", scene), std::vector<std::string>{});
    auto* w = scene.find("Weather")->get<Weather>();
    EXPECT_EQ(w->fadeSeconds, 0.1);  // exactly the double 0.1, not a float's rounding of it
    EXPECT_EQ(w->marks, (std::vector<double>{1e40, -2.5}));
}

TEST(SceneFieldKinds, ACutsceneTakesItsDuration) {
    ClassRegistry r = registry();
    Scene scene("T", 0);
    ASSERT_EQ(SceneLoader(r).loadText(R"({"objects": [{"name": "Intro", "components": [
                  {"type": "Cutscene", "fields": {"timeline": "intro", "duration": 12.25}}]}]})",
                                      "content/T.json", scene),
              std::vector<std::string>{});
    // 12.25 is 8 + 4 + 0.25 and has an exact binary form, so comparing for equality is sound.
    EXPECT_EQ(scene.find("Intro")->get<Cutscene>()->duration, 12.25);
}

TEST(SceneFieldKinds, ACutsceneTakesTracksOfKeysThatReferToObjects) {
    ClassRegistry r = registry();
    Scene scene("T", 0);
    ASSERT_EQ(SceneLoader(r).loadText(R"({"objects": [
                  {"name": "Intro", "components": [{"type": "Cutscene", "fields": {"tracks": [
                      {"target": "Intro/Camera", "keys": [
                          {"time": 0, "position": [0, 2, -8]},
                          {"time": 4.5, "position": [10, 2, -8], "rotation": [0, 90, 0]}]}]}}],
                   "children": [{"name": "Camera"}]}]})",
                                      "content/T.json", scene),
              std::vector<std::string>{});
    const auto& tracks = scene.find("Intro")->get<Cutscene>()->tracks;
    ASSERT_EQ(tracks.size(), 1u);
    // The path leads to a child of the object that holds the cutscene, listed after the component
    // in the text, so the target can be found only once the objects exist.
    EXPECT_EQ(tracks[0].target, scene.find("Intro/Camera"));
    ASSERT_EQ(tracks[0].keys.size(), 2u);
    EXPECT_EQ(tracks[0].keys[1].time, 4.5);
    EXPECT_FLOAT_EQ(tracks[0].keys[1].position.x, 10);
    EXPECT_FLOAT_EQ(tracks[0].keys[1].rotation.y, 90);

    // A key's time must be a number; the fault names the whole path to it.
    // (The cutscene's own check adds that the track has no target.)
    Scene broken("T", 0);
    // Null passes as a value for the target, so the field itself gives no fault for it. The wrong
    // time is reported first, and the missing target after it.
    const auto faults = SceneLoader(r).loadText(R"({"objects": [{"name": "Intro", "components": [
        {"type": "Cutscene", "fields": {"tracks": [{"target": null, "keys": [{"time": "soon"}]}]}}]}]})",
                                                "content/T.json", broken);
    ASSERT_EQ(faults.size(), 2u);
    EXPECT_NE(faults[0].find("Cutscene.tracks[0].keys[0].time"), std::string::npos) << faults[0];
    EXPECT_EQ(faults[1], "content/T.json: Intro: Cutscene.tracks[0].target: a track needs a target");
}

TEST(SceneFieldKinds, ColoursAreWrittenAsInMaterials) {
    Scene scene("T", 0);
    ASSERT_EQ(load(R"({"tint": [0.5, 0.25, 0], "tints": [[1, 0, 0, 0.5], [0, 0, 1]]})", scene),
              std::vector<std::string>{});
    auto* w = scene.find("Weather")->get<Weather>();
    // Three numbers leave alpha at 1; a fourth sets it, as 0.5 does in the first of the tints.
    EXPECT_EQ(w->tint, (Color{0.5f, 0.25f, 0, 1}));
    EXPECT_EQ(w->tints, (std::vector<Color>{{1, 0, 0, 0.5f}, {0, 0, 1, 1}}));
    ClassRegistry r = registry();
    Scene image("T", 0);
    ASSERT_EQ(SceneLoader(r).loadText(R"({"objects": [{"name": "Fade", "components": [
                  {"type": "Image", "fields": {"color": [0, 0, 0, 0.75]}}]}]})",
                                      "content/T.json", image),
              std::vector<std::string>{});
    EXPECT_EQ(image.find("Fade")->get<Image>()->color, (Color{0, 0, 0, 0.75f}));
}

TEST(SceneFieldKinds, NamedGlobalsBindByTheirOwnName) {
    Scene scene("T", 0);
    ASSERT_EQ(load(R"({"sky": "SkySettings", "vehicle": "VehicleSettings"})", scene), std::vector<std::string>{});
    auto* w = scene.find("Weather")->get<Weather>();
    // Comparing addresses shows that the pointer reaches the shared object itself and not a copy
    // with equal values.
    EXPECT_EQ(w->sky, &SkySettings::global());
    EXPECT_EQ(w->vehicle, &VehicleSettings::global());
    Scene cleared("T", 0);
    // Null is a valid value here, while another JSON kind, such as the number 1, is a fault.
    ASSERT_EQ(load(R"({"sky": null})", cleared), std::vector<std::string>{});
    EXPECT_EQ(cleared.find("Weather")->get<Weather>()->sky, nullptr);
}

TEST(SceneFieldKinds, ASceneOwnedGlobalIsTheSetOfTheSceneBeingLoaded) {
    // Both scenes are alive together, so their settings have different addresses and a binding to
    // the wrong scene's set cannot pass by chance.
    Scene first("T", 0);
    Scene second("T", 0);
    ASSERT_EQ(load(R"({"render": "RenderSettings"})", first), std::vector<std::string>{});
    ASSERT_EQ(load(R"({"render": "RenderSettings"})", second), std::vector<std::string>{});
    EXPECT_EQ(first.find("Weather")->get<Weather>()->render, &first.renderSettings());
    EXPECT_EQ(second.find("Weather")->get<Weather>()->render, &second.renderSettings());
}

// One broken load: fields goes to Weather, toggle is the component placed on Switch, and faults is
// the full expected list.
struct Broken {
    const char* what;
    std::string fields;
    std::string toggle;
    std::vector<std::string> faults;
};

TEST(SceneFieldKinds, BrokenValuesGiveExactFaults) {
    // A fault starts with the label handed to the loader, then the object's name; the component
    // and field follow.
    const std::string W = "content/T.json: Weather: ";
    const std::string S = "content/T.json: Switch: ";
    const std::string toggle = R"({"type": "Toggle"})";
    // The path grows with the nesting. In "tints" element 0 holds five numbers, hence
    // "Weather.tints[0]" and "got 5 values"; in "tint" the part at index 1 is a string, hence the
    // added "[1]". Pressed refuses an "arg" even though the event it is bound to passes a bool.
    const std::vector<Broken> cases = {
        {"double from string", R"({"fadeSeconds": "1"})", toggle, {W + "Weather.fadeSeconds: expected a number, got a string"}},
        {"colour as a record", R"({"tint": {"r": 1, "g": 0, "b": 0}})", toggle,
         {W + "Weather.tint: expected [r, g, b] or [r, g, b, a], got a JSON object"}},
        {"colour too long", R"({"tints": [[1, 0, 0, 1, 1]]})", toggle,
         {W + "Weather.tints[0]: expected [r, g, b] or [r, g, b, a], got 5 values"}},
        {"colour part", R"({"tint": [1, "x", 0]})", toggle, {W + "Weather.tint: [1]: expected a number, got a string"}},
        {"another global's name", R"({"sky": "VehicleSettings"})", toggle,
         {W + "Weather.sky: expected \"SkySettings\", got \"VehicleSettings\""}},
        {"scene global under another name", R"({"render": "Render"})", toggle,
         {W + "Weather.render: expected \"RenderSettings\", got \"Render\""}},
        {"global from a number", R"({"sky": 1})", toggle, {W + "Weather.sky: expected \"SkySettings\" or null, got an integer"}},
        {"event not a list", "{}", R"({"type": "Toggle", "onToggled": {}})",
         {S + "Toggle.onToggled: expected an array, got a JSON object"}},
        {"event handler needs a string", "{}",
         R"({"type": "Toggle", "onToggled": [{"target": "Weather", "component": "Weather", "handler": "Pressed", "arg": true}]})",
         {S + "Toggle.onToggled[0]: Weather.Pressed takes no \"arg\""}},
        {"another widget's event", "{}", R"({"type": "Toggle", "onClick": []})", {S + "Toggle: unknown key \"onClick\""}},
        {"a button has no toggle event", "{}", R"({"type": "Button", "onToggled": []})", {S + "Button: unknown key \"onToggled\""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Scene scene("T", 0);
        // The whole list is compared, so a follow-up fault caused by the first one would fail the
        // case too.
        EXPECT_EQ(load(c.fields, scene, c.toggle), c.faults);
    }
}

TEST(SceneFieldKinds, AWidgetOfTheGameWiresItsOwnEvents) {
    Scene scene("T", 0);
    ASSERT_EQ(load("{}", scene, R"({"type": "Toggle", "fields": {"on": true},
        "onToggled": [{"target": "Weather", "component": "Weather", "handler": "Switched"},
                      {"target": "Weather", "component": "Weather", "handler": "Switched", "arg": true}],
        "onPressed": [{"target": "Weather", "component": "Weather", "handler": "Pressed"}]})"),
              std::vector<std::string>{});
    auto* toggle = scene.find("Switch")->get<Toggle>();
    auto* w = scene.find("Weather")->get<Weather>();
    EXPECT_TRUE(toggle->on);
    toggle->flip();  // off: the first binding gets the new state, the second its fixed arg
    // The calls arrive in the order of the bindings. There are just two entries, so loading "on"
    // as true set the field without telling the listeners.
    EXPECT_EQ(w->switched, (std::vector<bool>{false, true}));
    EXPECT_EQ(w->presses, 0);
    toggle->press();
    EXPECT_EQ(w->presses, 1);
}

TEST(SceneFieldKinds, TheBuiltinWidgetsDeclareTheirEvents) {
    ClassRegistry r = registry();
    // Ask only for classes that registry() adds, since the result of find is used without a check.
    auto events = [&](std::string_view cls) {
        std::vector<std::string> names;
        for (const auto& e : r.find(cls)->events) names.push_back(e.name);
        return names;
    };
    EXPECT_EQ(events("Button"), std::vector<std::string>{"onClick"});
    EXPECT_EQ(events("Slider"), std::vector<std::string>{"onValueChanged"});
    EXPECT_EQ(events("InputField"), std::vector<std::string>{"onEndEdit"});
    EXPECT_EQ(events("Camera"), std::vector<std::string>{});
    // This is the kind of value the event itself hands over: a slider passes a float and an input
    // field a string.
    EXPECT_EQ(r.find("Slider")->events[0].passes, ArgKind::Float);
    EXPECT_EQ(r.find("InputField")->events[0].passes, ArgKind::String);
}

}  // namespace
}  // namespace vanride
