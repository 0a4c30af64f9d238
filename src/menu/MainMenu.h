#pragma once

#include <cstdint>

#include "platform/Behaviour.h"
#include "platform/Describe.h"

namespace vanride {

// The main menu of the "MainMenu" scene.
class MainMenu : public Behaviour {
public:
    // The chosen level's place in the level list (0 to 4). The only game
    // value that survives a scene load in memory: the gameplay scene arms the
    // level it names, and the next-level controls raise it (up to 5 after the
    // last level, until the menu sets it again).
    static inline std::int32_t levelNo = 0;

    static void describe(Describe<MainMenu>& d);
};

}  // namespace vanride
