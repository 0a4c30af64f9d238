/*
 * Checks what an EngineBackend is told about components and scenes, and when, by writing calls
 * into one journal that tests compare with exact lists. TestBackend and Probe both append to it,
 * so the order between backend calls and behaviour callbacks is tested too. The fixture joins the
 * backend to a TestWorld before a test and removes it afterwards; in between, tests build, switch
 * and remove objects, clearing the journal between stages. One test also lets the backend move a
 * body, to show where its step falls within a frame.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "engine/EngineBackend.h"
#include "platform/AudioSource.h"
#include "platform/RigidBody.h"
#include "platform/Time.h"
#include "platform/TriggerVolume.h"
#include "support/TestWorld.h"

namespace vanride {
namespace {

using test::TestWorld;

// Outlives each test, so SetUp empties it; an entry left behind would break the next exact
// comparison.
std::vector<std::string> journal;

// The first matching cast decides the word, so the specific types are asked before Behaviour; a
// Probe matches none of those and reads as behaviour.
std::string kind(const Component& c) {
    if (dynamic_cast<const RigidBody*>(&c)) return "body";
    if (dynamic_cast<const AudioSource*>(&c)) return "source";
    if (dynamic_cast<const TriggerVolume*>(&c)) return "volume";
    if (dynamic_cast<const Behaviour*>(&c)) return "behaviour";
    return "component";
}

// A small backend of the kind physics, renderer and audio are: it keeps a
// handle per component, keyed by the component's address, and joins the
// frame at its fixed points. Its "physics" moves bodies by their velocity
// and writes the position back.
class TestBackend : public EngineBackend {
public:
    struct Handle {
        std::string name;
        bool active = false;
    };
    // An entry exists from onComponentAdded to onComponentDestroyed, and active flips only between
    // the two. Iteration follows addresses, so its order carries no meaning.
    std::map<const Component*, Handle> handles;
    bool logFrames = false;
    int draws = 0;

    void note(const std::string& what, const Component& c) {
        journal.push_back(what + " " + kind(c) + " " + c.object().name());
    }
    void onComponentAdded(Component& c) override {
        EXPECT_FALSE(handles.contains(&c)) << "an address in use was given again";
        // active keeps its default of false: being added does not imply being shown, and
        // activation comes as a call of its own.
        handles[&c] = {c.object().name()};
        note("added", c);
    }
    void onComponentActivated(Component& c) override {
        // A failed ASSERT returns from the callback here, before the indexing below could create
        // an entry for an unknown component.
        ASSERT_TRUE(handles.contains(&c));
        EXPECT_FALSE(handles[&c].active);
        handles[&c].active = true;
        note("activated", c);
    }
    void onComponentDeactivated(Component& c) override {
        ASSERT_TRUE(handles.contains(&c));
        EXPECT_TRUE(handles[&c].active);
        handles[&c].active = false;
        note("deactivated", c);
    }
    void onComponentDestroyed(Component& c) override {
        ASSERT_TRUE(handles.contains(&c));
        EXPECT_FALSE(handles[&c].active) << "destroyed while active";
        handles.erase(&c);
        // The note still reads the component's object and its name, so this call has to come while
        // both exist.
        note("destroyed", c);
    }
    void onSceneLoaded(Scene& s) override { journal.push_back("loaded " + s.name()); }
    void onSceneUnloaded(Scene& s) override { journal.push_back("unloaded " + s.name()); }
    void fixedStep(Scene&, double step) override {
        if (logFrames) journal.push_back("fixed step");
        for (auto& [component, handle] : handles) {
            if (!handle.active) continue;
            if (auto* body = dynamic_cast<const RigidBody*>(component)) {
                SceneObject& o = body->object();
                o.setPosition(o.position() + body->velocity * static_cast<float>(step));
            }
        }
    }
    void draw(Scene&) override {
        ++draws;
        if (logFrames) journal.push_back("draw");
    }
};

class Probe : public Behaviour {
public:
    void onEnable() override { journal.push_back("enable " + object().name()); }
    void onDisable() override { journal.push_back("disable " + object().name()); }
    void onUpdate() override {
        if (logFrames) journal.push_back("update");
    }
    void onLateUpdate() override {
        if (logFrames) journal.push_back("late update");
    }
    void onTriggerEnter(SceneObject& other) override { journal.push_back("enter " + other.name()); }
    bool logFrames = false;
};

class BackendObservers : public ::testing::Test {
protected:
    void SetUp() override {
        journal.clear();
        w.engine().addBackend(backend);
    }
    void TearDown() override { w.engine().removeBackend(backend); }
    // Declared before the world so that it is destroyed after it; TearDown has already unhooked it
    // by then.
    TestBackend backend;
    TestWorld w;
};

TEST_F(BackendObservers, SeeEveryComponentAddedActivatedDeactivatedAndDestroyed) {
    w.addScene(3, "Road", [](Scene& s) {
        SceneObject& van = s.create("van");
        van.add<RigidBody>();
        van.add<Probe>();
        SceneObject& hidden = s.create("hidden", nullptr, false);
        hidden.add<AudioSource>();
        return true;
    });
    ASSERT_TRUE(w.engine().scenes().loadNow(3));
    // Built first (added) while the old scene still stands, then shown: the
    // backends before the behaviours.
    EXPECT_EQ(journal, (std::vector<std::string>{"added body van", "added behaviour van", "added source hidden",
                                                  "unloaded Test", "loaded Road", "activated body van",
                                                  "activated behaviour van", "enable van"}));
    SceneObject& van = *w.scene().find("van");
    SceneObject& hidden = *w.scene().find("hidden");

    journal.clear();
    // Hiding runs onDisable before the backend hears of it, the reverse of showing, where the
    // backend is told of the components before onEnable runs.
    van.setActive(false);
    hidden.setActive(true);
    van.get<RigidBody>()->setEnabled(false);  // on a hidden object: nothing to tell
    // The body was disabled while hidden, so only the Probe comes back.
    van.setActive(true);
    EXPECT_EQ(journal, (std::vector<std::string>{"disable van", "deactivated body van", "deactivated behaviour van",
                                                  "activated source hidden", "activated behaviour van",
                                                  "enable van"}));

    journal.clear();
    van.get<RigidBody>()->setEnabled(true);
    hidden.get<AudioSource>()->setEnabled(false);
    // Switching off one component tells the backend first and calls onDisable second, unlike
    // hiding the whole object above.
    van.get<Probe>()->setEnabled(false);
    EXPECT_EQ(journal, (std::vector<std::string>{"activated body van", "deactivated source hidden",
                                                  "deactivated behaviour van", "disable van"}));

    journal.clear();
    van.remove();
    // By the end of this frame the removal has been carried out. The Probe is already off, so it
    // is destroyed without a second deactivation.
    w.frame();
    EXPECT_EQ(journal, (std::vector<std::string>{"deactivated body van", "destroyed body van",
                                                  "destroyed behaviour van"}));

    journal.clear();
    w.engine().scenes().loadNow(2);  // the empty test scene again
    EXPECT_EQ(journal, (std::vector<std::string>{"destroyed source hidden", "unloaded Road", "loaded Test"}));
    EXPECT_TRUE(backend.handles.empty());
}

TEST_F(BackendObservers, ComponentsAddedToALiveSceneAreToldAtOnce) {
    SceneObject& a = w.object("a");
    a.add<AudioSource>();
    SceneObject& b = w.object("b", nullptr, false);
    b.add<AudioSource>();
    EXPECT_EQ(journal, (std::vector<std::string>{"added source a", "activated source a", "added source b"}));
    EXPECT_EQ(backend.handles.size(), 2u);
}

TEST_F(BackendObservers, AHiddenParentKeepsItsChildrensComponentsOutUntilShown) {
    SceneObject& parent = w.object("parent", nullptr, false);
    SceneObject& child = w.object("child", &parent);
    child.add<RigidBody>();
    EXPECT_FALSE(backend.handles[child.get<RigidBody>()].active);
    parent.setActive(true);
    EXPECT_TRUE(backend.handles[child.get<RigidBody>()].active);
    // Removing the parent takes the child and its body along, which empties the map.
    parent.remove();
    w.frame();
    EXPECT_TRUE(backend.handles.empty());
}

TEST_F(BackendObservers, StepWithPhysicsBeforeTheTriggersAndDrawAfterTheLateUpdate) {
    // The backend's physics drives the van into the volume: the transforms it
    // writes back are what the trigger step of the same fixed step sees.
    SceneObject& van = w.object("van");
    auto& body = van.add<RigidBody>();
    // From z -1.15 the van reaches -1.05 after one step and -0.95 after two. The volume is 2 deep,
    // so its near face is at -1 and only the second step enters it; a trigger step run before the
    // physics would miss it there.
    van.setPosition({0, 0, -1.15f});
    body.velocity = {0, 0, 5};  // 0.1 m a fixed step
    auto& probe = van.add<Probe>();
    w.object("zone").add<TriggerVolume>().size = {2, 2, 2};
    w.frame();
    journal.clear();
    probe.logFrames = backend.logFrames = true;
    w.runFixedSteps(2);
    EXPECT_EQ(journal, (std::vector<std::string>{"fixed step", "update", "late update", "draw", "fixed step",
                                                  "enter zone", "update", "late update", "draw"}));
    EXPECT_NEAR(van.position().z, -0.95f, 1e-4);
    EXPECT_GT(backend.draws, 0);
}

}  // namespace
}  // namespace vanride
