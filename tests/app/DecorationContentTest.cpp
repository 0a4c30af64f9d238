// The shipped "GamePlay" scene's advert pacing and decoration, loaded the
// way the game loads it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ads/InterstitialAdManager.h"
#include "engine/scene/Markers.h"
#include "menu/MainMenu.h"
#include "platform/Camera.h"
#include "platform/MeshRenderer.h"
#include "platform/TextLabel.h"
#include "support/ShippedContent.h"
#include "world/autoType.h"

namespace vanride {
namespace {


// Runs the scene's own components against the test world's clock and compares what they do at set
// moments. SetUp loads the scene and runs one frame before it takes t0, so the tests give due
// times as t0 plus seconds. They reach objects by path through find, which records a failure for a
// wrong path and hands back a placeholder, so a test goes on to its next check. The marker test
// needs no clock: it draws the scene's markers into a canvas that only records them.
class DecorationContentTest : public test::ShippedContentTest {
protected:
    double t0 = 0;

    void SetUp() override {
        ShippedContentFixture::SetUp();
        // A failed ASSERT in the base SetUp leaves only that function, so this one has to stop by
        // itself before it loads a scene.
        if (HasFatalFailure()) return;
        ASSERT_TRUE(w.engine().scenes().loadNow(kGameplayIndex));
        ASSERT_EQ(w.scene().name(), "GamePlay");
        w.frame();
        t0 = w.time();
    }

    SceneObject& find(const std::string& path) {
        SceneObject* o = w.scene().find(path);
        if (!o) ADD_FAILURE() << "no object " << path;
        return o ? *o : w.object("missing");
    }
};

TEST_F(DecorationContentTest, AdPacingWatchesThePanelsAndCountsDownBeforeTheAdvert) {
    auto* pacing = find("AdPacing").get<InterstitialAdManager>();
    ASSERT_NE(pacing, nullptr);
    EXPECT_EQ(pacing->timerImage, &find("UI/AdTimer"));
    ASSERT_NE(pacing->countdownText, nullptr);
    EXPECT_EQ(&pacing->countdownText->object(), &find("UI/AdTimer/AdTimerText"));
    std::vector<std::string> watched;
    // An entry bound to nothing becomes the word "null", so it shows up in the comparison instead
    // of being dereferenced.
    for (auto* o : pacing->monitoredObjects) watched.push_back(o ? o->name() : "null");
    EXPECT_EQ(watched, (std::vector<std::string>{"BlackPanel20s", "AD_Pannel", "PasuedPanel",
                                                 "CompletePanel", "LoadingPanel"}));

    // The van waits at its start after the intro: nothing postpones.
    w.runUntil(t0 + 84.9);
    EXPECT_FALSE(find("UI/AdTimer").activeSelf());
    // Counted just before the advert is due, so adverts shown earlier do not matter: the timer
    // comes up at 85 s, counts 5 and the advert follows at 90.
    const auto before = w.ads().count(AdOp::ShowInterstitial);
    w.runUntil(t0 + 85.1);
    EXPECT_TRUE(find("UI/AdTimer").activeSelf());
    EXPECT_EQ(pacing->countdownText->text, "Ad loads in: 5");
    w.runUntil(t0 + 90.1);
    EXPECT_EQ(w.ads().count(AdOp::ShowInterstitial), before + 1);
    EXPECT_FALSE(find("UI/AdTimer").activeSelf());
}

TEST_F(DecorationContentTest, PausingInTheLastSecondsPostponesTheAdvert) {
    auto* pacing = find("AdPacing").get<InterstitialAdManager>();
    ASSERT_NE(pacing, nullptr);
    w.runUntil(t0 + 87);
    ASSERT_TRUE(find("UI/AdTimer").activeSelf());
    // At 87 s the countdown that began at 85 is still up. This panel is one of the watched
    // objects, and a single frame must be enough for the pacing to notice it.
    find("UI/PasuedPanel").setActive(true);
    w.frame();
    EXPECT_FALSE(find("UI/AdTimer").activeSelf());
    EXPECT_GT(pacing->countdownTime, 19);
}

TEST_F(DecorationContentTest, DecorationMovesAndTheInstructionTypesItself) {
    SceneObject& blades = find("Decor/Windmill/Blades");
    const Quat bladesBefore = blades.rotation();
    auto* river = find("Decor/River").get<MeshRenderer>();
    auto* board = find("Decor/AdBoard").get<MeshRenderer>();
    ASSERT_NE(river, nullptr);
    ASSERT_NE(board, nullptr);
    const Material* sharedWater = w.scene().material("DecorWater");
    auto* instruction = find("UI/Controls/Instruction_Bg").get<TextLabel>();
    ASSERT_NE(instruction, nullptr);
    auto* typer = find("UI/Controls/Instruction_Bg").get<autoType>();
    ASSERT_NE(typer, nullptr);
    const std::string whole = typer->word;
    ASSERT_GT(whole.size(), 10u);
    EXPECT_LT(instruction->text.size(), whole.size());
    EXPECT_EQ(whole.rfind(instruction->text, 0), 0u);  // a beginning of the text

    w.runUntil(t0 + 4.2);
    EXPECT_FALSE(blades.rotation() == bladesBefore);
    // The river must scroll a material of its own; moving the shared one would shift every object
    // that uses it, hence the check that its offset is still zero.
    ASSERT_TRUE(river->hasOwnMaterial());
    EXPECT_GT(river->materials[0]->mainTextureOffset.y, 0.3f);
    EXPECT_EQ(sharedWater->mainTextureOffset, (Vec2{0, 0}));
    // Asserted before the lookup below, because operator[] would create a missing entry.
    ASSERT_TRUE(board->propertyBlocks.count(1));
    EXPECT_GT(board->propertyBlocks[1].vectors["_MainTex_ST"].z, 0.15f);
    EXPECT_FALSE(board->propertyBlocks.count(0));
    EXPECT_EQ(instruction->text, whole);

    Camera* camera = Camera::mainCamera();
    ASSERT_NE(camera, nullptr);
    const Quat face = find("Decor/StopSign/Face").rotation();
    const Quat cam = camera->object().rotation();
    // The dot product of two unit quaternions is 1 or -1 when they are the same rotation, so the
    // sign is dropped.
    EXPECT_NEAR(std::abs(face.w * cam.w + face.x * cam.x + face.y * cam.y + face.z * cam.z), 1.0f, 1e-4f);
}

// Counts spheres and keeps icon names in drawing order; positions, sizes and colours are ignored.
class Markers : public MarkerCanvas {
public:
    int spheres = 0;
    std::vector<std::string> icons;
    void sphere(Vec3, float, Color) override { ++spheres; }
    void icon(Vec3, std::string_view name) override { icons.emplace_back(name); }
};

TEST_F(DecorationContentTest, WaypointMarkersAreThereForTheOverlayOnly) {
    EXPECT_FALSE(MarkerOverlay::shown());
    Markers canvas;
    drawMarkers(w.scene(), canvas);
    EXPECT_EQ(canvas.spheres, 2);
    EXPECT_EQ(canvas.icons, std::vector<std::string>{"walker"});
}

}  // namespace
}  // namespace vanride
