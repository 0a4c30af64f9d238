#pragma once

namespace vanride::test {

// A session of a player from a fresh store, as a script: through the menu
// into the first level (interstitials on the way), the intro skipped for a
// rewarded advert, the weather offer declined (an interstitial), the van
// driven along the road into the first passenger stop, where the group
// boards, then the game paused and resumed. It is recorded headless and in
// the window and replayed.
//
// The drive is open-loop: after the offer the van stands at the weather
// zone; a steady throttle, and a light turn held from 5.2 s after the
// controls come back for 4.4 s, bring it into the stop through the middle
// of the bend. Played with frames of 1/60 s, and of random lengths from
// 0.01 to 0.1 s as a slow window has them, it arrived every time; the turn
// held 0.2 s shorter or longer still arrives, but starting it 0.1 s earlier
// or later sometimes grazes the side of the bend and misses the stop (the
// run then fails in one line at the pick-up camera's wait).
constexpr const char* kRecordedSession =
    "waituntil shown UI/ProfillePanel within 10\n"
    "wait 0.5\n"
    "press UI/ProfillePanel/CloseBtn\n"
    "wait 0.5\n"
    "press UI/MainMenuPanel/PlayBtn\n"
    "wait 0.5\n"
    "press UI/Driver_Selection/SelectBtn\n"
    "wait 0.5\n"
    "press UI/Character_Selection/SelectBtn\n"
    "waituntil shown UI/ModePanel/CareerBtn within 10\n"
    "press UI/ModePanel/CareerBtn\n"
    "wait 0.5\n"
    "press UI/LevelPanel/Levels/Level0\n"
    "wait 0.5\n"
    "press UI/WeatherPanel/Weathers/Sunny\n"
    "wait 0.5\n"
    "press UI/WeatherPanel/NextBtn\n"
    "waituntil shown UI/SkipBtnL2 within 60\n"
    "press UI/SkipBtnL2\n"
    "waituntil shown UI/Controls/Startenginbtn within 30\n"
    "press UI/Controls/Startenginbtn\n"
    "hold throttle 1 for 30\n"
    "waituntil shown UI/WeatherOffer/RainPanel/NoThanksBtn within 20\n"
    "press UI/WeatherOffer/RainPanel/NoThanksBtn\n"
    "waituntil shown UI/Controls within 20\n"
    "wait 5.2\n"
    "hold steering -0.1 for 4.4\n"
    "waituntil shown Vans/Player2/PickCamera within 20\n"
    "waituntil shown UI/Controls within 40\n"
    "press UI/Controls/PauseBtn\n"
    "waituntil shown UI/PasuedPanel within 5\n"
    "wait 1\n"
    "press UI/PasuedPanel/ResumeBtn\n"
    "wait 1\n"
    "quit\n";

}  // namespace vanride::test
