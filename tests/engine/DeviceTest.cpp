/*
 * Checks which addresses the device agrees to open and how it hands them to the system's launcher,
 * then its memory, connectivity and clock readings. A Device built on the spot has opening off, so
 * the address tests can judge acceptance and log lines without starting a process. The launcher
 * tests turn opening on after FakeLauncher has replaced PATH, so xdg-open resolves to a script
 * that records its arguments. The memory test works on the shared instance and puts the value
 * back.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/Device.h"
#include "support/LogCapture.h"

namespace vanride {
namespace {

using test::LogCapture;

struct UrlCase {
    const char* url;
    bool accepted;
};

TEST(Device, OpensOnlyHttpAndHttpsAddressesWithAHost) {
    // The refusals cover other schemes, an upper-case scheme, a missing host, spaces and control
    // characters, quotes and backticks, a user part before @, an empty or six-digit port, a host
    // starting with a hyphen, and bytes outside ASCII. A query, a fragment and a port such as 8080
    // are accepted.
    const UrlCase cases[] = {
        {"https://ok.example/path?q=1", true},
        {"http://ok.example", true},
        {"https://play.example/store/apps/details?id=com.example.van&hl=en#top", true},
        {"http://localhost:8080/privacy", true},
        {"javascript:alert(1)", false},
        {"file:///etc/passwd", false},
        {"ftp://files.example/", false},
        {"HTTP://ok.example", false},
        {"http://x; rm -rf", false},
        {"http://x;rm", false},
        {"", false},
        {"http://", false},
        {"https://", false},
        {"http:///path", false},
        {"https://?q=1", false},
        {" https://ok.example", false},
        {"https://ok.example/a b", false},
        {"https://ok.example/\tx", false},
        {"https://ok.example/\nfake", false},
        {"https://ok.example/`id`", false},
        {"https://ok.example/\"quoted\"", false},
        {"https://good.example@evil.example/", false},
        {"https://ok.example:/", false},
        {"https://ok.example:123456/", false},
        {"https://-ok.example/", false},
        {"https://ok.example/caf\xc3\xa9", false},
    };
    for (const UrlCase& c : cases) {
        SCOPED_TRACE(c.url);
        Device device;  // opening is off: nothing is started
        LogCapture log;
        EXPECT_EQ(device.openUrl(c.url), c.accepted);
        if (c.accepted) {
            EXPECT_EQ(device.lastOpenedUrl(), c.url);
            ASSERT_EQ(log.lines().size(), 1u);
            EXPECT_EQ(log.lines()[0].level, LogLevel::Info);
            EXPECT_EQ(log.lines()[0].message, std::string("Opening ") + c.url);
        } else {
            // The device is new for each case, so an empty last address shows that the refusal
            // stored nothing.
            EXPECT_EQ(device.lastOpenedUrl(), "");
            ASSERT_EQ(log.lines().size(), 1u);
            EXPECT_EQ(log.lines()[0].level, LogLevel::Error);
        }
    }
}

TEST(Device, RefusedAddressIsLoggedWithoutItsControlCharacters) {
    Device device;
    LogCapture log;
    ASSERT_TRUE(device.openUrl("https://ok.example/first"));
    // Drops the line of the accepted address, so that the count below covers the refusal alone.
    log.clear();
    // Written raw, the line break would make the rest of this address look like a log entry of its
    // own; it must appear as the four characters \x0a.
    EXPECT_FALSE(device.openUrl("http://a\n0.000 info Opening http://evil.example"));
    ASSERT_EQ(log.lines().size(), 1u);
    const std::string& message = log.lines()[0].message;
    EXPECT_EQ(message.find('\n'), std::string::npos);
    EXPECT_NE(message.find("\\x0a"), std::string::npos);
    EXPECT_EQ(device.lastOpenedUrl(), "https://ok.example/first") << "a refusal keeps the last address";
}

// Stands in for the browser launcher on PATH: it writes the arguments it got,
// one a line, to the file the test names.
class FakeLauncher {
public:
    // The script's folder becomes the whole PATH, not an addition to it, so no installed xdg-open
    // can be found. The script still runs because /bin/sh is named by its full path.
    FakeLauncher() {
        dir_ = std::filesystem::temp_directory_path() /
               ("vanride-device-test-" + std::to_string(::getpid()));
        // The process id in the name keeps test runs going on at the same time out of each other's
        // folder.
        std::filesystem::create_directories(dir_);
        out_ = dir_ / "args";
        const auto script = dir_ / "xdg-open";
        std::ofstream(script) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '"
                              << out_.string() << "'\n";
        ::chmod(script.c_str(), 0755);
        // Copied before the setenv below, which may invalidate the pointer getenv returned.
        if (const char* path = std::getenv("PATH")) oldPath_ = path;
        ::setenv("PATH", dir_.c_str(), 1);
    }
    ~FakeLauncher() {
        ::setenv("PATH", oldPath_.c_str(), 1);
        std::error_code ignored;
        // The overload with an error code doesn't throw on a failed removal, which in a destructor
        // would end the program.
        std::filesystem::remove_all(dir_, ignored);
    }
    void removeScript() { std::filesystem::remove(dir_ / "xdg-open"); }
    // Gives an empty string while the script has not yet written its file; the launcher test's
    // wait loop relies on that.
    std::string arguments() const {
        std::ifstream in(out_);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

private:
    std::filesystem::path dir_;
    std::filesystem::path out_;
    std::string oldPath_;
};

TEST(Device, StartsTheLauncherWithTheAddressAsOneArgumentAndNoShell) {
    FakeLauncher launcher;
    Device device;
    device.setOpenUrlEnabled(true);
    LogCapture log;
    // A shell would expand the $(...), strip the quotes and split at & and ;. Arriving unchanged
    // as a single line shows that none of this happened and that there was exactly one argument.
    const std::string url = "https://ok.example/a?b=$(touch%20x)&c='d';e";
    ASSERT_TRUE(device.openUrl(url));
    // Wait for the launcher (and any child another test left) to exit.
    while (launcher.arguments().empty() && ::waitpid(-1, nullptr, 0) > 0) {
    }
    EXPECT_EQ(launcher.arguments(), url + "\n");
    EXPECT_TRUE(log.contains("Opening " + url));
}

TEST(Device, MissingLauncherIsOneErrorLine) {
    FakeLauncher launcher;
    launcher.removeScript();
    Device device;
    device.setOpenUrlEnabled(true);
    LogCapture log;
    EXPECT_FALSE(device.openUrl("https://ok.example/"));
    // The address itself is fine, so "Opening" is logged first; the failed start then adds the
    // error and makes openUrl return false.
    ASSERT_EQ(log.lines().size(), 2u);
    EXPECT_EQ(log.lines()[0].message, "Opening https://ok.example/");
    EXPECT_EQ(log.lines()[1].level, LogLevel::Error);
    EXPECT_NE(log.lines()[1].message.find("xdg-open"), std::string::npos);
}

// MemTotal of /proc/meminfo in MB, for comparison with what the device reports.
long procMemTotalMB() {
    std::ifstream in("/proc/meminfo");
    std::string key;
    long kb = 0;
    // Reads the label at the start of each line and skips the rest of it until MemTotal: turns up.
    // The figure is in kB, so 2048000 gives 2000.
    while (in >> key) {
        if (key == "MemTotal:") {
            in >> kb;
            return kb / 1024;
        }
        in.ignore(1 << 12, '\n');
    }
    // Without the entry the result is -1, which the caller's check for a positive value turns into
    // a failure.
    return -1;
}

TEST(Device, MemoryComesFromTheSystemUnlessSet) {
    Device& device = Device::instance();
    const int fromSystem = device.systemMemoryMB();
    const long expected = procMemTotalMB();
    ASSERT_GT(expected, 0);
    EXPECT_NEAR(fromSystem, expected, 2);

    device.setSystemMemoryMB(1024);
    EXPECT_EQ(device.systemMemoryMB(), 1024);
    EXPECT_EQ(Device::instance().systemMemoryMB(), 1024);
    // Later users of the shared instance get the system's figure again, now as a set value.
    device.setSystemMemoryMB(fromSystem);
}

TEST(Device, InternetOverrideWins) {
    // Both values are tried because one of them could match the machine's real connection by
    // chance.
    Device device;
    device.setInternetOverride(false);
    EXPECT_FALSE(device.internetReachable());
    device.setInternetOverride(true);
    EXPECT_TRUE(device.internetReachable());
}

TEST(Device, NowIsTheFixedTimeWhenSetElseTheClock) {
    using namespace std::chrono;
    Device device;
    const auto fixed = sys_days{year{2024} / 2 / 29} + hours{23} + minutes{59};
    device.setFixedNow(fixed);
    EXPECT_EQ(device.now(), fixed);
    device.setFixedNow(std::nullopt);
    // The real time can't be known in advance, so the reading is held between two others taken
    // just before and just after it.
    const auto before = system_clock::now();
    const auto now = device.now();
    EXPECT_GE(now, before);
    EXPECT_LE(now, system_clock::now());
}

}  // namespace
}  // namespace vanride
