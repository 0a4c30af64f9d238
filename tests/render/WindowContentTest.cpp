// What the window takes from the content: key bindings, the driving panel
// and the loading bar are fields of scene files, checked like any other.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/content/ClassRegistry.h"
#include "engine/content/SceneLoader.h"
#include "engine/scene/BuiltinComponents.h"
#include "engine/scene/Scene.h"
#include "platform/DrivingPanel.h"
#include "platform/KeyBindings.h"
#include "platform/LoadingBar.h"
#include "support/ShippedContent.h"

namespace vanride {
namespace {

// Loads a scene made of one object, UI, holding the given components, and returns the loader's
// faults; an empty list means a clean load. The text is spliced in between the brackets of the
// components array, so several components must come joined by commas. UI has three children for
// references to point at: PauseBtn with a Button, Bar with an Image and Words with a TextLabel.
std::vector<std::string> load(const std::string& uiComponents) {
    // Declared before the scene, so it is destroyed after it.
    ClassRegistry r;
    addBuiltinComponents(r);
    Scene s("T", 0);
    const std::string text = R"({"objects": [{"name": "UI", "components": [)" + uiComponents + R"(],
        "children": [
          {"name": "PauseBtn", "components": [{"type": "Button"}]},
          {"name": "Bar", "components": [{"type": "Image"}]},
          {"name": "Words", "components": [{"type": "TextLabel"}]}]}]})";
    // The path given here is the name that the faults expected below start with.
    return SceneLoader(r).loadText(text, "content/T.json", s);
}

// Wraps a JSON array of bindings as one KeyBindings component, ready for load() alone or joined to
// others by a comma.
std::string bindings(const std::string& list) {
    return R"({"type": "KeyBindings", "fields": {"bindings": )" + list + "}}";
}

TEST(WindowContent, GoodBindingsAndABarLoadClean) {
    // Two keys may press the same button, and a DrivingPanel with no fields or a LoadingBar
    // without seconds is no fault.
    EXPECT_EQ(load(bindings(R"([{"key": "Esc", "buttons": ["UI/PauseBtn"]}, {"key": "P", "buttons": ["UI/PauseBtn"]}])") +
                   R"(, {"type": "DrivingPanel"}, {"type": "LoadingBar", "fields": {"fill": "UI/Bar", "label": "UI/Words"}})"),
              std::vector<std::string>{});
}

TEST(WindowContent, ABindingOfNoButtonOrNoKeyFailsNamingFileObjectAndField) {
    struct Case {
        const char* what;
        std::string components;
        std::string fault;  // the start of the one fault it must give
    };
    // Indexes in the expected texts count from zero: cabin[1] is the second entry, UI/NoSuchBtn.
    const std::vector<Case> cases = {
        {"a button that is not there", bindings(R"([{"key": "Esc", "buttons": ["UI/NoSuchBtn"]}])"),
         "content/T.json: UI: KeyBindings.bindings[0].buttons[0]"},
        {"an object without a button", bindings(R"([{"key": "Esc", "buttons": ["UI/Bar"]}])"),
         "content/T.json: UI: KeyBindings.bindings[0].buttons[0]"},
        {"a key the window does not know", bindings(R"([{"key": "F13", "buttons": ["UI/PauseBtn"]}])"),
         "content/T.json: UI: KeyBindings.bindings[0].key: \"F13\" is not a key"},
        {"a key with nothing to press", bindings(R"([{"key": "Q", "buttons": []}])"),
         "content/T.json: UI: KeyBindings.bindings[0].buttons: a key needs a button to press"},
        {"a loading bar without its fill", R"({"type": "LoadingBar", "fields": {"seconds": 3}})",
         "content/T.json: UI: LoadingBar.fill: a loading bar needs the image it fills"},
        {"a loading bar that never fills", R"({"type": "LoadingBar", "fields": {"fill": "UI/Bar", "seconds": 0}})",
         "content/T.json: UI: LoadingBar.seconds: 0 is not a time"},
        {"a cab's button that is not there", R"({"type": "DrivingPanel", "fields": {"cabin": ["UI/Bar", "UI/NoSuchBtn"]}})",
         "content/T.json: UI: DrivingPanel.cabin[1]"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto faults = load(c.components);
        // Stops here on an empty list, since the message further down reads faults[0].
        ASSERT_FALSE(faults.empty());
        bool found = false;
        // rfind from position 0 can match only at the very start, so this is a prefix test. One
        // fault with the right start is enough; others may stand beside it in the list.
        for (const auto& f : faults) found = found || f.rfind(c.fault, 0) == 0;
        EXPECT_TRUE(found) << faults[0];
    }
}

// The shipped level carries what the window reads: its keys press its own
// buttons, its driving controls are marked, its loading panel has a bar.
TEST(WindowContent, TheShippedLevelBindsItsKeysAndMarksItsControls) {
    ClassRegistry classes;  // declared first: the scenes built from it go before it
    test::TestWorld world;
    ASSERT_TRUE(test::addShippedContent(classes, world));
    auto index = world.engine().scenes().indexOf("GamePlay");
    // The index is tested before it is dereferenced, so a level missing from the content fails the
    // assertion instead of reading an empty optional.
    ASSERT_TRUE(index && world.engine().scenes().loadNow(*index));
    Scene& scene = world.scene();
    // find() is checked for null before get(), so a missing UI object ends in the assertion below
    // and not in a crash.
    const KeyBindings* keys = scene.find("UI") ? scene.find("UI")->get<KeyBindings>() : nullptr;
    ASSERT_NE(keys, nullptr);
    std::vector<std::string> bound;
    for (const auto& b : keys->bindings) {
        bound.push_back(b.key);
        for (const Button* button : b.buttons) {
            // A null entry must end the test here, because the next line goes through the pointer.
            ASSERT_NE(button, nullptr) << b.key;
            EXPECT_EQ(button->object().path().rfind("UI/", 0), 0u) << b.key;
        }
    }
    // Compares order as well as content, so moving a binding in the scene file fails here too.
    EXPECT_EQ(bound, (std::vector<std::string>{"I", "O", "H", "Esc"}));
    ASSERT_NE(scene.find("UI/Controls"), nullptr);
    EXPECT_NE(scene.find("UI/Controls")->get<DrivingPanel>(), nullptr);
    const LoadingBar* bar = scene.find("UI/LoadingPanel") ? scene.find("UI/LoadingPanel")->get<LoadingBar>() : nullptr;
    ASSERT_NE(bar, nullptr);
    EXPECT_NE(bar->fill, nullptr);
}

}  // namespace
}  // namespace vanride
