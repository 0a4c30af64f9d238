// A class's own content checks, declared in its describe: run on every load
// of a scene file, by --check-content and by the game's scene loads.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "engine/content/ClassRegistry.h"
#include "engine/content/Content.h"
#include "engine/content/SceneLoader.h"
#include "engine/scene/BuiltinComponents.h"
#include "engine/scene/Scene.h"
#include "platform/Behaviour.h"
#include "platform/Button.h"
#include "support/ContentDir.h"
#include "support/TestWorld.h"

namespace vanride {
namespace {

// A shop of the test's own: a price per van, a reward, a drop-off volume
// that must lie under its marker, and a buy button it wires in code.
class Shop : public Behaviour {
public:
    std::vector<SceneObject*> vans;
    // Tied to vans by length only: at least one price per van, with extra prices allowed.
    std::vector<std::int32_t> prices;
    std::int32_t reward = 0;
    SceneObject* volume = nullptr;
    SceneObject* marker = nullptr;
    Button* buyButton = nullptr;

    static void describe(Describe<Shop>& d) {
        VANRIDE_FIELD(d, vans);
        VANRIDE_FIELD(d, prices);
        VANRIDE_FIELD(d, reward);
        VANRIDE_FIELD(d, volume);
        VANRIDE_FIELD(d, marker);
        VANRIDE_FIELD(d, buyButton);
        VANRIDE_HANDLER(d, Buy);
        // Runs on a Shop whose fields are already filled in, and the faults come out in the order
        // of the calls, prices before reward.
        d.check([](const Shop& s, ContentReport& r) {
            // One price for two vans gives "has 1 entry, needs at least 2". With no vans an empty
            // list passes, which is why that state has its own check below.
            r.atLeast("prices", s.prices.size(), s.vans.size());
            r.notNegative("prices", s.prices);
            r.notNegative("reward", s.reward);
            // The volume is dereferenced, so it must be tested first; the marker goes in as a
            // pointer because a set volume with a null marker is itself a fault.
            if (s.volume) r.under("volume", *s.volume, s.marker);
            r.notBoundInScene("buyButton", s.buyButton);
        });
        // A class may declare several checks, and both of these run. This one is about the
        // component as a whole, so its message carries no field name.
        d.check([](const Shop& s, ContentReport& r) {
            if (s.vans.empty()) r.fault("", "a shop needs a van");
        });
    }
    void Buy() {}
};

ClassRegistry registry() {
    ClassRegistry r;
    addBuiltinComponents(r);
    r.add<Shop>("Shop");
    return r;
}

// Both arguments are pasted in as raw JSON, so they must be complete objects. The fixed tree
// around them supplies the paths that the cases use, such as Vans/A and Stop/Volume, and Elsewhere
// as a marker that holds no volume.
std::string scene(const std::string& shopFields, const std::string& buyButton = R"({"type": "Button"})") {
    return R"({"objects": [
        {"name": "Vans", "children": [{"name": "A"}, {"name": "B"}]},
        {"name": "Stop", "children": [{"name": "Volume"}]},
        {"name": "Elsewhere"},
        {"name": "UI", "children": [{"name": "Buy", "components": [)" + buyButton + R"(]}]},
        {"name": "Shop", "components": [{"type": "Shop", "fields": )" + shopFields + R"(}]}]})";
}

// A price of 0 is accepted, since the check refuses only values below zero.
const std::string good = R"({"vans": ["Vans/A", "Vans/B"], "prices": [0, 1200], "reward": 500,
                             "volume": "Stop/Volume", "marker": "Stop", "buyButton": "UI/Buy"})";

std::vector<std::string> load(const std::string& text) {
    ClassRegistry r = registry();
    Scene s("T", 0);
    // The text comes from memory; the path serves as the label that opens the faults.
    return SceneLoader(r).loadText(text, "content/T.json", s);
}

TEST(ContentChecks, AGoodSceneSatisfiesItsClassesChecks) { EXPECT_EQ(load(scene(good)), std::vector<std::string>{}); }

struct Case {
    const char* what;
    std::string text;
    std::vector<std::string> faults;
};

TEST(ContentChecks, EachCheckRejectsABrokenSceneNamingFileObjectAndField) {
    // The file label, the object's path and the component type, to which the field cases add their
    // own ending.
    const std::string S = "content/T.json: Shop: Shop.";
    const std::vector<Case> cases = {
        {"a price list shorter than the vans",
         scene(R"({"vans": ["Vans/A", "Vans/B"], "prices": [100], "volume": "Stop/Volume", "marker": "Stop"})"),
         {S + "prices: has 1 entry, needs at least 2"}},
        {"negative prices and reward",
         scene(R"({"vans": ["Vans/A"], "prices": [-5, 10, -1], "reward": -500})"),
         {S + "prices[0]: may not be negative, got -5", S + "prices[2]: may not be negative, got -1",
          S + "reward: may not be negative, got -500"}},
        {"a volume not under its marker",
         scene(R"({"vans": ["Vans/A"], "prices": [1], "volume": "Stop/Volume", "marker": "Elsewhere"})"),
         {S + "volume: \"Stop/Volume\" is not under \"Elsewhere\""}},
        {"a volume without a marker", scene(R"({"vans": ["Vans/A"], "prices": [1], "volume": "Stop/Volume"})"),
         {S + "volume: \"Stop/Volume\" is not under an object (it is null)"}},
        {"a button the code wires, bound in the scene too",
         scene(R"({"vans": ["Vans/A"], "prices": [1], "buyButton": "UI/Buy"})",
               R"({"type": "Button", "onClick": [{"target": "Shop", "component": "Shop", "handler": "Buy"}]})"),
         {S + "buyButton: the game wires \"UI/Buy\" itself; its onClick in the scene file would run twice"}},
        {"a check on the whole component", scene("{}"), {"content/T.json: Shop: Shop: a shop needs a van"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Compares the whole list, so an extra fault or another order fails too.
        EXPECT_EQ(load(c.text), c.faults);
    }
}

TEST(ContentChecks, TheContentCheckAndTheGameBothRunThem) {
    ContentDir dir;
    dir.write("build.json", R"({"scenes": [{"index": 0, "name": "Shop", "file": "Shop.json"}]})");
    // The shop lives in an include file; its fault names that file.
    dir.write("Shop.json", R"({"objects": [{"name": "Vans", "children": [{"name": "A"}]}, {"include": "shop/Shop.json"}]})");
    // Vans/A is defined in the including file, so the reference resolves only across the joined
    // scene.
    dir.write("shop/Shop.json", R"({"objects": [{"name": "Shop", "components": [
        {"type": "Shop", "fields": {"vans": ["Vans/A"], "prices": [-3]}}]}]})");
    const std::string fault = dir.label("shop/Shop.json") + ": Shop: Shop.prices[0]: may not be negative, got -3";
    std::ostringstream out;
    EXPECT_EQ(checkContent(dir.path(), registry(), out), 1);
    EXPECT_EQ(out.str(), fault + "\ncontent has 1 fault\n");

    ClassRegistry classes = registry();
    test::TestWorld world;
    // Registering the scenes succeeds in spite of the bad price; the check runs when the scene is
    // loaded, which then returns false and logs the same fault text that checkContent printed.
    ASSERT_TRUE(addContentScenes(dir.path(), classes, world.engine().scenes()));
    EXPECT_FALSE(world.engine().scenes().loadNow(0));
    EXPECT_TRUE(world.log().contains(fault));
}

}  // namespace
}  // namespace vanride
