// The shipped levels' cutscenes and intros as a player sees them: every
// cutscene flies its own camera for exactly its length, the intro is seen
// through the intro's camera, and an intro played to its end leaves the road
// in view (the black cover hidden, and still black when a stop shows it).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ShippedLevels.h"
#include "menu/MainMenu.h"
#include "platform/Camera.h"
#include "platform/Cutscene.h"
#include "platform/Image.h"
#include "support/ShippedContent.h"

namespace vanride {
namespace {

using namespace shipped;

// Each level's cutscene objects (below the level root) and how long each
// plays: the intro's length, or the wait of the sequence that shows it.
struct Cut {
    const char* object;
    double seconds;
};
const std::vector<std::vector<Cut>> kCuts = {
    {{"TimelineL2P1", 28.4}},
    {{"TimelineL3P1", 7}, {"TimelineL3P2", 23.3}, {"TimelineL3P3", 13}},
    {{"TimelineL1P1", 37.4}, {"TimelineL1P2", 23}, {"BackdorTimeL", 10}},
    {{"TimelineL4P1", 16}, {"TimelineL4P2", 10}},
    {{"TimelineL5P1", 16}, {"TimelineL5P2", 10}},
};

class LevelIntroTest : public test::ShippedContentFixture<::testing::TestWithParam<Level>> {
protected:
    void SetUp() override {
        ShippedContentFixture::SetUp();
        if (HasFatalFailure()) return;
        MainMenu::levelNo = GetParam().levelNo;
        ASSERT_TRUE(w.engine().scenes().loadNow(kGameplayIndex));
    }
    SceneObject* find(const std::string& path) { return w.scene().find(path); }
};

TEST_P(LevelIntroTest, EveryCutsceneFliesItsOwnCameraForItsLength) {
    const Level& level = GetParam();
    for (const Cut& cut : kCuts[static_cast<std::size_t>(level.levelNo)]) {
        SCOPED_TRACE(cut.object);
        SceneObject* o = find(std::string(level.root) + "/" + cut.object);
        ASSERT_NE(o, nullptr);
        const Cutscene* c = o->get<Cutscene>();
        ASSERT_NE(c, nullptr);
        SceneObject* camera = o->findChild("Camera");
        ASSERT_NE(camera, nullptr);
        EXPECT_NE(camera->get<Camera>(), nullptr);
        ASSERT_EQ(c->tracks.size(), 1u);
        const CutsceneTrack& track = c->tracks[0];
        EXPECT_EQ(track.target, camera);
        ASSERT_GE(track.keys.size(), 2u);
        EXPECT_DOUBLE_EQ(track.keys.front().time, 0);
        EXPECT_NEAR(track.keys.back().time, cut.seconds, 1e-9);
        for (std::size_t k = 1; k < track.keys.size(); ++k) EXPECT_GT(track.keys[k].time, track.keys[k - 1].time);
        // The camera stands where its track begins.
        EXPECT_LT((camera->position() - track.keys.front().position).length(), 0.01f);
        if (c->duration > 0) {
            EXPECT_DOUBLE_EQ(c->duration, cut.seconds);
        }
    }
}

TEST_P(LevelIntroTest, TheIntroIsSeenThroughItsCameraAndEndsOnTheRoad) {
    const Level& level = GetParam();
    w.frame();
    const std::string intro = std::string(level.root) + "/" + kCuts[static_cast<std::size_t>(level.levelNo)][0].object;
    ASSERT_TRUE(find(intro)->activeInHierarchy());
    Camera* seen = Camera::mainCamera();
    ASSERT_NE(seen, nullptr);
    EXPECT_EQ(&seen->object(), find(intro + "/Camera"));
    EXPECT_FALSE(find("UI/BlackPanel")->activeInHierarchy());

    SceneObject* start = find("UI/Controls/Startenginbtn");
    const double from = w.time();
    while (!start->activeInHierarchy() && w.time() - from < 60) w.frame();
    ASSERT_TRUE(start->activeInHierarchy());
    EXPECT_FALSE(find(intro)->activeInHierarchy());
    EXPECT_TRUE(find("FollowCamera")->activeInHierarchy());
    EXPECT_FALSE(find("UI/BlackPanel")->activeInHierarchy());
    EXPECT_FALSE(find("UI/BlackPanel20s")->activeInHierarchy());
    // The cover the stops show is an opaque black image.
    const Image* cover = find("UI/BlackPanel")->get<Image>();
    ASSERT_NE(cover, nullptr);
    EXPECT_TRUE(cover->enabled());
    EXPECT_FLOAT_EQ(cover->color.a, 1);
    EXPECT_FLOAT_EQ(cover->color.r + cover->color.g + cover->color.b, 0);
}

INSTANTIATE_TEST_SUITE_P(Shipped, LevelIntroTest, ::testing::ValuesIn(kLevels),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vanride
