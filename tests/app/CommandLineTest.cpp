#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/CommandLine.h"

namespace vanride {
namespace {

CommandLine::Result parse(std::vector<std::string_view> args) { return CommandLine::parse(args); }

TEST(CommandLine, ParsesEveryOption) {
    auto r = parse({"--headless", "--seconds", "7", "--prefs", "/tmp/x.sqlite", "--ads", "absent", "--offline",
                    "--memory-mb=4000", "--content", "c", "--scene", "GamePlay", "--level", "3"});
    ASSERT_TRUE(r.line) << r.error;
    EXPECT_TRUE(r.line->headless);
    EXPECT_DOUBLE_EQ(*r.line->seconds, 7);
    EXPECT_EQ(*r.line->prefsPath, "/tmp/x.sqlite");
    EXPECT_FALSE(r.line->adsPresent);
    EXPECT_TRUE(r.line->offline);
    EXPECT_EQ(*r.line->memoryMB, 4000);
    EXPECT_EQ(*r.line->contentDir, "c");
    EXPECT_EQ(*r.line->scene, "GamePlay");
    EXPECT_EQ(*r.line->level, 3);
}

TEST(CommandLine, ParsesTheWindowOptions) {
    auto r = parse({"--window", "1920x1080", "--fullscreen", "--renderer", "software", "--seconds", "3",
                    "--screenshot", "/tmp/shot.png", "--demo-drive"});
    ASSERT_TRUE(r.line) << r.error;
    EXPECT_EQ(r.line->windowWidth, 1920);
    EXPECT_EQ(r.line->windowHeight, 1080);
    EXPECT_TRUE(r.line->fullscreen);
    EXPECT_EQ(r.line->renderer, CommandLine::Renderer::Software);
    EXPECT_EQ(*r.line->screenshot, "/tmp/shot.png");
    EXPECT_TRUE(r.line->demoDrive);
    r = parse({"--renderer=opengl"});
    ASSERT_TRUE(r.line) << r.error;
    EXPECT_EQ(r.line->renderer, CommandLine::Renderer::OpenGL);
    EXPECT_EQ(r.line->windowWidth, 1280);
    EXPECT_EQ(r.line->windowHeight, 720);
}

TEST(CommandLine, DefaultsRunWithAdsInAWindow) {
    auto r = parse({});
    ASSERT_TRUE(r.line);
    EXPECT_FALSE(r.line->headless);
    EXPECT_TRUE(r.line->adsPresent);
    EXPECT_FALSE(r.line->seconds);
}

struct BadLine {
    std::vector<std::string_view> args;
    std::string error;
};

class CommandLineErrors : public ::testing::TestWithParam<BadLine> {};

TEST_P(CommandLineErrors, NamesWhatIsWrong) {
    auto r = CommandLine::parse(GetParam().args);
    EXPECT_FALSE(r.line);
    EXPECT_EQ(r.error, GetParam().error);
}

INSTANTIATE_TEST_SUITE_P(
    Table, CommandLineErrors,
    ::testing::Values(BadLine{{"--bogus"}, "unknown option '--bogus'"},
                      BadLine{{"play"}, "unknown option 'play'"},
                      BadLine{{"--seconds"}, "option --seconds needs a number of seconds"},
                      BadLine{{"--seconds", "abc"}, "--seconds: 'abc' is not a number of seconds (0 or more)"},
                      BadLine{{"--seconds", "-1"}, "--seconds: '-1' is not a number of seconds (0 or more)"},
                      BadLine{{"--seconds", "inf"}, "--seconds: 'inf' is not a number of seconds (0 or more)"},
                      BadLine{{"--seconds", "7s"}, "--seconds: '7s' is not a number of seconds (0 or more)"},
                      BadLine{{"--ads", "maybe"}, "--ads: 'maybe' is neither 'present' nor 'absent'"},
                      BadLine{{"--ads"}, "option --ads needs 'present' or 'absent'"},
                      BadLine{{"--memory-mb", "0"}, "--memory-mb: '0' is not a positive whole number"},
                      BadLine{{"--memory-mb", "4k"}, "--memory-mb: '4k' is not a positive whole number"},
                      BadLine{{"--prefs"}, "option --prefs needs a file path"},
                      BadLine{{"--prefs="}, "option --prefs needs a file path"},
                      BadLine{{"--headless=yes"}, "option --headless takes no value"},
                      BadLine{{"--level", "5"}, "--level: '5' is not a level from 0 to 4"},
                      BadLine{{"--level", "-1"}, "--level: '-1' is not a level from 0 to 4"},
                      BadLine{{"--scene"}, "option --scene needs a scene name"},
                      BadLine{{"--window", "big"}, "--window: 'big' is not a size from 320x240 to 7680x4320"},
                      BadLine{{"--window", "100x100"}, "--window: '100x100' is not a size from 320x240 to 7680x4320"},
                      BadLine{{"--window", "1280x"}, "--window: '1280x' is not a size from 320x240 to 7680x4320"},
                      BadLine{{"--renderer", "vulkan"}, "--renderer: 'vulkan' is neither 'opengl' nor 'software'"},
                      BadLine{{"--screenshot", "a.png"}, "option --screenshot needs --seconds: the frame to save is the last"},
                      BadLine{{"--headless", "--seconds", "1", "--screenshot", "a.png"},
                              "option --screenshot needs the window, not --headless"}));

}  // namespace
}  // namespace vanride
