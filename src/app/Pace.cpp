#include "app/Pace.h"

#include <thread>

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

namespace vanride {

void waitUntil(std::chrono::steady_clock::time_point when) {
#ifdef __EMSCRIPTEN__
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(when - std::chrono::steady_clock::now());
    emscripten_sleep(left.count() > 0 ? static_cast<unsigned>(left.count()) : 0);
#else
    std::this_thread::sleep_until(when);
#endif
}

void keepHostResponsive() {
#ifdef __EMSCRIPTEN__
    static auto last = std::chrono::steady_clock::now();
    const auto now = std::chrono::steady_clock::now();
    if (now - last >= std::chrono::milliseconds(100)) {
        emscripten_sleep(0);
        last = std::chrono::steady_clock::now();
    }
#endif
}

}  // namespace vanride
