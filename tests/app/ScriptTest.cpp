// Scripted input: the file format and its play on the headless clock.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "app/InputPaths.h"
#include "app/Script.h"
#include "platform/Button.h"
#include "platform/RigidBody.h"
#include "platform/VehicleController.h"
#include "platform/VehicleRegistry.h"
#include "support/TestWorld.h"

namespace vanride {
namespace {

// For text that must be valid. A parse failure is recorded with its message and an empty script
// comes back, so the caller never dereferences an empty result. The errors expected further down
// start with the name qa.txt given here.
Script parsed(std::string_view text) {
    std::string error;
    auto script = Script::parse(text, "qa.txt", error);
    EXPECT_TRUE(script) << error;
    return script ? *script : Script{};
}

TEST(ScriptFile, ReadsEveryCommandAndSkipsBlankAndCommentLines) {
    Script s = parsed(
        "# pause at once\n"
        "\n"
        "at 12.5 press UI/Controls/PauseBtn   # the first stop\r\n"
        "hold throttle 1 for 3\n"
        "  hold steering -0.5 for 2\n"
        "wait 5\n"
        "waituntil shown UI/LevelCompletePanel\n"
        "waituntil hidden UI/BlackPanel within 30\n"
        "quit\n");
    // The path of the first command must end before the blanks, the trailing comment and the
    // carriage return on its line.
    const auto& c = s.commands();
    ASSERT_EQ(c.size(), 7u);
    EXPECT_EQ(c[0].kind, ScriptCommand::Kind::Press);
    EXPECT_EQ(c[0].path, "UI/Controls/PauseBtn");
    EXPECT_EQ(c[0].at, 12.5);
    EXPECT_EQ(c[0].line, 3u);
    EXPECT_EQ(c[1].kind, ScriptCommand::Kind::Hold);
    EXPECT_EQ(c[1].input, ScriptCommand::Input::Throttle);
    EXPECT_EQ(c[1].seconds, 3);
    EXPECT_EQ(c[2].input, ScriptCommand::Input::Steering);
    EXPECT_EQ(c[2].value, -0.5);
    // A command without an "at" has no time of its own, just as a waituntil without "within" has
    // no limit.
    EXPECT_FALSE(c[2].at);
    EXPECT_EQ(c[3].kind, ScriptCommand::Kind::Wait);
    EXPECT_EQ(c[4].kind, ScriptCommand::Kind::WaitUntil);
    EXPECT_TRUE(c[4].shown);
    EXPECT_FALSE(c[4].within);
    EXPECT_FALSE(c[5].shown);
    EXPECT_EQ(c[5].within, 30);
    EXPECT_EQ(c[6].kind, ScriptCommand::Kind::Quit);
    EXPECT_EQ(c[6].line, 9u);
}

TEST(ScriptFile, ABadLineIsOneErrorNamingFileAndLine) {
    struct Case {
        const char* line;
        const char* error;
    };
    // The numbers are probed at their edges: -1 is allowed for the throttle but not for the brake,
    // whose range starts at 0, and nan must be refused although common number parsers accept it.
    const Case cases[] = {
        {"jump 3", "qa.txt:2: unknown command 'jump' (press, hold, wait, waituntil, screenshot, quit)"},
        {"press", "qa.txt:2: use 'press PATH'"},
        {"press A B", "qa.txt:2: use 'press PATH'"},
        {"at soon press A", "qa.txt:2: 'at soon': the time is not a number of seconds (0 or more)"},
        {"at 3", "qa.txt:2: 'at' needs a command after its time"},
        {"at -1 quit", "qa.txt:2: 'at -1': the time is not a number of seconds (0 or more)"},
        {"hold throttle 2 for 1", "qa.txt:2: the throttle is a number from -1 to 1, not '2'"},
        {"hold brake -1 for 1", "qa.txt:2: the brake is a number from 0 to 1, not '-1'"},
        {"hold horn 1 for 1", "qa.txt:2: 'horn' is not an input (throttle, steering or brake)"},
        {"hold throttle 1 during 1", "qa.txt:2: use 'hold throttle|steering|brake VALUE for SECONDS'"},
        {"hold throttle 1 for ever", "qa.txt:2: 'ever' is not a number of seconds (0 or more)"},
        {"wait", "qa.txt:2: use 'wait SECONDS' (0 or more)"},
        {"wait nan", "qa.txt:2: use 'wait SECONDS' (0 or more)"},
        {"waituntil visible A", "qa.txt:2: use 'waituntil shown|hidden PATH [within SECONDS]'"},
        {"waituntil shown A within x", "qa.txt:2: 'x' is not a number of seconds (0 or more)"},
        {"quit now", "qa.txt:2: 'quit' takes nothing after it"},
        {"screenshot", "qa.txt:2: use 'screenshot PATH'"},
        {"screenshot a.png b.png", "qa.txt:2: use 'screenshot PATH'"},
    };
    for (const Case& c : cases) {
        std::string error;
        auto script = Script::parse(std::string("wait 1\n") + c.line + "\nquit\n", "qa.txt", error);
        EXPECT_FALSE(script) << c.line;
        EXPECT_EQ(error, c.error) << c.line;
    }
}

TEST(ScriptFile, AFileThatCannotBeReadIsOneError) {
    std::string error;
    EXPECT_FALSE(Script::load("/nonexistent/qa.txt", error));
    // No line number here: nothing was read that it could point into.
    EXPECT_EQ(error, "/nonexistent/qa.txt: the script cannot be read");
}

// Each test gets a new world whose clock starts at 0, which the times in the scripts count on.
class ScriptPlay : public ::testing::Test {
protected:
    ScriptRunner runner(std::string_view text) { return ScriptRunner(parsed(text)); }
    // Frames with the script before each, as the app runs them.
    ScriptRunner::State play(ScriptRunner& r, double until) {
        // `until` is a time on the world's clock, not a duration, so a second call goes on where
        // the first stopped. The 1e-9 keeps a clock that stands a rounding error short of `until`
        // from running one frame more.
        while (w.time() + 1e-9 < until) {
            auto state = r.beforeFrame(w.engine());
            // Quit and Failed return before the frame runs, so the clock still shows the moment
            // the script ended. After Done the world plays on to `until`.
            if (state == ScriptRunner::State::Quit || state == ScriptRunner::State::Failed) return state;
            w.frame();
        }
        return r.state();
    }
    test::TestWorld w;
};

TEST_F(ScriptPlay, PressesAButtonByPathAtItsTime) {
    SceneObject& ui = w.object("UI");
    SceneObject& pause = w.object("PauseBtn", &ui);
    SceneObject& panel = w.object("PausePanel", &ui, false);
    // Stays -1 if the handler is never called.
    int pressedAt = -1;
    pause.add<Button>().addClickHandler([&] {
        panel.setActive(true);
        // At 60 frames a second the frames 0 to 59 fill the first second, so the count is 60 when
        // the clock reaches 1 s.
        pressedAt = static_cast<int>(w.engine().frameCount());
    });
    auto r = runner("at 1 press UI/PauseBtn\n");
    // Stopping short of 1 s shows that the press does not come early.
    EXPECT_EQ(play(r, 0.9), ScriptRunner::State::Running);
    EXPECT_FALSE(panel.activeSelf());
    EXPECT_EQ(play(r, 2), ScriptRunner::State::Done);
    EXPECT_TRUE(panel.activeSelf());
    EXPECT_EQ(pressedAt, 60);  // before the frame that starts at 1 s
}

TEST_F(ScriptPlay, PressingWhatIsNoButtonFailsNamingTheLine) {
    w.object("UI");
    auto missing = runner("wait 0.5\npress UI/Nothing\n");
    EXPECT_EQ(play(missing, 2), ScriptRunner::State::Failed);
    EXPECT_EQ(missing.error(), "qa.txt:2: there is no object UI/Nothing in the scene \"Test\"");
    // This runner takes over the world where the first one left it, at about 0.5 s. UI exists but
    // has no Button, which must read differently from a path that leads nowhere.
    auto plain = runner("press UI\n");
    EXPECT_EQ(play(plain, 3), ScriptRunner::State::Failed);
    EXPECT_EQ(plain.error(), "qa.txt:1: UI is not a button");
}

TEST_F(ScriptPlay, WaitUntilShownGoesOnInTheFrameAfterTheObjectShows) {
    SceneObject& panel = w.object("LevelCompletePanel", nullptr, false);
    auto r = runner("waituntil shown LevelCompletePanel\nquit\n");
    EXPECT_EQ(play(r, 2.5), ScriptRunner::State::Running);
    panel.setActive(true);
    const double shownAt = w.time();
    // The wait that is now met and the quit after it are both handled in one beforeFrame call, so
    // play returns without running a frame.
    EXPECT_EQ(play(r, 10), ScriptRunner::State::Quit);
    EXPECT_NEAR(w.time(), shownAt, 1e-9);  // no frame ran in between
}

TEST_F(ScriptPlay, WaitUntilWithinFailsWhenTheTimeIsOut) {
    w.object("BlackPanel");
    auto r = runner("at 1 waituntil hidden BlackPanel within 2.5\nquit\n");
    EXPECT_EQ(play(r, 10), ScriptRunner::State::Failed);
    // The limit counts from the moment the wait begins, not from the start of the script: 1 + 2.5
    // = 3.5 s, give or take a frame.
    EXPECT_NEAR(w.time(), 3.5, 1.0 / 60 + 1e-9);
    EXPECT_EQ(r.error(), "qa.txt:1: BlackPanel was not hidden within 2.5 s");
}

TEST_F(ScriptPlay, HoldsADrivingInputForItsTimeWhileTheScriptGoesOn) {
    SceneObject& van = w.object("Van");
    van.add<RigidBody>();
    auto& controller = van.add<VehicleController>();
    // The test gives the runner no other link to the van than the registry's active player
    // vehicle.
    w.object("Vehicles").add<VehicleRegistry>().activePlayerVehicle = &controller;
    // A hold does not block the commands after it. The throttle is held from 1 to 4 s and the
    // steering from 2 to 3 s; the wait starts at 2 s, right after the second hold, so quit comes
    // at 4 s.
    auto r = runner("at 1 hold throttle 1 for 3\nat 2 hold steering -0.5 for 1\nwait 2\nquit\n");
    play(r, 1.5);
    EXPECT_EQ(controller.throttle, 1);
    EXPECT_EQ(controller.steering, 0);
    play(r, 2.2);
    EXPECT_EQ(controller.steering, -0.5f);
    // 3.4 s lies after the end of the steering at 3 s and before that of the throttle at 4 s.
    EXPECT_EQ(play(r, 3.4), ScriptRunner::State::Running);
    EXPECT_EQ(controller.steering, 0);  // its second is over
    EXPECT_EQ(controller.throttle, 1);
    EXPECT_EQ(play(r, 10), ScriptRunner::State::Quit);
    EXPECT_NEAR(w.time(), 4, 1.0 / 60 + 1e-9);
}

TEST_F(ScriptPlay, HeadlessAScreenshotSaysThereIsNothingToSaveAndGoesOn) {
    auto r = runner("at 1 screenshot shots/menu.png\nat 2 quit\n");
    EXPECT_EQ(play(r, 10), ScriptRunner::State::Quit);
    EXPECT_NEAR(w.time(), 2, 1e-9);
    // Without a shooter set, the command leaves one log line and the script still reaches its
    // quit.
    EXPECT_EQ(w.log().matching("Script: screenshot shots/menu.png: headless, there is no frame to save").size(), 1u);
    EXPECT_FALSE(std::filesystem::exists("shots/menu.png"));
}

TEST_F(ScriptPlay, EachScreenshotIsTakenAtItsTimeAndAFailedOneFailsTheRun) {
    std::vector<std::pair<std::string, double>> shots;
    auto r = runner("at 1 screenshot a.png\nat 2.5 screenshot b.png\nat 3 screenshot /nowhere/c.png\nquit\n");
    // Stands in for the code that saves pictures: true means saved, while false with `why` filled
    // in ends the script, with that text behind the file name and line number.
    r.setShooter([&](const std::filesystem::path& file, std::string& why) {
        if (file.string().starts_with("/nowhere")) {
            why = "there is no folder /nowhere to save /nowhere/c.png in";
            return false;
        }
        shots.emplace_back(file.string(), w.time());
        return true;
    });
    // Failed and not Quit: the command after the failed screenshot is not carried out.
    EXPECT_EQ(play(r, 10), ScriptRunner::State::Failed);
    ASSERT_EQ(shots.size(), 2u);
    EXPECT_EQ(shots[0].first, "a.png");
    EXPECT_NEAR(shots[0].second, 1, 1.0 / 60 + 1e-9);
    EXPECT_EQ(shots[1].first, "b.png");
    EXPECT_NEAR(shots[1].second, 2.5, 1.0 / 60 + 1e-9);
    EXPECT_EQ(w.log().matching("Script: saved a.png").size(), 1u);
    EXPECT_EQ(r.error(), "qa.txt:3: there is no folder /nowhere to save /nowhere/c.png in");
    EXPECT_NEAR(w.time(), 3, 1.0 / 60 + 1e-9);  // the run stopped there
}

TEST(PictureFile, AFolderADeviceOrAMissingFolderIsRefused) {
    // The process id keeps test runs side by side out of each other's folder; remove_all clears
    // what an earlier process with the same id may have left.
    const auto dir = std::filesystem::temp_directory_path() / ("vanride-picture-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir / "shots");
    // The temporary stream closes at the end of the statement, so the file is complete before it
    // is looked at.
    std::ofstream(dir / "old.png") << "an older picture";
    const std::string d = dir.string();
    struct Case {
        std::filesystem::path file;
        std::string fault;
    };
    // An empty fault means the file may be written. In the case old.png/a.png the parent exists
    // but is a plain file, and must count as a missing folder.
    const Case cases[] = {
        {dir / "new.png", ""},
        {dir / "old.png", ""},  // replaced
        {dir / "shots", d + "/shots is a folder, not a file"},
        {dir / "none" / "a.png", "there is no folder " + d + "/none to save " + d + "/none/a.png in"},
        {dir / "old.png" / "a.png", "there is no folder " + d + "/old.png to save " + d + "/old.png/a.png in"},
        {"/dev/null", "/dev/null is not a plain file"},
        {"", "no file named to save the picture in"},
    };
    for (const Case& c : cases) EXPECT_EQ(pictureFileFault(c.file), c.fault) << c.file;
    // A bare name has an empty parent path, which must be taken for the working folder and not for
    // a missing one.
    EXPECT_EQ(pictureFileFault("here.png"), "");  // in the working folder
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace vanride
