// Which camera the window draws through as cameras are switched on and off.
#include <gtest/gtest.h>

#include <vector>

#include "platform/Camera.h"
#include "engine/scene/CameraChoice.h"
#include "support/TestWorld.h"

namespace vanride {
namespace {

class CameraChoiceTest : public ::testing::Test {
protected:
    Camera& camera(const char* name, bool main = false) {
        auto& c = w.object(name).add<Camera>();
        c.main = main;
        return c;
    }
    // One frame with these cameras active, in walk order.
    Camera* frame(std::vector<Camera*> active) { return choice.choose(active, ++frames); }

    test::TestWorld w;
    CameraChoice choice;
    std::uint64_t frames = 0;
};

TEST_F(CameraChoiceTest, AtTheOpeningTheMainCameraElseTheFirstInTheWalk) {
    Camera& spare = camera("Spare");
    Camera& follow = camera("Follow", true);
    Camera& other = camera("Other");
    EXPECT_EQ(frame({&spare, &follow, &other}), &follow);
    CameraChoice fresh;
    EXPECT_EQ(fresh.choose({&spare, &other}, 1), &spare);
    EXPECT_EQ(fresh.choose({}, 2), nullptr);
}

TEST_F(CameraChoiceTest, ACameraSwitchedOnLaterWinsOverOnesThatWereOnAndLosesWhenHidden) {
    // A spare camera that is always on, the main follow camera, and a stop's
    // camera that the stop shows while the follow camera is hidden.
    Camera& spare = camera("Spare");
    Camera& follow = camera("Follow", true);
    Camera& stop = camera("Stop");
    for (int i = 0; i < 5; ++i) ASSERT_EQ(frame({&spare, &follow}), &follow);

    EXPECT_EQ(frame({&spare, &stop}), &stop) << "the stop's camera, not the spare one that was on all along";
    for (int i = 0; i < 5; ++i) EXPECT_EQ(frame({&spare, &stop}), &stop);
    EXPECT_EQ(frame({&spare, &follow}), &follow) << "the follow camera again after the stop";

    // Shown while the main camera stays on: the newer one still wins.
    EXPECT_EQ(frame({&spare, &follow, &stop}), &stop);
    EXPECT_EQ(frame({&spare, &follow, &stop}), &stop);
    EXPECT_EQ(frame({&spare, &follow}), &follow);
}

TEST_F(CameraChoiceTest, ACameraHiddenAndShownAgainCountsAsSwitchedOnAgain) {
    Camera& a = camera("A");
    Camera& b = camera("B");
    frame({&a});
    EXPECT_EQ(frame({&a, &b}), &b);
    frame({&b});
    EXPECT_EQ(frame({&a, &b}), &a) << "A was off for a frame and came back after B";
    choice.forget(&a);
    EXPECT_EQ(frame({&a, &b}), &a) << "a forgotten camera is new when it shows up";
}

}  // namespace
}  // namespace vanride
