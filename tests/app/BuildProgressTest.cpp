// scripts/run shows the build's progress through scripts/progress when its
// output is not a terminal: a line at each tenth of ninja's steps, and every
// compiler message in full.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

struct Result {
    // Stays -1 when the pipe could not be opened or the script did not exit normally, so neither
    // case can pass for exit code 0 or 2.
    int code = -1;
    std::string output;
};

// Feeds `input` to scripts/progress with `args`.
Result progress(const std::string& input, const std::string& args = "run") {
    const fs::path script = fs::path(VANRIDE_CONTENT_DIR).parent_path() / "scripts" / "progress";
    // Calls within one test share this path, which works because each call removes the file before
    // it returns. The test's name keeps different tests apart when they run at the same time.
    const fs::path in = fs::temp_directory_path() /
                        ("vanride-progress-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                         "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before the shell opens it.
    std::ofstream(in) << input;
    // The paths are quoted against spaces, but `args` is not: an empty string must give no
    // argument at all, not an empty one. Error output is merged in, so a usage message also lands
    // in `output`.
    const std::string command = "'" + script.string() + "' " + args + " < '" + in.string() + "' 2>&1";
    Result r;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        std::array<char, 4096> buffer{};
        while (std::fgets(buffer.data(), buffer.size(), pipe)) r.output += buffer.data();
        // The script's output has been read to its end by now; pclose then waits for the shell and
        // returns a wait status, not the exit code itself.
        const int status = pclose(pipe);
        r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    fs::remove(in);
    return r;
}

// Both ends are included: steps(1, 3, 4) gives [1/4], [2/4] and [3/4].
std::string steps(int from, int to, int total) {
    std::string s;
    for (int i = from; i <= to; ++i)
        s += "[" + std::to_string(i) + "/" + std::to_string(total) + "] Building CXX object step" +
             std::to_string(i) + ".o\n";
    return s;
}

TEST(BuildProgress, ATenthOfTheWayALineAndCompilerMessagesInFull) {
    const std::string warning = "src/app/App.cpp:12:3: warning: unused variable 'x' [-Wunused-variable]\n";
    // The warning follows step 57 of 120, which is 47.5%, so it must appear between the 40% line
    // (step 48) and the 50% line (step 60).
    auto r = progress(steps(1, 57, 120) + warning + steps(58, 120, 120));
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.output,
              "run: build started, 120 steps\n"
              "run: build 10% (12 of 120 steps)\n"
              "run: build 20% (24 of 120 steps)\n"
              "run: build 30% (36 of 120 steps)\n"
              "run: build 40% (48 of 120 steps)\n" +
                  warning +
                  "run: build 50% (60 of 120 steps)\n"
                  "run: build 60% (72 of 120 steps)\n"
                  "run: build 70% (84 of 120 steps)\n"
                  "run: build 80% (96 of 120 steps)\n"
                  "run: build 90% (108 of 120 steps)\n"
                  "run: build 100% (120 of 120 steps)\n");
}

TEST(BuildProgress, AFailedStepIsShownWhole) {
    const std::string failed =
        "FAILED: CMakeFiles/vanride.dir/src/app/main.cpp.o\n"
        "src/app/main.cpp:3:1: error: expected ';' before '}' token\n"
        "ninja: build stopped: subcommand failed.\n";
    // With 4 steps each one passes more than a tenth: 25% is reported as 20% and 75% as 70%,
    // rounded down, and the tenths between get no line of their own.
    auto r = progress(steps(1, 3, 4) + failed);
    EXPECT_EQ(r.output, "run: build started, 4 steps\nrun: build 20% (1 of 4 steps)\n"
                        "run: build 50% (2 of 4 steps)\nrun: build 70% (3 of 4 steps)\n" +
                            failed);
}

TEST(BuildProgress, NothingToBuildSaysSoAndABadLineIsRefused) {
    EXPECT_EQ(progress("ninja: no work to do.\n").output, "run: the build is up to date\n");
    // Without a prefix argument the lines begin with "build". A single step goes straight to 100%.
    EXPECT_EQ(progress("[1/1] Linking CXX executable vanride\n", "").output,
              "build: build started, 1 steps\nbuild: build 100% (1 of 1 steps)\n");
    auto bad = progress("", "--fast");
    EXPECT_EQ(bad.code, 2);
    EXPECT_EQ(bad.output, "usage: scripts/progress [PREFIX] (reads a ninja build's output)\n");
}

}  // namespace
