// The content checks of the menu's classes: small scenes with one fault
// each, refused with the file, the object and the field named.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/GameClasses.h"
#include "engine/content/ClassRegistry.h"
#include "engine/content/SceneLoader.h"
#include "engine/scene/Scene.h"

namespace vanride {
namespace {

// Wraps the objects in a scene text and loads it from memory, so the path given here only serves
// to name the file in the messages. Registry and scene are new on each call, so no case can affect
// another. An empty result means the scene was accepted.
std::vector<std::string> load(const std::string& objects) {
    ClassRegistry classes;
    addGameClasses(classes);
    Scene scene("T", 1);
    return SceneLoader(classes).loadText(R"({"objects": [)" + objects + "]}", "content/T.json", scene);
}

// Four items with their buttons, and a button wired by the scene.
const std::string kItems = R"(
    {"name": "Items", "children": [{"name": "A"}, {"name": "B"}, {"name": "C"}, {"name": "D"}]},
    {"name": "Buttons", "children": [
        {"name": "B0", "components": [{"type": "Button"}]},
        {"name": "B1", "components": [{"type": "Button", "onClick": [{"target": "Buttons/B1", "handler": "SetActive", "arg": false}]}]}]},
    {"name": "P0"}, {"name": "P1"})";

struct Case {
    // Shown by the trace when a case fails, as the scene text alone would be hard to tell apart.
    const char* what;
    std::string objects;
    // The complete messages in the order the loader gives them.
    std::vector<std::string> faults;
};

// The first case has no fault and shows that the shared items are accepted, so the messages in
// later cases come from the component each one adds. The second has several faults in one
// component and expects all of them, so the checks go on after the first: three prices for four
// vans, -100 at index 1, one panel where two are needed, and a bound button. B1 is the one
// refused, as it has an onClick in the scene; B0 has none and passes beside it.
TEST(MenuContentChecks, EachBrokenSceneIsRefusedNamingFileObjectAndField) {
    // Each list is measured against the one it goes with: prices against vans or drivers, locks
    // against reward buttons. Two reward buttons with one lock give "has 1 entry, needs at least
    // 2". The last case has faults in two objects and expects them in the order of the objects in
    // the scene.
    const std::vector<Case> cases = {
        {"a good van showroom",
         kItems + R"(, {"name": "S", "components": [{"type": "VehicleSelection", "fields": {
             "Characters": ["Items/A", "Items/B", "Items/C", "Items/D"], "CharacterPrice": [0, 1, 2, 3],
             "Panel": ["P0", "P1"], "characterButtons": ["Buttons/B0"]}}]})",
         {}},
        {"a van price list shorter than the vans, a negative price, one result panel, a bound item button",
         kItems + R"(, {"name": "S", "components": [{"type": "VehicleSelection", "fields": {
             "Characters": ["Items/A", "Items/B", "Items/C", "Items/D"], "CharacterPrice": [0, -100, 200],
             "Panel": ["P0"], "characterButtons": ["Buttons/B0", "Buttons/B1"]}}]})",
         {"content/T.json: S: VehicleSelection.CharacterPrice: has 3 entries, needs at least 4",
          "content/T.json: S: VehicleSelection.CharacterPrice[1]: may not be negative, got -100",
          "content/T.json: S: VehicleSelection.Panel: has 1 entry, needs at least 2",
          "content/T.json: S: VehicleSelection.characterButtons[1]: the game wires \"Buttons/B1\" itself; its onClick in "
          "the scene file would run twice"}},
        {"a driver price list shorter than the drivers",
         kItems + R"(, {"name": "S", "components": [{"type": "DriverSelection", "fields": {
             "Drivers": ["Items/A", "Items/B"], "DriverPrice": [0], "Panel": ["P0", "P1"],
             "driverButtons": ["Buttons/B1"]}}]})",
         {"content/T.json: S: DriverSelection.DriverPrice: has 1 entry, needs at least 2",
          "content/T.json: S: DriverSelection.driverButtons[0]: the game wires \"Buttons/B1\" itself; its onClick in the "
          "scene file would run twice"}},
        {"reward lists of different lengths and a negative reward",
         kItems + R"(, {"name": "D", "components": [{"type": "DailyRewardScript", "fields": {
             "rewardButtons": ["Buttons/B0", "Buttons/B1"], "lockImages": ["Items/A"],
             "claimedImages": ["Items/A", "Items/B"], "coinRewards": [100, -5]}}]})",
         {"content/T.json: D: DailyRewardScript.lockImages: has 1 entry, needs at least 2",
          "content/T.json: D: DailyRewardScript.coinRewards[1]: may not be negative, got -5"}},
        {"the level-advert button bound in the scene",
         kItems + R"(, {"name": "M", "components": [{"type": "MainMenu", "fields": {"AD_btnLevel": "Buttons/B1"}}]})",
         {"content/T.json: M: MainMenu.AD_btnLevel: the game wires \"Buttons/B1\" itself; its onClick in the scene file "
          "would run twice"}},
        {"a weather button and a profile country bound in the scene",
         kItems + R"(, {"name": "W", "components": [{"type": "WeatherSelectorMainMenu", "fields": {
             "rainButton": "Buttons/B1", "nextButton": "Buttons/B0"}}]},
             {"name": "Pr", "components": [{"type": "ProfileSelection", "fields": {
             "countryButtons": ["Buttons/B0", "Buttons/B1"]}}]})",
         {"content/T.json: W: WeatherSelectorMainMenu.rainButton: the game wires \"Buttons/B1\" itself; its onClick in "
          "the scene file would run twice",
          "content/T.json: Pr: ProfileSelection.countryButtons[1]: the game wires \"Buttons/B1\" itself; its onClick in "
          "the scene file would run twice"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Compares whole lists, so a fault too many, one too few or a changed order fails just as
        // a wrong text does.
        EXPECT_EQ(load(c.objects), c.faults);
    }
}

}  // namespace
}  // namespace vanride
