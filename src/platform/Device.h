#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Culture.h"
#include "platform/LocalTime.h"

namespace vanride {

// Facts about the machine and the few things the game asks of it. The
// engine fills the facts at start; settings and tests may override them.
class Device {
public:
    static Device& instance();

    int systemMemoryMB() const { return memoryMB_; }
    void setSystemMemoryMB(int mb) { memoryMB_ = mb; }

    bool internetReachable() const;
    void setInternetOverride(std::optional<bool> reachable) { internet_ = reachable; }

    bool screenNeverSleeps() const { return neverSleep_; }
    void setScreenNeverSleep(bool on) { neverSleep_ = on; }

    int qualityLevel() const { return quality_; }
    void setQualityLevel(int level) { quality_ = level; }

    // Local date and time, or the fixed time that a test set.
    std::chrono::system_clock::time_point now() const;
    void setFixedNow(std::optional<std::chrono::system_clock::time_point> t) { fixedNow_ = t; }
    // now() on the local wall clock: the system's time zone, or a fixed
    // offset east of UTC that a test set.
    LocalTime localNow() const;
    void setUtcOffsetOverride(std::optional<int> seconds) { utcOffset_ = seconds; }

    // The culture whose date and time text the device writes; invariant
    // unless set.
    const Culture& culture() const { return *culture_; }
    void setCulture(const Culture& culture) { culture_ = &culture; }

    // Opens an http or https address in the browser, without a shell.
    // Anything else is refused with an error line; returns whether it opened.
    bool openUrl(std::string_view url);
    // What openUrl opens: "http://" or "https://", a host, then a path.
    static bool isWebAddress(std::string_view url);
    const std::string& lastOpenedUrl() const { return lastUrl_; }
    void setOpenUrlEnabled(bool on) { openUrls_ = on; }  // headless: log only

    void quit() { quitRequested_ = true; }
    bool quitRequested() const { return quitRequested_; }
    void clearQuit() { quitRequested_ = false; }

private:
    int memoryMB_ = 8192;
    std::optional<bool> internet_;
    bool neverSleep_ = false;
    int quality_ = 2;
    std::optional<std::chrono::system_clock::time_point> fixedNow_;
    std::optional<int> utcOffset_;
    const Culture* culture_ = &Culture::invariant();
    std::string lastUrl_;
    bool openUrls_ = false;
    bool quitRequested_ = false;
    // Browsers we started and have not yet reaped (process ids).
    std::vector<int> children_;
    void reapChildren();
};

}  // namespace vanride
