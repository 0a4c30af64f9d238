// The program's physics is made when the first scene with vans, bodies or
// volumes is built: until then nothing loads Bullet, and the physics made
// then sees the scenery that was already shown, in the order it was shown.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/PhysicsModule.h"
#include "platform/Behaviour.h"
#include "platform/MeshRenderer.h"
#include "platform/RigidBody.h"
#include "platform/TriggerVolume.h"
#include "platform/VehicleController.h"
#include "support/TestWorld.h"

namespace vanride {
namespace {

using test::TestWorld;
namespace fs = std::filesystem;

// Writes down what the physics is told.
struct Heard {
    // Each entry is a verb and the object's name, in order of arrival, so one vector comparison
    // checks what was told, the order and that nothing else came.
    std::vector<std::string> calls;
    // Steps are counted apart from the calls, so a fixed step never lands between the entries
    // compared whole.
    int steps = 0;
};

// Notes each callback in a Heard it does not own: the one passed in must outlive it.
class ListeningPhysics final : public EngineBackend {
public:
    explicit ListeningPhysics(Heard& heard) : heard_(heard) {}
    void onComponentAdded(Component& c) override { heard_.calls.push_back("added " + c.object().name()); }
    void onComponentActivated(Component& c) override { heard_.calls.push_back("shown " + c.object().name()); }
    void onComponentDeactivated(Component& c) override { heard_.calls.push_back("hidden " + c.object().name()); }
    void fixedStep(Scene&, double) override { ++heard_.steps; }

private:
    Heard& heard_;
};

// Hands out a ListeningPhysics on each make() and counts them. make() is const, so the counter and
// the notes are mutable; the notes stay in the module, where a test can read them without reaching
// the backend.
class ListeningModule final : public PhysicsModule {
public:
    std::unique_ptr<EngineBackend> make(Engine&) const override {
        ++made;
        return std::make_unique<ListeningPhysics>(heard);
    }
    mutable int made = 0;
    mutable Heard heard;
};

// A component that is neither a van, a body nor a volume, to show that a component as such does
// not call for physics.
class Plain : public Behaviour {};

// The mesh goes on before setActive, so an object is complete by the time it is shown. With active
// false it is never shown at all.
SceneObject& scenery(TestWorld& w, const std::string& name, bool active = true) {
    SceneObject& o = w.object(name, nullptr, false);
    o.add<MeshRenderer>().mesh = "box";
    o.setActive(active);
    return o;
}

// Goes through the same steps once for each kind of component that needs physics, each time with a
// new world and module, so the counts start from zero.
TEST(PhysicsOnDemand, TheFirstVanBodyOrVolumeMakesThePhysicsWithTheSceneryShownBefore) {
    struct Case {
        const char* what;
        void (*add)(SceneObject&);
    };
    for (const Case& c : {Case{"a van", [](SceneObject& o) { o.add<VehicleController>(); }},
                          Case{"a body", [](SceneObject& o) { o.add<RigidBody>(); }},
                          Case{"a volume", [](SceneObject& o) { o.add<TriggerVolume>(); }}}) {
        TestWorld w;
        ListeningModule module;
        int opened = 0;
        // The opener stands for loading the module file. It is counted because the test is about
        // when it is called and how often; physics is declared after module, so the returned
        // pointer stays good for its lifetime.
        PhysicsOnDemand physics(w.engine(), [&](std::string&) {
            ++opened;
            return &module;
        });
        scenery(w, "Ground");
        scenery(w, "Hidden", false);
        SceneObject& gone = scenery(w, "Gone");
        scenery(w, "Kerb");
        // Gone was shown and is hidden again before physics exists, so it must be left out of the
        // replay just like Hidden, which was never shown.
        gone.setActive(false);
        w.object("Sign").add<Plain>();
        w.runFixedSteps(3);
        EXPECT_EQ(opened, 0) << c.what;
        EXPECT_EQ(physics.physics(), nullptr) << c.what;

        // Making the object alone is not enough; the opening happens inside the add on the next
        // line, as the counts right after it show.
        SceneObject& mover = w.object("Mover");
        c.add(mover);
        EXPECT_EQ(opened, 1) << c.what;
        ASSERT_EQ(module.made, 1) << c.what;
        EXPECT_NE(physics.physics(), nullptr) << c.what;
        // The scenery shown, in order; then the new component as it comes.
        const std::vector<std::string> heard{"shown Ground", "shown Kerb", "added Mover", "shown Mover"};
        EXPECT_EQ(module.heard.calls, heard) << c.what;

        // From now on every call goes to the physics.
        gone.setActive(true);
        // Gone was missing from the replay, so this is its first mention: the fifth entry, after
        // the four compared above, and it comes as a live call.
        EXPECT_EQ(module.heard.calls.back(), "shown Gone") << c.what;
        w.runFixedSteps(2);
        EXPECT_GE(module.heard.steps, 2) << c.what;
        // A second van finds the physics already there, so both counts stay at 1.
        w.object("Van2").add<VehicleController>();
        EXPECT_EQ(opened, 1) << c.what;
        EXPECT_EQ(module.made, 1) << c.what;
        EXPECT_TRUE(physics.error().empty()) << c.what;
    }
}

// The opener fails here by filling the error and returning null. A van and then a body both ask
// for physics, yet opened stays at 1: the failure is remembered, not tried again for each
// component.
TEST(PhysicsOnDemand, PhysicsThatCannotBeHadIsOneLineAndTheGameGoesOn) {
    TestWorld w;
    int opened = 0;
    PhysicsOnDemand physics(w.engine(), [&](std::string& error) -> const PhysicsModule* {
        ++opened;
        error = "the physics module /x/vanride-physics.so is missing (reinstall vanride, or run with --physics none)";
        return nullptr;
    });
    scenery(w, "Ground");
    w.object("Van").add<VehicleController>();
    w.object("Van2").add<RigidBody>();
    w.runFixedSteps(3);
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(physics.physics(), nullptr);
    EXPECT_EQ(physics.error(),
              "the physics module /x/vanride-physics.so is missing (reinstall vanride, or run with --physics none)");
}

// The built program copied into an install-like tree of its own,
// ROOT/games/vanride, whose physics module (ROOT/lib/games/vanride/...) each
// test puts there or not.
struct Outcome {
    // The exit code, or -1 when the command could not be started or did not end by exiting.
    int code;
    std::string output;  // stdout and stderr together
};

// The command is the test's own, quoted for the shell.
Outcome shell(const std::string& command) {
    Outcome r{-1, {}};
    // popen reads stdout only, so stderr is folded into it. In a pipeline the redirection belongs
    // to the last command alone.
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (!pipe) return r;
    // A line longer than the buffer arrives in pieces, which are joined again by the appending.
    std::array<char, 4096> buffer{};
    while (std::fgets(buffer.data(), buffer.size(), pipe)) r.output += buffer.data();
    const int status = pclose(pipe);
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

// The run's error lines (the log's lines are the game's own: "T info ...").
std::vector<std::string> errorLines(const std::string& output) {
    std::vector<std::string> lines;
    std::size_t at = 0;
    while (at < output.size()) {
        const std::size_t end = output.find('\n', at);
        const std::string line = output.substr(at, end == std::string::npos ? std::string::npos : end - at);
        if (line.starts_with("vanride: ")) lines.push_back(line);
        // A last line without a newline still counts: for "a\nvanride: b" the second round finds
        // no end, takes "vanride: b" whole and moves to the text's size, which ends the loop.
        at = end == std::string::npos ? output.size() : end + 1;
    }
    return lines;
}

// Builds the tree anew for each test. SetUp only works out where the module belongs and leaves it
// absent; a test that wants it there copies it in itself.
class PhysicsModuleFile : public ::testing::Test {
protected:
    void SetUp() override {
        const char* built = std::getenv("VANRIDE_APP");
        if (!built || !*built) GTEST_SKIP() << "VANRIDE_APP is not set (run through ctest)";
        builtDir = fs::path(built).parent_path();
        // Without a module file beside the built program there is nothing to take away or replace,
        // so these tests do not apply.
        if (!fs::exists(physicsModuleFile(builtDir))) GTEST_SKIP() << "this build links its physics in";
        root = fs::temp_directory_path() /
               ("vanride-physics-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root);
        fs::create_directories(root / "games");
        fs::copy_file(built, root / "games/vanride");
        program = root / "games/vanride";
        module = physicsModuleFile(root / "games");
        prefs = (root / "prefs.sqlite").string();
    }
    void TearDown() override {
        // SetUp may skip before root is named; then there is nothing to remove.
        if (!root.empty()) fs::remove_all(root);
    }
    // The arguments are added unquoted, so they may hold several options. The runs of one test
    // share one prefs file.
    Outcome run(const std::string& args) {
        return shell("'" + program.string() + "' --content '" + std::string(VANRIDE_CONTENT_DIR) + "' --prefs '" +
                     prefs + "' --headless " + args);
    }
    fs::path builtDir, root, program, module;
    std::string prefs;
};

TEST_F(PhysicsModuleFile, TheBootAndTheMenuNeedNoPhysicsAndTheProgramLinksNoBullet) {
    EXPECT_EQ(module, root / "lib/games/vanride/vanride-physics.so");
    // The menu loads at 6 seconds of game time, so 7 seconds take the run past it with no module
    // in place.
    auto r = run("--seconds 7");
    EXPECT_EQ(r.code, 0) << r.output;
    EXPECT_NE(r.output.find("6.000 info Loading scene 1 \"MainMenu\""), std::string::npos) << r.output;
    // With this variable set, the dynamic loader lists the libraries the program would map instead
    // of running it.
    auto libs = shell("LD_TRACE_LOADED_OBJECTS=1 '" + program.string() + "'");
    ASSERT_EQ(libs.code, 0) << libs.output;
    // Shows that the listing is a real one; an empty output would pass the checks for absence
    // below.
    EXPECT_NE(libs.output.find("libstdc++"), std::string::npos) << libs.output;
    for (const char* lib : {"libBullet", "libLinearMath"})
        EXPECT_EQ(libs.output.find(lib), std::string::npos) << lib << " is loaded at start:\n" << libs.output;
}

TEST_F(PhysicsModuleFile, ALevelWithoutTheModuleIsOneLineAndWithItPlays) {
    auto missing = run("--scene GamePlay --seconds 1");
    EXPECT_EQ(missing.code, 1) << missing.output;
    EXPECT_EQ(errorLines(missing.output),
              std::vector<std::string>{"vanride: the physics module " + module.string() +
                                       " is missing (reinstall vanride, or run with --physics none)"})
        << missing.output;
    // Nothing may follow the error, neither log lines nor a second message.
    EXPECT_TRUE(missing.output.ends_with("--physics none)\n")) << missing.output;
    EXPECT_TRUE(fs::exists(prefs));
    // Without physics the level needs no module.
    auto none = run("--scene GamePlay --seconds 1 --physics none");
    EXPECT_EQ(none.code, 0) << none.output;

    fs::create_directories(module.parent_path());
    fs::copy_file(physicsModuleFile(builtDir), module);
    auto played = run("--scene GamePlay --seconds 1");
    EXPECT_EQ(played.code, 0) << played.output;
    EXPECT_NE(played.output.find("info Loading scene 2 \"GamePlay\""), std::string::npos) << played.output;

    // Not a library, or one of another kind: one line each.
    for (const std::string& contents : {std::string("this is not a shared object\n"), std::string()}) {
        // copy_file refuses a target that exists, so the module of the round before has to go
        // first.
        fs::remove(module);
        if (contents.empty()) {
            // A real library, the maths library the program maps.
            auto where = shell("LD_TRACE_LOADED_OBJECTS=1 '" + program.string() +
                               "' | sed -n 's/.*libm\\.so[.0-9]* => \\([^ ]*\\).*/\\1/p'");
            const std::string library = where.output.substr(0, where.output.find('\n'));
            // If the listing named no maths library the path is empty, and the copy would throw
            // instead of failing with the output shown.
            ASSERT_TRUE(fs::is_regular_file(library)) << where.output;
            fs::copy_file(library, module);
        } else {
            std::ofstream(module) << contents;
        }
        auto r = run("--scene GamePlay --seconds 1");
        EXPECT_EQ(r.code, 1) << r.output;
        const auto lines = errorLines(r.output);
        ASSERT_EQ(lines.size(), 1u) << r.output;
        // rfind with position 0 looks only at the start of the line, so this is a test for a
        // prefix.
        EXPECT_EQ(lines[0].rfind("vanride: the physics module " + module.string() + " ", 0), 0u) << r.output;
        // The text file fails in the loader itself; the maths library loads but is not a physics
        // module, and so gets the other message.
        EXPECT_NE(lines[0].find(contents.empty() ? "is not this vanride's" : "cannot be loaded: "), std::string::npos)
            << r.output;
    }
}

}  // namespace
}  // namespace vanride
