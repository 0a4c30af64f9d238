// What the content check demands of the weather controller and the van
// paint: a splash for every van, and a material set for every paint renderer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/GameClasses.h"
#include "engine/content/ClassRegistry.h"
#include "engine/content/SceneLoader.h"
#include "engine/scene/Scene.h"
#include "support/TestWorld.h"

namespace vanride {
namespace {

// Returns the loader's messages for one scene text; an empty list means the content was accepted.
// Each call makes its own registry, world and scene, so no state passes between cases. The
// declaration order matters: the scene is destroyed first, while the world's services and the
// registry its behaviours came from still exist.
std::vector<std::string> load(const std::string& text) {
    ClassRegistry classes;
    addGameClasses(classes);
    test::TestWorld w;  // the services the behaviours reach while they are made
    Scene s("T", 0);
    return SceneLoader(classes).loadText(text, "content/T.json", s);
}

// The argument is raw JSON, brackets included, pasted in as the value of waterEffects. There are
// two players, so two entries is the smallest list that passes.
std::string weather(const std::string& splashes) {
    return R"({"objects": [{"name": "V1"}, {"name": "V2"}, {"name": "S1"}, {"name": "S2"},
        {"name": "Weather", "components": [{"type": "WeatherController", "fields": {
            "players": ["V1", "V2"], "waterEffects": )" + splashes + R"(}}]}]})";
}

// Variants 1 and 2 have a set for both renderers, so a complaint can come only from the pasted
// variant 3.
std::string paint(const std::string& sets) {
    return R"({"assets": {"materials": [{"name": "Red"}]}, "objects": [
        {"name": "Body1", "components": [{"type": "MeshRenderer"}]},
        {"name": "Body2", "components": [{"type": "MeshRenderer"}]},
        {"name": "Paint", "components": [{"type": "ApplyPlayerMaterial", "fields": {
            "player2Meshes": ["Body1", "Body2"],
            "player2MaterialType1": [{"materialsForMesh": ["Red"]}, {"materialsForMesh": ["Red"]}],
            "player2MaterialType2": [{"materialsForMesh": ["Red"]}, {"materialsForMesh": ["Red"]}],
            "player2MaterialType3": )" + sets + R"(}}]}]})";
}

// The second paint set is an empty list and still passes: the check counts sets against renderers,
// two against two here.
TEST(WeatherChecks, GoodListsPass) {
    EXPECT_EQ(load(weather(R"(["S1", "S2"])")), std::vector<std::string>{});
    EXPECT_EQ(load(paint(R"([{"materialsForMesh": ["Red"]}, {"materialsForMesh": []}])")), std::vector<std::string>{});
}

TEST(WeatherChecks, FewerSplashesThanVansAreRejected) {
    EXPECT_EQ(load(weather(R"(["S1"])")),
              std::vector<std::string>{
                  "content/T.json: Weather: WeatherController.waterEffects: has 1 entry, needs at least 2"});
}

// Comparing the whole list also proves that the two full variants raise no message.
TEST(WeatherChecks, APaintVariantThatDoesNotMatchItsRenderersIsRejected) {
    EXPECT_EQ(load(paint(R"([{"materialsForMesh": ["Red"]}])")),
              std::vector<std::string>{"content/T.json: Paint: ApplyPlayerMaterial.player2MaterialType3: has 1 "
                                       "material sets for the 2 renderers of player2Meshes; they must match"});
}

}  // namespace
}  // namespace vanride
