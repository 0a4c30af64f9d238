#pragma once

#include <chrono>

namespace vanride {

// How the headless loop waits between frames. On the desktop it sleeps; in
// the browser it hands control back to the page for the while (the page's
// events, timers and drawing run meanwhile) and carries on where it was.
void waitUntil(std::chrono::steady_clock::time_point when);

// Called after each unpaced frame (a script's or a time-limited run's, which
// go as fast as they can): in the browser it lets the page run whenever
// about a tenth of a second has passed since it last did, so the tab stays
// responsive; on the desktop it does nothing.
void keepHostResponsive();

// Called before each window frame: in the browser it hands control back to
// the page until its next animation frame (the page then shows the frame
// drawn last, and runs its events), or a tenth of a second while the page
// is hidden and the browser holds animation frames back; on the desktop it
// does nothing (the window's buffer swap keeps the display's pace).
void awaitDisplayFrame();

}  // namespace vanride
