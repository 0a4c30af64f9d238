#pragma once

#include "platform/Behaviour.h"
#include "platform/Describe.h"

namespace vanride {

// The boot scene's splash: banner slot 3 from 2 s on, then the main menu
// at 6 s.
class Splash : public Behaviour {
public:
    static void describe(Describe<Splash>&) {}

    void onCreate() override;
    void onDisable() override;

    TimedSequence Scenn();
};

}  // namespace vanride
