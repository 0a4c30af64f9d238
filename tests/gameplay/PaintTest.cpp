/*
 * Checks how ApplyPlayerMaterial finds the active van and swaps the material lists of its
 * renderers. SetUp builds the rigs and fills the component's fields, and the first frame makes it
 * pick the active rig and paint variant one. The tests then press the buttons for variants two and
 * three, whose paint appears only once an advert's reward has run, so a frame has to pass before
 * the result is checked. Other cases take away the connection, the ad service or the weather
 * controller, or break the material lists. The last test needs no scene and reads the class's
 * declared fields and buttons.
 */
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "gameplay/ApplyPlayerMaterial.h"
#include "platform/Device.h"
#include "platform/MeshRenderer.h"
#include "support/ScriptedAdService.h"
#include "support/TestWorld.h"
#include "weather/WeatherController.h"

namespace vanride::test {
namespace {

using Mode = ScriptedAdService::RewardMode;
constexpr double kFrame = 1.0 / 60.0;

// Four van rigs of two two-slot renderers each; rig 3 (index 2) is the
// active one. Variant v of rig r paints slot s of mesh m with the material
// "R<r>V<v>M<m>S<s>". A weather controller owns the no-internet panel.
class PaintTest : public ::testing::Test {
protected:
    TestWorld w;
    ApplyPlayerMaterial* paint = nullptr;
    WeatherController* weather = nullptr;
    SceneObject* panel = nullptr;
    std::array<SceneObject*, 4> rigs{};
    // The test's own lists of the same renderers the component paints, indexed by rig and then by
    // mesh.
    std::array<std::vector<MeshRenderer*>, 4> meshes;
    const Material* factory = nullptr;

    // Rigs, meshes and slots count from 0 but variants from 1, so the first paint of Player3's
    // first slot is "R2V1M0S0".
    const Material* mat(int rig, int variant, int mesh, int slot) {
        std::string name = "R" + std::to_string(rig) + "V" + std::to_string(variant) + "M" + std::to_string(mesh) +
                           "S" + std::to_string(slot);
        // An existing material is reused, so asking twice gives the same pointer and the tests can
        // compare lists by address.
        if (const Material* m = w.scene().material(name)) return m;
        return &w.scene().addMaterial({name, {}, "", {}});
    }
    // One set for each of the two meshes, in mesh order, because the component matches sets to
    // renderers by index.
    std::vector<MeshMaterialSet> sets(int rig, int variant) {
        std::vector<MeshMaterialSet> out;
        for (int m = 0; m < 2; ++m) out.push_back({{mat(rig, variant, m, 0), mat(rig, variant, m, 1)}});
        return out;
    }
    // The list a renderer should hold after painting, in slot order.
    std::vector<const Material*> painted(int rig, int variant, int mesh) {
        return {mat(rig, variant, mesh, 0), mat(rig, variant, mesh, 1)};
    }
    // Valid only after SetUp has made the factory material.
    std::vector<const Material*> unpainted() { return {factory, factory}; }

    void SetUp() override {
        // Fixes the connection as present, so the results do not depend on the machine that runs
        // the tests.
        Device::instance().setInternetOverride(true);
        factory = &w.scene().addMaterial({"Factory", {}, "", {}});
        SceneObject& weatherObject = w.object("Weather");
        weather = &weatherObject.add<WeatherController>();
        panel = &w.object("NoInternet", nullptr, false);
        weather->NoInternet_Pannel = panel;

        paint = &w.object("Paint").add<ApplyPlayerMaterial>();
        using A = ApplyPlayerMaterial;
        // Member pointers let the loop below fill the numbered fields by rig index.
        const std::array<std::vector<MeshRenderer*> A::*, 4> meshFields{&A::player1Meshes, &A::player2Meshes,
                                                                        &A::player3Meshes, &A::player4Meshes};
        // Read as setFields[rig][variant - 1], so entry [2][0] is player3MaterialType1.
        const std::array<std::array<std::vector<MeshMaterialSet> A::*, 3>, 4> setFields{{
            {&A::player1MaterialType1, &A::player1MaterialType2, &A::player1MaterialType3},
            {&A::player2MaterialType1, &A::player2MaterialType2, &A::player2MaterialType3},
            {&A::player3MaterialType1, &A::player3MaterialType2, &A::player3MaterialType3},
            {&A::player4MaterialType1, &A::player4MaterialType2, &A::player4MaterialType3},
        }};
        for (int r = 0; r < 4; ++r) {
            // Only the holder is switched off while the rig keeps its own flag. A component that
            // looked at the rig's own flag alone would take the first rig as active.
            SceneObject& holder = w.object("Rigs" + std::to_string(r), nullptr, r == 2);
            rigs[r] = &w.object("Player" + std::to_string(r + 1), &holder);
            for (int m = 0; m < 2; ++m) {
                auto& renderer = w.object("Body" + std::to_string(m), rigs[r]).add<MeshRenderer>();
                // Both slots start with the factory material, so a renderer nobody painted can be
                // told from a painted one.
                renderer.materials = unpainted();
                meshes[r].push_back(&renderer);
            }
            paint->*meshFields[r] = meshes[r];
            for (int v = 0; v < 3; ++v) paint->*setFields[r][v] = sets(r, v + 1);
        }
        paint->Players = {rigs.begin(), rigs.end()};
    }
};

TEST_F(PaintTest, TheActiveRigGetsVariantOneBeforeTheFirstFrame) {
    w.frame();
    EXPECT_EQ(paint->activePlayerIndex, 2);
    EXPECT_EQ(meshes[2][0]->materials, painted(2, 1, 0));
    EXPECT_EQ(meshes[2][1]->materials, painted(2, 1, 1));
    for (int r : {0, 1, 3}) EXPECT_EQ(meshes[r][0]->materials, unpainted()) << r;
    // Variant one is free; only the other two go through an advert.
    EXPECT_TRUE(w.ads().calls().empty());
}

TEST_F(PaintTest, NoActiveRigWarnsAndPaintsNothing) {
    // Hides the parent of the one active rig before the component has looked for it.
    rigs[2]->parent()->setActive(false);
    w.frame();
    EXPECT_EQ(w.log().matching("No active player found in Players. Make sure one player object is active.").size(), 1u);
    for (int r = 0; r < 4; ++r) EXPECT_EQ(meshes[r][0]->materials, unpainted());
    // The advert-gated variants then paint nothing and say nothing.
    w.log().clear();
    // The search has found no rig, so there is nothing to paint, and the warning already given is
    // not repeated.
    paint->ApplyMaterialByType(1);
    EXPECT_TRUE(w.log().lines().empty());
    EXPECT_EQ(meshes[2][0]->materials, unpainted());
}

TEST_F(PaintTest, VariantTwoTwiceShowsTwoAdvertsAndPaintsTwice) {
    w.frame();
    w.ads().clear();
    paint->CheckActivePlayerAndApplyMaterials_Type2();
    EXPECT_EQ(w.ads().count(AdOp::ShowRewarded), 1u);
    EXPECT_EQ(meshes[2][0]->materials, painted(2, 1, 0));  // not before the reward
    // The reward is handed over during this frame, so the paint is new only after it.
    w.frame();
    EXPECT_EQ(meshes[2][0]->materials, painted(2, 2, 0));
    EXPECT_EQ(meshes[2][1]->materials, painted(2, 2, 1));

    // Puts the factory paint back by hand, since a second coat of the same variant could not
    // otherwise be seen.
    meshes[2][0]->materials = unpainted();
    paint->CheckActivePlayerAndApplyMaterials_Type2();
    // An earlier reward does not unlock the variant; each press asks for its own advert.
    EXPECT_EQ(w.ads().count(AdOp::ShowRewarded), 2u);
    w.frame();
    EXPECT_EQ(meshes[2][0]->materials, painted(2, 2, 0));
}

TEST_F(PaintTest, VariantThreeIsPaintedOnTheRigActiveWhenTheRewardArrives) {
    w.frame();
    // Keeps the advert open, so the van can change between the press and the reward.
    w.ads().setRewardMode(Mode::Manual);
    paint->CheckActivePlayerAndApplyMaterials_Type3();
    // The player's van changes while the advert runs.
    rigs[2]->parent()->setActive(false);
    rigs[0]->parent()->setActive(true);
    ASSERT_TRUE(w.ads().finishRewarded(true));
    w.frame();
    // The active rig is looked up again when the reward arrives, so the index moves from 2 to 0
    // and the van that was active at the press keeps variant one.
    EXPECT_EQ(paint->activePlayerIndex, 0);
    EXPECT_EQ(meshes[0][0]->materials, painted(0, 3, 0));
    EXPECT_EQ(meshes[2][0]->materials, painted(2, 1, 0));
}

TEST_F(PaintTest, AClosedAdvertOrNoAdServicePaintsNothing) {
    w.frame();
    w.ads().setRewardMode(Mode::Close);
    paint->CheckActivePlayerAndApplyMaterials_Type2();
    w.frame();
    EXPECT_EQ(meshes[2][0]->materials, painted(2, 1, 0));
    w.withoutAds();
    paint->CheckActivePlayerAndApplyMaterials_Type3();
    w.runFor(1);
    EXPECT_EQ(meshes[2][0]->materials, painted(2, 1, 0));
    // The device is online, so a missing ad service must not be taken for a missing connection.
    EXPECT_FALSE(panel->activeSelf());
}

TEST_F(PaintTest, ASetListOneShorterThanTheMeshesLogsBothCountsAndPaintsNothing) {
    // Shortens the list of the active rig, index 2, to one set for its two renderers.
    paint->player3MaterialType1.pop_back();
    w.frame();
    auto lines = w.log().matching("Mismatch: Meshes (2) and Material Sets (1) must match.");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].level, LogLevel::Error);
    // The counts are compared before any painting, so even the first renderer, which still has a
    // set, is left alone.
    EXPECT_EQ(meshes[2][0]->materials, unpainted());
    EXPECT_EQ(meshes[2][1]->materials, unpainted());
}

TEST_F(PaintTest, AnEmptyMaterialListSkipsOnlyItsRenderer) {
    // The number of sets still matches the number of meshes, so the count check passes and the
    // fault is met at mesh 0.
    paint->player3MaterialType1[0].materialsForMesh.clear();
    w.frame();
    auto lines = w.log().matching("Material array for mesh index 0 is empty or null.");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].level, LogLevel::Warning);
    EXPECT_EQ(meshes[2][0]->materials, unpainted());
    // The loop goes on after the empty list, so mesh 1 gets its paint.
    EXPECT_EQ(meshes[2][1]->materials, painted(2, 1, 1));
}

TEST_F(PaintTest, OfflineShowsTheWeatherControllersPanelForThreeSeconds) {
    w.frame();  // the controller publishes itself
    // Changed after the first frame, so variant one is already on the van when the connection
    // goes.
    Device::instance().setInternetOverride(false);
    w.ads().clear();
    const double t = w.time();
    paint->CheckActivePlayerAndApplyMaterials_Type2();
    EXPECT_EQ(w.log().matching("No internet connection, showing NoInternet panel.").size(), 1u);
    EXPECT_EQ(w.log().matching("No internet connection, showing NoInternet panel.")[0].level, LogLevel::Warning);
    EXPECT_TRUE(panel->activeSelf());
    // The connection is checked before an advert is asked for.
    EXPECT_TRUE(w.ads().calls().empty());
    // One and a half frames are 0.025 seconds, so the panel is checked at 2.975 and 3.025. That
    // leaves room for a wait that ends one frame late.
    w.runUntil(t + 3 - 1.5 * kFrame);
    EXPECT_TRUE(panel->activeSelf());
    w.runUntil(t + 3 + 1.5 * kFrame);
    EXPECT_FALSE(panel->activeSelf());
    // The press is dropped, not kept for later: the van still wears variant one when the panel
    // closes.
    EXPECT_EQ(meshes[2][0]->materials, painted(2, 1, 0));
}

TEST_F(PaintTest, OfflineWithoutAWeatherControllerWarnsOnceNamingIt) {
    // Switched off before the first frame, so the controller never publishes itself and the
    // instance stays null.
    weather->object().setActive(false);
    w.frame();
    ASSERT_EQ(WeatherController::instance, nullptr);
    Device::instance().setInternetOverride(false);
    paint->CheckActivePlayerAndApplyMaterials_Type2();
    paint->CheckActivePlayerAndApplyMaterials_Type3();
    w.runFor(4);
    // Two presses give one warning, so the component remembers that it has already reported the
    // missing controller.
    EXPECT_EQ(w.log().containing("WeatherController.instance").size(), 1u);
    // With no panel to hide again, no timed sequence may be left waiting.
    EXPECT_EQ(paint->runningSequenceCount(), 0u);
}

TEST_F(PaintTest, BadIndicesAreLoggedAndSkipped) {
    w.frame();
    // Plain functions, not member function pointers in a braced list: g++ 12's
    // UBSan misreads the call through those as a misaligned access.
    struct Case {
        void (*apply)(ApplyPlayerMaterial&);
        const char* message;
    };
    const Case cases[] = {
        {[](ApplyPlayerMaterial& p) { p.ApplyMaterialType1(); }, "Invalid activePlayerIndex for ApplyMaterialType1."},
        {[](ApplyPlayerMaterial& p) { p.ApplyMaterialType2(); }, "Invalid activePlayerIndex for ApplyMaterialType2."},
        {[](ApplyPlayerMaterial& p) { p.ApplyMaterialType3(); }, "Invalid activePlayerIndex for ApplyMaterialType3."},
    };
    for (const Case& c : cases) {
        // The valid rigs are 0 to 3, so these are the nearest wrong values on either side.
        for (int index : {-1, 4}) {
            w.log().clear();
            // The setter takes the bad index as it is; the check comes when the paint is applied.
            paint->SetActivePlayer(index);
            c.apply(*paint);
            EXPECT_EQ(w.log().matching(c.message).size(), 1u) << c.message << " " << index;
        }
    }
    w.log().clear();
    // Both 0 and 3 are refused with an error before any paint or advert.
    paint->ApplyMaterialByType(0);
    paint->ApplyMaterialByType(3);
    auto lines = w.log().matching("Invalid material type index in ApplyMaterialByType.");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].level, LogLevel::Error);
    // After all the bad calls the van still wears the paint from the first frame.
    EXPECT_EQ(meshes[2][0]->materials, painted(2, 1, 0));
}

}  // namespace
}  // namespace vanride::test

namespace vanride::test {
namespace {

TEST(PaintClassTest, DeclaresItsFieldsInOrderAndItsButtons) {
    std::vector<FieldSpec> fields;
    std::vector<HandlerSpec> handlers;
    // Collects the declarations into the two lists without creating an object of the class.
    Describe<ApplyPlayerMaterial> d(fields, &handlers);
    ApplyPlayerMaterial::describe(d);
    std::vector<std::string> names;
    for (const auto& f : fields) names.push_back(f.name);
    std::vector<std::string> expected = {"Players"};
    // Four blocks of one mesh list and three variants, after Players, make 17 names in a fixed
    // order.
    for (int r = 1; r <= 4; ++r) {
        std::string p = "player" + std::to_string(r);
        expected.push_back(p + "Meshes");
        for (int v = 1; v <= 3; ++v) expected.push_back(p + "MaterialType" + std::to_string(v));
    }
    EXPECT_EQ(names, expected);
    // Entry 0 is Players and 1 is player1Meshes, so 2 is the first material list. Its kind is
    // asserted first, because the checks below read its record.
    ASSERT_EQ(fields[2].kind, FieldKind::Record);
    EXPECT_EQ(fields[2].recordName, "MeshMaterialSet");
    ASSERT_EQ(fields[2].recordFields.size(), 1u);
    EXPECT_EQ(fields[2].recordFields[0].name, "materialsForMesh");
    std::vector<std::string> buttons;
    for (const auto& h : handlers) buttons.push_back(h.name);
    // Only these four can be bound to a button; ApplyMaterialByType and the three plain apply
    // methods are for calls from code.
    EXPECT_EQ(buttons, (std::vector<std::string>{"CheckActivePlayerAndApplyMaterials_Type1",
                                                 "CheckActivePlayerAndApplyMaterials_Type2",
                                                 "CheckActivePlayerAndApplyMaterials_Type3", "SetActivePlayer"}));
}

}  // namespace
}  // namespace vanride::test
