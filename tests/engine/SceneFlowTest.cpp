#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/AdService.h"
#include "platform/SceneManager.h"
#include "platform/Time.h"
#include "platform/VehicleRegistry.h"
#include "support/TestWorld.h"

namespace vanride {
namespace {

using test::TestWorld;

std::vector<std::string> journal;

// Publishes itself like the game's controllers do, and notes its hooks.
class Probe : public Behaviour {
public:
    static inline Probe* Instance = nullptr;
    static inline int survivesLoads = 0;  // a static the game keeps across scenes
    std::string label = "probe";

    void onCreate() override {
        Instance = this;
        journal.push_back(label + " create");
    }
    void onEnable() override { journal.push_back(label + " enable"); }
    void onStart() override { journal.push_back(label + " start"); }
    void onDisable() override { journal.push_back(label + " disable"); }
    void onDestroy() override {
        if (Instance == this) Instance = nullptr;
        journal.push_back(label + " destroy");
    }
    TimedSequence later() {
        co_await seconds(10);
        journal.push_back(label + " late step");
    }
};

class SceneFlow : public ::testing::Test {
protected:
    void SetUp() override {
        journal.clear();
        Probe::Instance = nullptr;
        w.addScene(0, "Boot", [](Scene& s) {
            s.create("probe").add<Probe>().label = "boot";
            return true;
        });
        w.addScene(1, "MainMenu", [](Scene& s) {
            s.create("probe").add<Probe>().label = "menu";
            return true;
        });
        w.addScene(3, "Broken", [](Scene&) { return false; });
    }
    TestWorld w;
};

TEST_F(SceneFlow, ALoadHappensAtTheEndOfTheFrameAndReachesTheSameSceneByIndexOrName) {
    SceneManager::loadScene("MainMenu");
    EXPECT_EQ(SceneManager::activeSceneName(), "Test");
    w.frame();
    EXPECT_EQ(SceneManager::activeSceneName(), "MainMenu");
    EXPECT_EQ(SceneManager::activeSceneIndex(), 1);
    SceneManager::loadScene(0);
    SceneManager::loadScene(1);  // the last request of a frame wins
    w.frame();
    EXPECT_EQ(SceneManager::activeSceneIndex(), 1);
    EXPECT_EQ(w.log().matching("Loading scene 1 \"MainMenu\"").size(), 2u);
}

TEST_F(SceneFlow, HooksRunInOrderAndTheOldSceneIsUnloadedBeforeTheNewOneWakes) {
    w.engine().scenes().loadNow(0);
    w.frame();
    SceneManager::loadScene(1);
    w.frame();
    w.frame();
    EXPECT_EQ(journal, (std::vector<std::string>{"boot create", "boot enable", "boot start", "boot disable",
                                                 "boot destroy", "menu create", "menu enable", "menu start"}));
    ASSERT_NE(Probe::Instance, nullptr);
    EXPECT_EQ(Probe::Instance->label, "menu");
}

TEST_F(SceneFlow, LoadingASceneEndsTheOldScenesSequencesAndKeepsStatics) {
    w.engine().scenes().loadNow(0);
    Probe::survivesLoads = 41;
    Probe::Instance->startSequence(Probe::Instance->later());
    SceneManager::loadScene(1);
    w.frame();
    ++Probe::survivesLoads;
    w.runFor(20);
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "boot late step"), 0);
    EXPECT_EQ(w.scene().sequences().liveCount(), 0u);
    EXPECT_EQ(Probe::survivesLoads, 42);
}

TEST_F(SceneFlow, ASceneThatFailsToBuildLeavesTheCurrentOne) {
    w.engine().scenes().loadNow(1);
    SceneManager::loadScene(3);
    w.frame();
    EXPECT_EQ(SceneManager::activeSceneName(), "MainMenu");
    EXPECT_TRUE(w.log().contains("Scene 3 \"Broken\" could not be loaded"));
    SceneManager::loadScene("Nowhere");
    w.frame();
    EXPECT_TRUE(w.log().contains("No scene named \"Nowhere\""));
    EXPECT_EQ(SceneManager::activeSceneName(), "MainMenu");
}

TEST_F(SceneFlow, ABackgroundLoadWaitsForItsActivationGate) {
    auto op = SceneManager::loadSceneAsync("MainMenu");
    op->allowSceneActivation = false;
    w.runFor(1);
    EXPECT_EQ(SceneManager::activeSceneName(), "Test");
    EXPECT_FLOAT_EQ(op->progress(), 0.9f);
    EXPECT_FALSE(op->isDone());
    op->allowSceneActivation = true;
    w.frame();
    EXPECT_TRUE(op->isDone());
    EXPECT_EQ(SceneManager::activeSceneName(), "MainMenu");
}

TEST_F(SceneFlow, RemovingThePublishedObjectClearsItsInstance) {
    w.engine().scenes().loadNow(1);
    ASSERT_NE(Probe::Instance, nullptr);
    Probe::Instance->object().remove();
    w.frame();
    EXPECT_EQ(Probe::Instance, nullptr);
}

TEST_F(SceneFlow, QueuedCallbacksRunAtTheEndOfTheFrameAndDieWithTheirScene) {
    int ran = 0;
    MainThread::post([&] { ++ran; });
    EXPECT_EQ(ran, 0);
    w.frame();
    EXPECT_EQ(ran, 1);

    MainThread::post([&] { ++ran; });
    w.engine().scenes().loadNow(1);  // the scene it was queued for is gone
    w.frame();
    EXPECT_EQ(ran, 1);
}

TEST_F(SceneFlow, InactiveObjectsAreCreatedWhenFirstActivated) {
    auto& o = w.object("late", nullptr, false);
    auto& p = o.add<Probe>();
    p.label = "late";
    w.frame();
    EXPECT_TRUE(journal.empty());
    o.setActive(true);
    w.frame();
    EXPECT_EQ(journal, (std::vector<std::string>{"late create", "late enable", "late start"}));
}

TEST_F(SceneFlow, EnablingABehaviourTellsItWithoutTouchingItsObject) {
    auto& p = w.object("o").add<Probe>();
    p.label = "p";
    p.setEnabled(false);
    w.frame();  // a disabled behaviour does not start
    p.setEnabled(true);
    w.frame();
    p.setEnabled(false);
    EXPECT_TRUE(p.object().activeSelf());
    // The label is set after add(), which already told it of its creation.
    EXPECT_EQ(journal, (std::vector<std::string>{"probe create", "probe enable", "p disable", "p enable", "p start",
                                                 "p disable"}));
}

// Behaviours with only one of the two update hooks, both, or neither, side
// by side: each hears exactly its own hooks, every frame, in the order the
// behaviours were added, also after the others have been left out of a pass
// and while objects are hidden, shown, disabled and enabled again.
std::vector<std::string> updates;
class UpdateOnly : public Behaviour {
public:
    std::string label;
    void onUpdate() override { updates.push_back(label + " update"); }
};
class LateOnly : public Behaviour {
public:
    std::string label;
    void onLateUpdate() override { updates.push_back(label + " late"); }
};
class Both : public UpdateOnly {
public:
    void onLateUpdate() override { updates.push_back(label + " late"); }
};
class Neither : public Behaviour {};

TEST(UpdatePasses, EachBehaviourHearsItsOwnHooksInOrderAsObjectsComeAndGo) {
    TestWorld w;
    SceneObject& group = w.object("group");
    w.object("n0").add<Neither>();
    w.object("a", &group).add<UpdateOnly>().label = "a";
    w.object("n1").add<Neither>();
    w.object("b").add<LateOnly>().label = "b";
    auto& c = w.object("c", &group).add<Both>();
    c.label = "c";
    w.object("n2", &group).add<Neither>();
    auto& d = w.object("d").add<UpdateOnly>();
    d.label = "d";
    const std::vector<std::string> all{"a update", "c update", "d update", "b late", "c late"};
    for (int i = 0; i < 3; ++i) {
        updates.clear();
        w.frame();
        EXPECT_EQ(updates, all) << "frame " << i;
    }
    group.setActive(false);
    updates.clear();
    w.frame();
    EXPECT_EQ(updates, (std::vector<std::string>{"d update", "b late"}));
    d.setEnabled(false);
    group.setActive(true);
    updates.clear();
    w.frame();
    EXPECT_EQ(updates, (std::vector<std::string>{"a update", "c update", "b late", "c late"}));
    d.setEnabled(true);
    // One added while the scene runs joins the next frame, after the others.
    w.object("e").add<LateOnly>().label = "e";
    w.frame();
    updates.clear();
    w.frame();
    EXPECT_EQ(updates, (std::vector<std::string>{"a update", "c update", "d update", "b late", "c late", "e late"}));
}

// A behaviour whose update changes others while the pass runs: what it
// hides, disables or removes later in the pass, and what it adds.
class Meddler : public UpdateOnly {
public:
    std::function<void()> act;
    void onUpdate() override {
        UpdateOnly::onUpdate();
        if (act) std::exchange(act, nullptr)();
    }
};

TEST(UpdatePasses, ChangesMadeDuringThePassHoldFromTheNextBehaviourOn) {
    TestWorld w;
    auto& first = w.object("first").add<Meddler>();
    first.label = "first";
    auto& hidden = w.object("hidden").add<UpdateOnly>();
    hidden.label = "hidden";
    auto& disabled = w.object("disabled").add<UpdateOnly>();
    disabled.label = "disabled";
    auto& removed = w.object("removed").add<UpdateOnly>();
    removed.label = "removed";
    auto& last = w.object("last").add<Meddler>();
    last.label = "last";
    w.frame();
    updates.clear();
    w.frame();
    ASSERT_EQ(updates, (std::vector<std::string>{"first update", "hidden update", "disabled update", "removed update",
                                                 "last update"}));

    // The first one hides, disables and removes those after it: the hidden
    // and the disabled do not run in the same pass; the removed one goes at
    // the end of the frame, so it still runs in this one.
    first.act = [&] {
        hidden.object().setActive(false);
        disabled.setEnabled(false);
        removed.object().remove();
    };
    updates.clear();
    w.frame();
    EXPECT_EQ(updates, (std::vector<std::string>{"first update", "removed update", "last update"}));
    EXPECT_TRUE(removed.object().removed());

    // The last one shows and enables them again and adds a new one: shown
    // and enabled behaviours come back in the next pass in their old places;
    // the added one starts and runs from the next frame, after the others.
    UpdateOnly* added = nullptr;
    last.act = [&] {
        hidden.object().setActive(true);
        disabled.setEnabled(true);
        added = &w.object("added").add<UpdateOnly>();
        added->label = "added";
    };
    updates.clear();
    w.frame();
    EXPECT_EQ(updates, (std::vector<std::string>{"first update", "last update"}));
    ASSERT_NE(added, nullptr);
    EXPECT_FALSE(added->started());
    updates.clear();
    w.frame();
    EXPECT_EQ(updates, (std::vector<std::string>{"first update", "hidden update", "disabled update", "last update",
                                                 "added update"}));
    // An object removed and gone: it never runs again.
    updates.clear();
    w.frame();
    EXPECT_EQ(std::count(updates.begin(), updates.end(), "removed update"), 0);
}

TEST(SceneTransform, WorldPositionAndRotationComposeWithTheParent) {
    TestWorld w;
    auto& parent = w.object("parent");
    auto& child = w.object("child", &parent);
    parent.setPosition({10, 0, 0});
    parent.setRotation(Quat::axisAngle({0, 1, 0}, 90));
    child.setLocalPosition({0, 0, 1});
    Vec3 p = child.position();
    EXPECT_NEAR(p.x, 11, 1e-5);
    EXPECT_NEAR(p.z, 0, 1e-5);
    child.setPosition({0, 5, 0});
    EXPECT_NEAR(child.position().y, 5, 1e-5);
    EXPECT_NEAR(child.position().x, 0, 1e-4);
    child.setRotation(Quat::identity());
    Quat q = child.rotation();
    EXPECT_NEAR(q.w, 1, 1e-5);
    EXPECT_EQ(w.scene().find("parent/child"), &child);
    EXPECT_EQ(child.path(), "parent/child");
}

// An object's world place, composed afresh from the local values up the chain.
struct Place {
    Vec3 position;
    Quat rotation;
};
Place composed(const SceneObject& o) {
    if (!o.parent()) return {o.localPosition(), o.localRotation()};
    const Place p = composed(*o.parent());
    return {p.position + p.rotation.rotate(o.localPosition()), p.rotation * o.localRotation()};
}

// Each object's world place is kept once asked: whatever moves it or any
// object above it (or gives it another parent) is seen by the next ask, all
// the way down, also below a chain deeper than the places are worked out in
// one go.
TEST(SceneTransform, KeptWorldPlacesFollowEveryMoveAbove) {
    TestWorld w;
    SceneObject& root = w.object("root");
    SceneObject& mid = w.object("mid", &root);
    SceneObject& leaf = w.object("leaf", &mid);
    SceneObject& tip = w.object("tip", &leaf);
    SceneObject& other = w.object("other");
    std::vector<SceneObject*> chain{&other};
    for (int i = 0; i < 40; ++i) chain.push_back(&w.object("c" + std::to_string(i), chain.back()));
    root.setPosition({1, 2, 3});
    mid.setLocalPosition({0, 1, 4});
    mid.setLocalRotation(Quat::axisAngle({0, 1, 0}, 30));
    leaf.setLocalPosition({2, 0, 0});
    tip.setLocalPosition({0, 0, 1});
    for (SceneObject* c : chain) c->setLocalPosition({0.5f, 0, 0}), c->setLocalRotation(Quat::axisAngle({0, 0, 1}, 3));

    std::vector<SceneObject*> all{&root, &mid, &leaf, &tip};
    all.insert(all.end(), chain.begin(), chain.end());
    auto expectComposed = [&](const char* after) {
        for (SceneObject* o : all) {
            const Place want = composed(*o);
            const Vec3 p = o->position();
            const Quat q = o->rotation();
            EXPECT_TRUE(p.x == want.position.x && p.y == want.position.y && p.z == want.position.z)
                << o->name() << " after " << after;
            EXPECT_TRUE(q.w == want.rotation.w && q.x == want.rotation.x && q.y == want.rotation.y &&
                        q.z == want.rotation.z)
                << o->name() << " after " << after;
        }
    };
    const std::vector<std::pair<const char*, std::function<void()>>> moves{
        {"the root moved", [&] { root.setLocalPosition({-4, 0, 7}); }},
        {"the root turned", [&] { root.setRotation(Quat::axisAngle({0, 1, 0}, 90)); }},
        {"the middle turned in place", [&] { mid.setLocalRotation(Quat::axisAngle({1, 0, 0}, 20)); }},
        {"the middle placed in the world", [&] { mid.setPosition({3, 3, 3}); }},
        {"the leaf turned about an axis", [&] { leaf.rotate({0, 1, 0}, 45); }},
        {"the leaf turned in the world", [&] { leaf.setRotation(Quat::axisAngle({0, 0, 1}, 10)); }},
        {"the leaf moved under the root", [&] { leaf.setParent(&root); }},
        {"the leaf moved to the top", [&] { leaf.setParent(nullptr); }},
        {"the leaf moved under the deep chain", [&] { leaf.setParent(chain.back()); }},
        {"the deep chain's top moved", [&] { other.setLocalPosition({9, 9, 9}); }},
        {"the deep chain turned in its middle", [&] { chain[20]->setLocalRotation(Quat::axisAngle({0, 1, 0}, 7)); }},
        {"a child made under the tip", [&] { all.push_back(&w.object("new", &tip)); }},
    };
    expectComposed("the start");
    for (const auto& [what, move] : moves) {
        move();
        expectComposed(what);
    }
}

}  // namespace
}  // namespace vanride

namespace vanride {
namespace {

TEST(VehicleRegistryInstance, IsTheLoadedScenesRegistryEvenWhileAnotherSceneIsBuilt) {
    test::TestWorld w;
    EXPECT_EQ(VehicleRegistry::instance(), nullptr);
    auto& mine = w.object("registry").add<VehicleRegistry>();
    EXPECT_EQ(VehicleRegistry::instance(), &mine);

    // A scene with its own registry that fails to build leaves ours in place.
    w.addScene(5, "Broken", [](Scene& s) {
        s.create("registry").add<VehicleRegistry>();
        return false;
    });
    SceneManager::loadScene(5);
    w.frame();
    EXPECT_EQ(VehicleRegistry::instance(), &mine);

    // A background load waiting at its gate does not take over either.
    VehicleRegistry* next = nullptr;
    w.addScene(6, "Next", [&next](Scene& s) {
        next = &s.create("registry").add<VehicleRegistry>();
        return true;
    });
    auto op = SceneManager::loadSceneAsync("Next");
    op->allowSceneActivation = false;
    w.frame();
    EXPECT_EQ(VehicleRegistry::instance(), &mine);
    op->allowSceneActivation = true;
    w.frame();
    EXPECT_EQ(VehicleRegistry::instance(), next);
}

}  // namespace
}  // namespace vanride
