// Runs the built program as a player or a script would.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/store/SqlitePrefsStore.h"

namespace {

// Runs the built program as a child process through the shell and checks its exit code, its
// printed text and the files it leaves behind. The run helpers build a quoted command line, read
// the pipe to its end and return a Run. The fixture gives each test a folder of its own with a
// store path inside it, and removes the folder afterwards. Several tests open that store directly,
// to fill it before a run or to read what a run saved; they close it before the program opens the
// same file.
struct Run {
    // The exit status, or -1 when the pipe could not be opened or the shell did not exit normally,
    // so a failed launch matches none of the codes expected here.
    int code;
    std::string output;  // stdout and stderr together
};

// Read from the environment on each call. An unset variable gives an empty string, which SetUp
// turns into a skip before a command is built from it.
std::string app() {
    const char* path = std::getenv("VANRIDE_APP");
    return path ? path : "";
}

// The arguments here are the test's own constants, quoted for the shell.
Run run(const std::string& args) {
    // popen hands back stdout only, so 2>&1 folds stderr into it. The single quotes keep a program
    // path with spaces in one piece.
    std::string command = "'" + app() + "' " + args + " 2>&1";
    Run r{-1, {}};
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return r;
    // fgets fills at most 4095 characters and adds a terminator. A longer line arrives in pieces,
    // and appending them joins it again.
    std::array<char, 4096> buffer{};
    while (std::fgets(buffer.data(), buffer.size(), pipe)) r.output += buffer.data();
    // pclose waits for the child to end and returns a wait status, not an exit code; the macros on
    // the next line unpack it.
    int status = pclose(pipe);
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

// Runs with stdout sent to `output` (a shell redirection); returns stderr alone.
Run runInto(const std::string& args, const std::string& output) {
    // The order of the redirections matters. 2>&1 first points stderr at the pipe, then `output`
    // moves stdout alone; the other way round, both would end in the file and the pipe would stay
    // empty.
    std::string command = "'" + app() + "' " + args + " 2>&1 " + output;
    Run r{-1, {}};
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return r;
    std::array<char, 4096> buffer{};
    while (std::fgets(buffer.data(), buffer.size(), pipe)) r.output += buffer.data();
    int status = pclose(pipe);
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

class AppRun : public ::testing::Test {
protected:
    void SetUp() override {
        // A skip in SetUp returns at once and the test body does not run, so no test sees an empty
        // program path.
        if (app().empty()) GTEST_SKIP() << "VANRIDE_APP is not set (run through ctest)";
        // The test's name in the path keeps the tests of this fixture out of each other's files.
        dir = std::filesystem::temp_directory_path() /
              ("vanride-app-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // The same name can come up again in a later session, so what an interrupted run left
        // there is removed before the folder is made.
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        // Only the path is set; the file is not created. Tests rely on that to start from an empty
        // store, and to tell from the file's existence whether the program opened it.
        prefs = (dir / "prefs.sqlite").string();
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    std::filesystem::path dir;
    std::string prefs;
};

TEST_F(AppRun, BootsThroughTheSplashIntoTheMenuAtSixSeconds) {
    // Seven seconds leave one second after the scene change expected at 6.
    auto r = run("--headless --seconds 7 --prefs '" + prefs + "'");
    EXPECT_EQ(r.code, 0) << r.output;
    EXPECT_NE(r.output.find("2.000 info Ads: show banner slot 3"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("6.000 info Loading scene 1 \"MainMenu\""), std::string::npos) << r.output;
}

TEST_F(AppRun, WithoutAdsNothingOfThemIsLogged) {
    auto r = run("--headless --seconds 7 --ads absent --prefs '" + prefs + "'");
    EXPECT_EQ(r.code, 0) << r.output;
    EXPECT_EQ(r.output.find("Ads:"), std::string::npos) << r.output;
    // The menu still loads at 6.000, the same time as with ads, so the splash does not wait on
    // them.
    EXPECT_NE(r.output.find("6.000 info Loading scene 1 \"MainMenu\""), std::string::npos) << r.output;
}

TEST_F(AppRun, ABadOptionIsOneLineAndExitCodeTwo) {
    auto r = run("--seconds soon");
    EXPECT_EQ(r.code, 2);
    // Comparing the whole output, not searching in it, proves that nothing else was printed on
    // either stream.
    EXPECT_EQ(r.output, "vanride: --seconds: 'soon' is not a number of seconds (0 or more) (see vanride --help)\n");
}

TEST_F(AppRun, StartsALevelStraightFromTheCommandLine) {
    // Level place 3 opens content L4, whose intro hands over at 16 s.
    auto r = run("--headless --seconds 17 --ads present --scene GamePlay --level 3 --prefs '" + prefs + "'");
    EXPECT_EQ(r.code, 0) << r.output;
    EXPECT_NE(r.output.find("0.000 info Loading scene 2 \"GamePlay\""), std::string::npos) << r.output;
    // The newline is part of the match, so a longer number that begins with 3 does not pass.
    EXPECT_NE(r.output.find("info 3\n"), std::string::npos) << r.output;  // the armed level's place
    EXPECT_NE(r.output.find("Ads: show banner slot 0"), std::string::npos) << r.output;

    // A scene name is looked up only in the content, yet an unknown one ends like a bad option,
    // with code 2.
    auto unknown = run("--headless --seconds 1 --scene Moon --prefs '" + prefs + "'");
    EXPECT_EQ(unknown.code, 2);
    EXPECT_NE(unknown.output.find("there is no scene \"Moon\""), std::string::npos) << unknown.output;
}

TEST_F(AppRun, HelpListsTheOptions) {
    auto r = run("--help");
    EXPECT_EQ(r.code, 0);
    // Only the presence of each name is checked, so the help text can be reworded or reordered
    // freely.
    for (const char* option : {"--headless", "--seconds", "--prefs", "--print-prefs", "--check-content", "--ads",
                               "--offline", "--memory-mb", "--window", "--fullscreen", "--renderer", "--screenshot",
                               "--script", "--trace", "--help"})
        EXPECT_NE(r.output.find(option), std::string::npos) << option;
}

TEST_F(AppRun, WithoutADisplayTheWindowSaysSoInOneLineAndTheStoreIsKept) {
    // The window needs an X display; without one the game says so and stops
    // cleanly. (The window itself is tested under a virtual display.)
    const char* display = std::getenv("DISPLAY");
    // A copy is needed because the pointer from getenv may not survive the unsetenv below.
    const std::string saved = display ? display : "";
    // The child inherits this process's environment, so the variable has to go here, before the
    // run.
    unsetenv("DISPLAY");
    auto r = run("--seconds 1 --prefs '" + prefs + "'");
    // Restored before any expectation, so that later tests in this process find their display
    // again. An empty value counts as unset and stays unset.
    if (!saved.empty()) setenv("DISPLAY", saved.c_str(), 1);
    EXPECT_EQ(r.code, 1) << r.output;
    // That one line and nothing else: the game does not start without it.
    EXPECT_EQ(r.output, "vanride: there is no display to open the window on: run with --headless, or under "
                        "xvfb-run -a\n");
    // The store is opened before the window, so its file exists although the game never started.
    // For a bad path or script the tests below expect the opposite.
    EXPECT_TRUE(std::filesystem::exists(prefs));
}

// Reads the bytes as they are, so traces can be compared exactly. A file that cannot be opened
// gives an empty string, the same as an empty file.
std::string fileText(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST_F(AppRun, TwoTracedRunsOfTheSameLineAndStorePrintTheSameTrace) {
    const std::string line = "--headless --seconds 40 --scene GamePlay --level 0 --trace --prefs ";
    // Each run gets its own new store. With a shared one, the second run would start from what the
    // first had saved and could trace differently.
    auto first = runInto(line + "'" + (dir / "a.sqlite").string() + "'", "> '" + (dir / "a.txt").string() + "'");
    auto second = runInto(line + "'" + (dir / "b.sqlite").string() + "'", "> '" + (dir / "b.txt").string() + "'");
    ASSERT_EQ(first.code, 0) << first.output;
    ASSERT_EQ(second.code, 0) << second.output;
    const std::string trace = fileText(dir / "a.txt");
    EXPECT_EQ(trace, fileText(dir / "b.txt"));
    // rfind with position 0 can only match at the start, so this asks whether the trace begins
    // with that line.
    EXPECT_EQ(trace.rfind("0.000 load scene 2 \"GamePlay\"\n", 0), 0u) << trace;
    EXPECT_NE(trace.find(" advert banner 0\n"), std::string::npos) << trace;
    EXPECT_NE(trace.find(" show "), std::string::npos) << trace;
    EXPECT_NE(trace.find(" hide "), std::string::npos) << trace;
    EXPECT_TRUE(trace.ends_with("40.000 store saved\n")) << trace;

    // Untraced, the output carries none of it.
    auto plain = runInto("--headless --seconds 40 --scene GamePlay --level 0 --prefs '" + (dir / "c.sqlite").string() + "'",
                         "> '" + (dir / "c.txt").string() + "'");
    EXPECT_EQ(plain.code, 0) << plain.output;
    // An empty file also shows that the log goes to stderr: on stdout this run prints nothing at
    // all.
    EXPECT_EQ(fileText(dir / "c.txt"), "");
}

TEST_F(AppRun, TheTraceShowsTheMenusStoreWritesAtTheirTime) {
    auto r = runInto("--headless --seconds 7 --trace --prefs '" + prefs + "'", "> '" + (dir / "t.txt").string() + "'");
    ASSERT_EQ(r.code, 0) << r.output;
    const std::string trace = fileText(dir / "t.txt");
    EXPECT_NE(trace.find("6.000 load scene 1 \"MainMenu\"\n"), std::string::npos) << trace;
    // The match starts at the space after the time, so this write may come at any moment of the
    // run, unlike the lines above and below.
    EXPECT_NE(trace.find(" store Levels0 int 1\n"), std::string::npos) << trace;
    EXPECT_NE(trace.find("2.000 advert banner 3\n"), std::string::npos) << trace;
}

TEST_F(AppRun, AScriptPressesAButtonByPathAndWaitsForWhatItShows) {
    // The paths must match the scene's object names letter for letter, odd spellings included.
    // Each wait has a limit, so a button that never shows ends the run instead of hanging it.
    std::ofstream(dir / "pause.txt") << "# pause the first level\n"
                                        "waituntil shown UI/Controls/PauseBtn within 40\n"
                                        "press UI/Controls/PauseBtn\n"
                                        "waituntil shown UI/PasuedPanel within 10\n"
                                        "quit\n";
    // No --seconds: the script quits the run itself.
    auto r = runInto("--headless --scene GamePlay --level 0 --trace --script '" + (dir / "pause.txt").string() +
                         "' --prefs '" + prefs + "'",
                     "> '" + (dir / "t.txt").string() + "'");
    ASSERT_EQ(r.code, 0) << r.output;
    const std::string trace = fileText(dir / "t.txt");
    // find gives the first such line, so the comparison below is between the first time the
    // controls hide and the first time the panel shows.
    const auto controls = trace.find(" hide UI/Controls\n");
    const auto paused = trace.find(" show UI/PasuedPanel\n");
    ASSERT_NE(controls, std::string::npos) << trace;
    ASSERT_NE(paused, std::string::npos) << trace;
    EXPECT_LT(controls, paused);
    // The script's messages are log lines, so they are looked for in stderr and not in the trace
    // file.
    EXPECT_NE(r.output.find(" info Script: quit"), std::string::npos) << r.output;
}

TEST_F(AppRun, WaitUntilRunsOnTheHeadlessClock) {
    // The menu loads at 6 s and shows its profile panel in its first frame.
    std::ofstream(dir / "menu.txt") << "waituntil shown UI/ProfillePanel\nquit\n";
    auto shown = run("--headless --script '" + (dir / "menu.txt").string() + "' --prefs '" + prefs + "'");
    EXPECT_EQ(shown.code, 0) << shown.output;
    // One frame of a sixtieth of a second after the load: 6 + 1/60 = 6.0167, printed as 6.017.
    EXPECT_NE(shown.output.find("6.017 info Script: quit\n"), std::string::npos) << shown.output;

    // The first wait is met at 6.017 and the panel then stays open, so the second runs out 3 s
    // later, at 9.017, long before the 60 s limit.
    std::ofstream(dir / "late.txt") << "waituntil shown UI/ProfillePanel\nwaituntil hidden UI/ProfillePanel within 3\n";
    // A fresh store again: the first run's profile would open the main menu
    // instead. The trace's last line, the closing save, shows when the run ended.
    auto late = runInto("--headless --seconds 60 --trace --script '" + (dir / "late.txt").string() + "' --prefs '" +
                            (dir / "late.sqlite").string() + "'",
                        "> '" + (dir / "t.txt").string() + "'");
    // A script that fails while playing gives 1; one that cannot be read or parsed gives 2.
    EXPECT_EQ(late.code, 1) << late.output;
    // The leading newline pins the whole time, so that 19.017 would not match.
    EXPECT_TRUE(fileText(dir / "t.txt").ends_with("\n9.017 store saved\n")) << fileText(dir / "t.txt");
    EXPECT_TRUE(late.output.ends_with("vanride: " + (dir / "late.txt").string() +
                                      ":2: UI/ProfillePanel was not hidden within 3 s\n"))
        << late.output;
}

TEST_F(AppRun, ABadScriptLineIsOneErrorLineAndExitCodeTwo) {
    // The first line is valid on purpose: the error on the second must come up before anything is
    // played.
    std::ofstream(dir / "bad.txt") << "wait 1\nhold throttle full for 2\n";
    auto r = run("--headless --script '" + (dir / "bad.txt").string() + "' --prefs '" + prefs + "'");
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(r.output, "vanride: " + (dir / "bad.txt").string() +
                            ":2: the throttle is a number from -1 to 1, not 'full'\n");
    EXPECT_FALSE(std::filesystem::exists(prefs));  // nothing was touched

    auto missing = run("--headless --script '" + (dir / "none.txt").string() + "' --prefs '" + prefs + "'");
    EXPECT_EQ(missing.code, 2);
    EXPECT_EQ(missing.output, "vanride: " + (dir / "none.txt").string() + ": the script cannot be read\n");
}

// A path of the wrong kind is one line and exit code 2, before the store is
// opened: a folder as the script or the store, a device that never ends as
// the script, a file as the content folder.
TEST_F(AppRun, APathOfTheWrongKindIsOneLineAndExitCodeTwo) {
    const std::string folder = dir.string();
    std::ofstream(dir / "file.txt") << "quit\n";
    const std::string file = (dir / "file.txt").string();
    // `line` is the expected message without the "vanride: " prefix and the final newline, which
    // the loop adds.
    struct Case {
        std::string args;
        std::string line;
    };
    // One byte past the largest script (a device that never ends, such as
    // /dev/zero, stops there too).
    std::string tooLong(1024 * 1024 + 1, ' ');
    // Five characters replace five, so the size stays 1048577 bytes. The script is otherwise
    // valid, which leaves its length as the only reason to refuse it.
    tooLong.replace(0, 5, "quit\n");
    std::ofstream(dir / "long.txt") << tooLong;
    const std::string longFile = (dir / "long.txt").string();
    // --seconds bounds a run that wrongly goes ahead.
    const Case cases[] = {
        {"--headless --seconds 2 --script '" + folder + "'", folder + ": the script is a folder, not a file"},
        {"--headless --seconds 2 --script .", ".: the script is a folder, not a file"},
        {"--headless --seconds 2 --script '" + longFile + "'",
         longFile + ": the script is longer than 1048576 bytes (1 MiB)"},
        {"--headless --seconds 1 --content '" + file + "'", "--content: " + file + " is not a folder"},
        {"--check-content --content '" + file + "'", "--content: " + file + " is not a folder"},
        {"--check-content --content '" + folder + "/none'", "--content: there is no folder " + folder + "/none"},
        {"--headless --seconds 1 --prefs '" + folder + "'", "--prefs: " + folder + " is a folder, not a file"},
        {"--print-prefs --prefs '" + folder + "'", "--prefs: " + folder + " is a folder, not a file"},
        {"--seconds 1 --screenshot '" + folder + "'", "--screenshot: " + folder + " is a folder, not a file"},
        {"--seconds 1 --screenshot '" + folder + "/none/a.png'",
         "--screenshot: there is no folder " + folder + "/none to save " + folder + "/none/a.png in"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        // Cases that test --prefs itself bring their own; the others get the fixture's path, so
        // that no run uses the default store.
        const bool ownsPrefs = c.args.find("--prefs") != std::string::npos;
        auto r = run(c.args + (ownsPrefs ? "" : " --prefs '" + prefs + "'"));
        // The screenshot cases run without --headless and still expect 2, not the 1 of a missing
        // display, so the path has to be checked before the window is opened.
        EXPECT_EQ(r.code, 2);
        EXPECT_EQ(r.output, "vanride: " + c.line + "\n");
        EXPECT_FALSE(std::filesystem::exists(prefs));  // nothing was touched
    }
    // A script of exactly the largest size still runs.
    std::string longest(1024 * 1024, ' ');
    // Again the size is unchanged, at 1048576 bytes: the limit itself is allowed and one byte more
    // is not.
    longest.replace(0, 5, "quit\n");
    std::ofstream(dir / "longest.txt") << longest;
    auto r = run("--headless --script '" + (dir / "longest.txt").string() + "' --prefs '" + prefs + "'");
    EXPECT_EQ(r.code, 0) << r.output;
}

// A first run that ends after the first-start save (6 s) and before the
// profile is saved asks for the profile again at the next start.
TEST_F(AppRun, AFirstRunEndedBeforeTheProfileWasSavedAsksForItAgain) {
    auto first = run("--headless --seconds 7 --prefs '" + prefs + "'");
    ASSERT_EQ(first.code, 0) << first.output;
    {
        // The inner scope closes the store before the second run opens it. The asserts confirm the
        // state the test depends on: the panel is marked as shown, but no name is stored.
        auto store = vanride::SqlitePrefsStore::open(prefs);
        ASSERT_EQ(store->getInt("ProfilePanel"), 1);
        ASSERT_FALSE(store->hasKey("PlayerName"));
    }
    // The panel is due just after 6 s, so 8 s leaves some room. If it does not show, the script
    // fails and the exit code is no longer 0.
    std::ofstream(dir / "asks.txt") << "waituntil shown UI/ProfillePanel within 8\nquit\n";
    auto second = run("--headless --script '" + (dir / "asks.txt").string() + "' --prefs '" + prefs + "'");
    EXPECT_EQ(second.code, 0) << second.output;
}

TEST_F(AppRun, TheShippedContentChecksClean) {
    auto r = run("--check-content");
    EXPECT_EQ(r.code, 0) << r.output;
    EXPECT_NE(r.output.find("content ok"), std::string::npos);
}

TEST_F(AppRun, ABrokenSceneFileFailsTheCheckWithItsName) {
    auto content = dir / "content";
    std::filesystem::create_directories(content);
    std::ofstream(content / "build.json") << R"({"scenes":[{"index":0,"name":"Boot","file":"Boot.json"}]})";
    // The JSON itself is well formed; only the component type is unknown, so the check must look
    // inside the objects to find it.
    std::ofstream(content / "Boot.json") << R"({"name":"Boot","objects":[{"name":"S","components":[{"type":"Nope"}]}]})";
    auto r = run("--check-content --content '" + content.string() + "'");
    EXPECT_NE(r.code, 0);
    EXPECT_NE(r.output.find("Boot.json"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("Nope"), std::string::npos) << r.output;
}

TEST_F(AppRun, PrintPrefsListsEveryKeySortedWithItsKind) {
    // A store that does not exist yet prints nothing and is not an error.
    auto empty = run("--print-prefs --prefs '" + prefs + "'");
    EXPECT_EQ(empty.code, 0);
    EXPECT_EQ(empty.output, "");
    {
        auto store = vanride::SqlitePrefsStore::open(prefs);
        // The keys go in unsorted, so the sorted listing below cannot come from the order of
        // writing.
        store->setInt("TotalCash", 1500);
        // Tabs separate the printed columns, so a tab inside a value has to come out as \t or the
        // line would gain a fourth column.
        store->setString("PlayerName", "Ana\tB");
        store->setFloat("MusicVolume", 0.5f);
        store->setInt("Levels0", 1);
    }  // closing commits
    auto r = run("--print-prefs --prefs '" + prefs + "'");
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.output,
              "Levels0\tint\t1\n"
              "MusicVolume\tfloat\t0.5\n"
              "PlayerName\tstring\tAna\\tB\n"
              "TotalCash\tint\t1500\n");
}

// A stored name that holds control characters (a terminal's colour codes, a
// bell, a carriage return) is printed escaped as the log writes them, never
// raw; a backslash is doubled so that the escapes stay unambiguous.
TEST_F(AppRun, PrintPrefsEscapesEveryControlCharacter) {
    {
        auto store = vanride::SqlitePrefsStore::open(prefs);
        store->setString("PlayerName", "\x1b[31mRed\x07\r\x7f");
        // This value is a real backslash followed by the letters x1b, not an escape character.
        // Doubling the backslash in the output keeps it apart from the escaped byte in PlayerName.
        store->setString("Path", "C:\\x1b");
        // Keys are escaped as well as values.
        store->setString("Key\x01", "v");
    }
    auto r = run("--print-prefs --prefs '" + prefs + "'");
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.output,
              "Key\\x01\tstring\tv\n"
              "Path\tstring\tC:\\\\x1b\n"
              "PlayerName\tstring\t\\x1b[31mRed\\x07\\r\\x7f\n");
}

// Output that cannot be written is a failure with one line, not a silent 0.
TEST_F(AppRun, OutputThatCannotBeWrittenFailsWithOneLine) {
    {
        auto store = vanride::SqlitePrefsStore::open(prefs);
        store->setInt("TotalCash", 1500);
    }
    struct Case {
        std::string args;
        std::string output;
        std::string reason;
    };
    // /dev/full can be opened but refuses every write for lack of space, while >&- starts the
    // program with stdout closed. The two fail with different system errors, and the message must
    // carry the right one.
    const Case cases[] = {
        {"--help", ">/dev/full", "No space left on device"},
        {"--version", ">/dev/full", "No space left on device"},
        {"--print-prefs --prefs '" + prefs + "'", ">/dev/full", "No space left on device"},
        {"--check-content", ">/dev/full", "No space left on device"},
        {"--help", ">&-", "Bad file descriptor"},
        {"--print-prefs --prefs '" + prefs + "'", ">&-", "Bad file descriptor"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args + " " + c.output);
        // Stdout is the broken stream here, so the message can only be read from stderr, which
        // runInto returns.
        auto r = runInto(c.args, c.output);
        EXPECT_NE(r.code, 0);
        EXPECT_EQ(r.output, "vanride: could not write the output (" + c.reason + ")\n");
    }
    // The store it read is untouched.
    EXPECT_EQ(vanride::SqlitePrefsStore::open(prefs)->getInt("TotalCash"), 1500);
    // The same command with a working output gives 0, so the failures above come from the writing
    // and not from the redirection.
    EXPECT_EQ(runInto("--help", ">/dev/null").code, 0);
}

TEST_F(AppRun, ACorruptStoreIsMovedAsideAndTheGameGoesOn) {
    // Plain text lacks the header of an SQLite file, so it cannot be opened as a database.
    std::ofstream(prefs) << "this is not a database, it is a shopping list";
    auto r = run("--headless --seconds 1 --prefs '" + prefs + "'");
    EXPECT_EQ(r.code, 0) << r.output;
    // Exactly one file with "corrupt" in its name is expected: none would mean the old bytes were
    // lost, and more that one start moved files aside repeatedly.
    int asides = 0;
    for (auto& e : std::filesystem::directory_iterator(dir))
        if (e.path().filename().string().find("corrupt") != std::string::npos) ++asides;
    EXPECT_EQ(asides, 1) << r.output;
}

}  // namespace
