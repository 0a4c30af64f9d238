#include "platform/Device.h"

#include <sys/types.h>

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#else
#include <ifaddrs.h>
#include <net/if.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/sysinfo.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <type_traits>

#include "platform/Log.h"

namespace vanride {

static_assert(std::is_same_v<pid_t, int>, "children_ keeps process ids as int");

#ifdef __EMSCRIPTEN__
// In a browser: the device's memory as the browser rounds it (in GB, where
// it tells), whether it is online, and links opened in a new tab with no
// way back to the game's page.
EM_JS(int, vanride_device_memory_mb, (), {
    var gb = (typeof navigator !== "undefined" && navigator.deviceMemory) || 0;
    return Math.round(gb * 1024);
});
EM_JS(int, vanride_online, (), {
    return (typeof navigator === "undefined" || navigator.onLine !== false) ? 1 : 0;
});
EM_JS(int, vanride_open_tab, (const char* url), {
    if (typeof window === "undefined" || !window.open) return 0;
    window.open(UTF8ToString(url), "_blank", "noopener,noreferrer");
    return 1;
});
#endif

namespace {

std::optional<int> readSystemMemoryMB() {
#ifdef __EMSCRIPTEN__
    const int mb = vanride_device_memory_mb();
    if (mb <= 0) return std::nullopt;
    return mb;
#else
    struct sysinfo info {};
    if (sysinfo(&info) != 0) return std::nullopt;
    const unsigned long long bytes =
        static_cast<unsigned long long>(info.totalram) * std::max(1u, info.mem_unit);
    const unsigned long long mb = bytes / (1024ull * 1024ull);
    if (mb == 0) return std::nullopt;
    return static_cast<int>(std::min<unsigned long long>(mb, INT_MAX));
#endif
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isAlnum(char c) { return isDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Characters a well-formed address may carry after its host. Anything else
// (quotes, backslashes, backticks, braces, pipes...) has no business in the
// links the game opens and only invites trouble in the browser launcher.
bool isAddressChar(char c) {
    return isAlnum(c) || std::strchr("-._~:/?#[]@!$&'()*+,;=%", c) != nullptr;
}

// "http://" or "https://", a host name with an optional port, then an
// optional path, query or fragment.
bool webAddress(std::string_view url) {
    constexpr std::size_t maxLength = 2048;
    if (url.empty() || url.size() > maxLength) return false;
    if (!std::all_of(url.begin(), url.end(), isAddressChar)) return false;

    std::string_view rest;
    if (url.starts_with("https://"))
        rest = url.substr(8);
    else if (url.starts_with("http://"))
        rest = url.substr(7);
    else
        return false;

    std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
    std::string_view host = authority;
    if (const auto colon = authority.find(':'); colon != std::string_view::npos) {
        host = authority.substr(0, colon);
        const std::string_view port = authority.substr(colon + 1);
        if (port.empty() || port.size() > 5 || !std::all_of(port.begin(), port.end(), isDigit))
            return false;
    }
    // A plain host name: letters, digits, dots and hyphens, starting with a
    // letter or digit. No user part, so "http://good@evil" is refused too.
    if (host.empty() || !isAlnum(host.front())) return false;
    return std::all_of(host.begin(), host.end(),
                       [](char c) { return isAlnum(c) || c == '-' || c == '.'; });
}

// The refused address goes into the log as visible text: control characters
// in it must not start a fake log line.
std::string printable(std::string_view text) {
    constexpr std::size_t maxShown = 200;
    std::string out;
    for (std::size_t i = 0; i < text.size() && i < maxShown; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x20 || c >= 0x7f) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02x", c);
            out += escaped;
        } else {
            out += static_cast<char>(c);
        }
    }
    if (text.size() > maxShown) out += "...";
    return out;
}

// The locale that names how dates and times are written, by the usual
// precedence of the environment.
std::string_view localeOfTimes() {
    for (const char* name : {"LC_ALL", "LC_TIME", "LANG"})
        if (const char* value = std::getenv(name); value && *value) return value;
    return {};
}

}  // namespace

bool Device::isWebAddress(std::string_view url) { return webAddress(url); }

Device& Device::instance() {
    static Device device = [] {
        Device d;
        if (auto mb = readSystemMemoryMB()) d.memoryMB_ = *mb;
        d.culture_ = &Culture::forLocale(localeOfTimes());
        return d;
    }();
    return device;
}

bool Device::internetReachable() const {
    if (internet_) return *internet_;
#ifdef __EMSCRIPTEN__
    return vanride_online() != 0;
#else
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return false;
    bool up = false;
    for (const ifaddrs* i = list; i != nullptr && !up; i = i->ifa_next) {
        if (!i->ifa_addr) continue;
        const int family = i->ifa_addr->sa_family;
        // An interface that is up but carries no address reaches nothing.
        if (family != AF_INET && family != AF_INET6) continue;
        up = (i->ifa_flags & IFF_UP) && !(i->ifa_flags & IFF_LOOPBACK);
    }
    freeifaddrs(list);
    return up;
#endif
}

std::chrono::system_clock::time_point Device::now() const {
    return fixedNow_ ? *fixedNow_ : std::chrono::system_clock::now();
}

LocalTime Device::localNow() const {
    using namespace std::chrono;
    const auto t = now();
    const std::int64_t unixMicros = duration_cast<microseconds>(t.time_since_epoch()).count();
    std::int64_t offsetSeconds = 0;
    if (utcOffset_) {
        offsetSeconds = *utcOffset_;
    } else {
        const std::time_t seconds = system_clock::to_time_t(t);
        std::tm local{};
        if (localtime_r(&seconds, &local)) offsetSeconds = local.tm_gmtoff;
    }
    constexpr std::int64_t unixEpoch = LocalTime::from(CivilTime{1970, 1, 1, 0, 0, 0}).micros;
    return {unixEpoch + unixMicros + offsetSeconds * LocalTime::kMicrosPerSecond};
}

bool Device::openUrl(std::string_view url) {
    if (!webAddress(url)) {
        Log::error("Not opening \"" + printable(url) + "\": only http and https addresses are opened");
        return false;
    }
    lastUrl_ = std::string(url);
    Log::info("Opening " + lastUrl_);
    if (!openUrls_) return true;

#ifdef __EMSCRIPTEN__
    if (!vanride_open_tab(lastUrl_.c_str())) {
        Log::error("Could not open a tab for " + lastUrl_);
        return false;
    }
    return true;
#else
    reapChildren();
    // Started directly with an argument list: the address never meets a shell.
    std::string program = "xdg-open";
    std::string argument = lastUrl_;
    char* argv[] = {program.data(), argument.data(), nullptr};
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv, environ);
    if (rc != 0) {
        Log::error("Could not start xdg-open for " + lastUrl_ + ": " + std::strerror(rc));
        return false;
    }
    children_.push_back(pid);
    return true;
#endif
}

// The browser launcher is not waited for; its exit status is collected
// later so finished launchers do not linger as zombies.
void Device::reapChildren() {
#ifndef __EMSCRIPTEN__
    std::erase_if(children_, [](int pid) {
        const pid_t done = waitpid(pid, nullptr, WNOHANG);
        return done == pid || (done < 0 && errno == ECHILD);
    });
#endif
}

}  // namespace vanride
