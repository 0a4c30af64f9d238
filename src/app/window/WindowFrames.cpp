/*
 * Gives the run loop its frames from the window: each waits for the display and lasts as long as
 * the window's clock says, within limits, while input and suspension are left to the front end.
 */
#include <algorithm>

#include "app/Pace.h"
#include "app/RunLoop.h"
#include "engine/Engine.h"
#include "render/Window.h"
#include "render/WindowFrontEnd.h"

namespace vanride {

WindowFrames::WindowFrames(WindowFrontEnd& front, const Engine& engine)
    : front_(front), engine_(engine), last_(front.window().seconds()) {}

std::optional<double> WindowFrames::nextFrame() {
    awaitDisplayFrame();
    const double now = front_.window().seconds();
    // A stall (a window drag, a slow load) must not throw the van far.
    double dt = std::clamp(now - last_, 0.0, 0.1);
    last_ = now;
    // Shortens the last frame to end on the limit: at 9.99 s of 10, a 16 ms frame becomes 10 ms.
    if (limit_) dt = std::min(dt, *limit_ - engine_.time());
    // A clock that has not moved still gives a step above zero.
    if (dt <= 0) dt = 1.0 / 1000;
    return dt;
}

bool WindowFrames::takeInput(double dt) { return front_.takeInput(dt); }

bool WindowFrames::suspended() const { return front_.suspended(); }

void WindowFrames::showStill() { front_.showStill(); }

}  // namespace vanride
