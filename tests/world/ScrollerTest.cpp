/*
 * Runs texture-scrolling components in a simulated world and checks where the texture offsets end
 * up. One component writes its offset into the renderer's property block for a chosen slot and
 * leaves the shared materials alone; the other gives its renderer a private material copy and
 * moves that. Expected offsets are speed times elapsed game time, including the frame that ran
 * before the clock was read.
 */
#include <gtest/gtest.h>

#include "platform/Math.h"
#include "platform/MeshRenderer.h"
#include "support/TestWorld.h"
#include "world/AnimatedUVs.h"
#include "world/vora_UVScroller.h"

namespace vanride {
namespace {

using test::TestWorld;

Material named(const char* name) {
    Material m;
    m.name = name;
    return m;
}

// GoogleTest builds a new fixture for each test, so the world, its log and both materials start
// afresh. The pointers serve as identities: a renderer that still holds `road` or `water` still
// shares the scene's material.
class ScrollerTest : public ::testing::Test {
protected:
    TestWorld w;
    const Material* road = nullptr;
    const Material* water = nullptr;

    // `road` is kept while the second material is added, so the scene must not move the materials
    // it already holds.
    void SetUp() override {
        road = &w.scene().addMaterial(named("Road"));
        water = &w.scene().addMaterial(named("Water"));
    }
    MeshRenderer& renderer(const char* name, std::vector<const Material*> materials) {
        auto& r = w.object(name).add<MeshRenderer>();
        r.materials = std::move(materials);
        return r;
    }
};

TEST_F(ScrollerTest, UVScrollerMovesOnlyItsSlot) {
    auto& sign = renderer("Billboard", {road, water});
    sign.propertyBlocks[1].floats["_Glossiness"] = 0.3f;  // an override of the slot that must stay
    auto& scroll = sign.object().add<vora_UVScroller>();
    scroll.targetMaterialSlot = 1;
    scroll.speedY = 0.5f;
    scroll.speedX = 0.25f;
    w.frame();
    const double t0 = w.time();
    w.runUntil(t0 + 2);
    // The frame before `t0` has already scrolled the texture, so its length is added; without it
    // the expected offset would be one frame short.
    const float elapsed = static_cast<float>(w.time() - t0 + w.engine().options().frameSeconds);

    // Checked before the lookup, since `[]` would create a missing entry. In the vector x and y
    // are the tiling, which stays 1, and z and w the offset: about 0.5 and 1 after two seconds.
    ASSERT_TRUE(sign.propertyBlocks[1].vectors.count("_MainTex_ST"));
    const Vec4 st = sign.propertyBlocks[1].vectors["_MainTex_ST"];
    EXPECT_FLOAT_EQ(st.x, 1);
    EXPECT_FLOAT_EQ(st.y, 1);
    EXPECT_NEAR(st.z, 0.25f * elapsed, 1e-4f);
    EXPECT_NEAR(st.w, 0.5f * elapsed, 1e-4f);
    EXPECT_FLOAT_EQ(sign.propertyBlocks[1].floats["_Glossiness"], 0.3f);
    // Slot 0 keeps still, and no material was changed or copied.
    EXPECT_FALSE(sign.propertyBlocks.count(0));
    EXPECT_EQ(sign.materials[0], road);
    EXPECT_EQ(sign.materials[1], water);
    EXPECT_FALSE(sign.hasOwnMaterial());
    EXPECT_EQ(water->mainTextureOffset, (Vec2{0, 0}));
}

TEST_F(ScrollerTest, UVScrollerOffsetsGrowWithoutWrapping) {
    auto& belt = renderer("Belt", {road});
    auto& scroll = belt.object().add<vora_UVScroller>();
    scroll.speedY = 0.5f;
    // Five seconds at 0.5 give about 2.5; an offset wrapped at 1 could not pass 2.4.
    w.runFor(5);
    EXPECT_GT(belt.propertyBlocks[0].vectors["_MainTex_ST"].w, 2.4f);
}

TEST_F(ScrollerTest, UVScrollerSlotPastTheRenderersWarnsOnceAndWritesNothing) {
    auto& sign = renderer("Billboard", {road, water});
    auto& scroll = sign.object().add<vora_UVScroller>();
    // Two materials make slots 0 and 1, so 2 is the first one past the end.
    scroll.targetMaterialSlot = 2;
    w.runFor(1);
    EXPECT_TRUE(sign.propertyBlocks.empty());
    const auto warnings = w.log().containing("material slot 2");
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0].level, LogLevel::Warning);
    EXPECT_NE(warnings[0].message.find("Billboard"), std::string::npos);
}

TEST_F(ScrollerTest, AnimatedUVsScrollsAPrivateCopyOnly) {
    auto& river = renderer("River", {water});
    auto& pond = renderer("Pond", {water});
    auto& uv = river.object().add<AnimatedUVs>();
    w.frame();
    const double t0 = w.time();
    // No speed is set here, so the 0.5 a second expected below is the component's default: about 2
    // after four seconds.
    w.runUntil(t0 + 4);
    const float elapsed = static_cast<float>(w.time() - t0 + w.engine().options().frameSeconds);

    ASSERT_TRUE(river.hasOwnMaterial());
    ASSERT_NE(river.materials[0], water);
    EXPECT_EQ(river.materials[0]->name, "Water");
    EXPECT_NEAR(river.materials[0]->mainTextureOffset.y, 0.5f * elapsed, 1e-4f);  // past 1: no wrapping
    EXPECT_FLOAT_EQ(river.materials[0]->mainTextureOffset.x, 0);
    EXPECT_FLOAT_EQ(uv.offsety, river.materials[0]->mainTextureOffset.y);
    // The shared material and the other renderer stay as they were.
    EXPECT_EQ(water->mainTextureOffset, (Vec2{0, 0}));
    EXPECT_EQ(pond.materials[0], water);
}

TEST_F(ScrollerTest, ScrollersWithoutARendererWarnOnce) {
    SceneObject& bare = w.object("Bare");
    bare.add<AnimatedUVs>();
    bare.add<vora_UVScroller>();
    w.runFor(1);
    // One warning from each of the two components, although both ran for a whole second of frames.
    EXPECT_EQ(w.log().containing("has no renderer").size(), 2u);
}

}  // namespace
}  // namespace vanride
