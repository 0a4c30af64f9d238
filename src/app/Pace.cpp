#include "app/Pace.h"

#include <thread>

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#include <emscripten/em_js.h>

// Resolves at the page's next animation frame, or after 100 ms when none
// comes (a hidden page gets none). Asyncify unwinds the game's stack while
// it waits and carries on inside the frame's callback.
EM_ASYNC_JS(void, vanride_await_display_frame, (), {
    await new Promise(function(resolve) {
        var timer = setTimeout(resolve, 100);
        requestAnimationFrame(function() {
            clearTimeout(timer);
            resolve();
        });
    });
});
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

void awaitDisplayFrame() {
#ifdef __EMSCRIPTEN__
    vanride_await_display_frame();
#endif
}

}  // namespace vanride
