// Each window test program draws on an X display of its own: a virtual
// server started before the first test and stopped after the last, so that
// the window tests run side by side, each with a server nobody else draws on.
// Its own server is what makes a run of them repeatable, so one is started
// even where a desktop display is set.
//
// The GL stack of the windows (Mesa, X) keeps what it allocates until the
// process ends, so leak reports are off for the window tests and for the game
// they start; every other sanitizer check stays on.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#include <sanitizer/lsan_interface.h>
#define VANRIDE_LEAK_CHECKS 1
#endif
#endif

namespace {

class VirtualDisplay final : public testing::Environment {
public:
    void SetUp() override {
#ifdef VANRIDE_LEAK_CHECKS
        __lsan_disable();
#endif
        std::string sanitizer = std::getenv("ASAN_OPTIONS") ? std::getenv("ASAN_OPTIONS") : "";
        ::setenv("ASAN_OPTIONS", (sanitizer + (sanitizer.empty() ? "" : ":") + "detect_leaks=0").c_str(), 1);
        // llvmpipe draws with two threads a window unless told otherwise: a
        // machine with few cores runs several windows rather than one fast.
        ::setenv("LP_NUM_THREADS", "2", 0);
        int fds[2];
        if (::pipe(fds) != 0) FAIL() << "no pipe for the virtual display";
        server_ = ::fork();
        if (server_ == 0) {
            // The server goes when this program goes, however it ends.
            ::prctl(PR_SET_PDEATHSIG, SIGTERM);
            ::close(fds[0]);
            const std::string fd = std::to_string(fds[1]);
            // Large enough for a portrait phone window as for a landscape one.
            ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "2560x2560x24", "+extension", "GLX",
                     "-noreset", "-nolisten", "tcp", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(fds[1]);
        if (server_ < 0) {
            ::close(fds[0]);
            FAIL() << "could not start Xvfb";
        }
        // The server writes its display number once it accepts clients.
        std::string number;
        char c = 0;
        while (::read(fds[0], &c, 1) == 1 && c != '\n') number += c;
        ::close(fds[0]);
        if (number.empty()) FAIL() << "Xvfb did not start (is the xvfb package installed?)";
        ::setenv("DISPLAY", (":" + number).c_str(), 1);
    }

    void TearDown() override {
        if (server_ <= 0) return;
        ::kill(server_, SIGTERM);
        ::waitpid(server_, nullptr, 0);
        server_ = -1;
    }

private:
    pid_t server_ = -1;
};

[[maybe_unused]] testing::Environment* const display = testing::AddGlobalTestEnvironment(new VirtualDisplay);

}  // namespace
