// The run's trace: what the scene, the store and the ad service report.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/Trace.h"
#include "engine/services/TracingAdService.h"
#include "engine/store/TracingPrefsStore.h"
#include "platform/RigidBody.h"
#include "platform/SceneManager.h"
#include "platform/TriggerVolume.h"
#include "support/TestWorld.h"

namespace vanride {
namespace {

// Runs a test world while the fixture itself is the trace sink, so events reported by scene
// objects, the scene loader, trigger volumes and the store and advert wrappers land in one list of
// formatted lines. Each test then compares that list with the exact text expected, game time
// first. The wrapper tests also check that calls still reach the wrapped service.
class Traced : public ::testing::Test, public TraceSink {
protected:
    void SetUp() override { Trace::setSink(this); }
    // The sink must go before the members do: `lines` is destroyed before `w`, so an event from
    // the world's destruction would otherwise write into a dead vector.
    void TearDown() override { Trace::setSink(nullptr); }
    // The event is only a view, so it is formatted into an owned string at once.
    void write(double gameTime, std::string_view event) override {
        lines.push_back(Trace::formatLine(gameTime, event));
    }
    test::TestWorld w;
    std::vector<std::string> lines;
};

TEST_F(Traced, ShowingAndHidingAnObjectIsOneLineEachWithItsPathAndTheGameTime) {
    SceneObject& ui = w.object("UI");
    SceneObject& panel = w.object("Panel", &ui);
    w.runFor(1.5);
    panel.setActive(false);
    panel.setActive(false);  // no change, no line
    w.runFor(0.5);
    panel.setActive(true);
    ui.setActive(false);  // the child goes with it: only the object set is named
    EXPECT_EQ(lines, (std::vector<std::string>{"1.500 hide UI/Panel", "2.000 show UI/Panel", "2.000 hide UI"}));

    // With no sink set, the change below adds nothing and the count stays at 3.
    Trace::setSink(nullptr);
    ui.setActive(true);
    EXPECT_EQ(lines.size(), 3u);
}

TEST_F(Traced, ASceneLoadIsTracedButNotTheFlagsItIsBuiltWith) {
    w.addScene(4, "Road", [](Scene& s) {
        s.create("Hidden", nullptr, false);
        s.create("Shown").setActive(false);
        return true;
    });
    SceneManager::loadScene(4);
    // The load happens in this frame, not in the call above: one 60 Hz frame is 0.0167 s, hence
    // the stamp 0.017.
    w.frame();
    EXPECT_EQ(lines, (std::vector<std::string>{"0.017 load scene 4 \"Road\""}));
}

TEST_F(Traced, StoreWritesAndSavesReachTheStoreAndTheTrace) {
    TracingPrefsStore store(w.prefs());
    store.setInt("TotalCash", 2500);
    store.setFloat("Volume", 0.5f);
    store.setString("Name", "Ann\nB");
    store.deleteKey("Volume");
    EXPECT_TRUE(store.save());
    EXPECT_EQ(w.prefs().getInt("TotalCash"), 2500);
    // The store keeps the real newline; only the trace escapes it, so one event stays one line.
    EXPECT_EQ(store.getString("Name"), "Ann\nB");
    EXPECT_FALSE(w.prefs().hasKey("Volume"));
    EXPECT_EQ(lines, (std::vector<std::string>{"0.000 store TotalCash int 2500", "0.000 store Volume float 0.5",
                                                "0.000 store Name string \"Ann\\nB\"", "0.000 store Volume deleted",
                                                "0.000 store saved"}));
}

TEST_F(Traced, AdvertRequestsReachTheServiceAndTheTrace) {
    TracingAdService ads(w.ads());
    w.runFor(2);
    ads.showBanner(3);
    ads.hideAllBanners();
    ads.showInterstitial();
    ads.showRewarded([] {});
    // Stops the test here on a mismatch, since calls()[0] is read next.
    ASSERT_EQ(w.ads().calls().size(), 4u);
    EXPECT_EQ(w.ads().calls()[0].slot, 3);
    EXPECT_EQ(w.ads().count(AdOp::ShowRewarded), 1u);
    EXPECT_EQ(lines, (std::vector<std::string>{"2.000 advert banner 3", "2.000 advert hide banners",
                                                "2.000 advert interstitial", "2.000 advert rewarded"}));
}

TEST_F(Traced, EachTriggerEntryIsOneLineNotEachStepInside) {
    SceneObject& van = w.object("Van");
    van.add<RigidBody>();
    SceneObject& stop = w.object("Stop1");
    stop.setPosition({0, 0, 20});
    stop.add<TriggerVolume>().size = {4, 4, 4};
    w.driveInto(van, stop);
    w.runFixedSteps(5);
    w.driveOutOf(van, stop);
    // Five steps inside and the exit have added nothing to the single entry line.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find(" enter Stop1 by Van"), std::string::npos) << lines[0];
    // Entering again after leaving counts as a new entry.
    w.driveInto(van, stop);
    EXPECT_EQ(lines.size(), 2u);
}

}  // namespace
}  // namespace vanride
