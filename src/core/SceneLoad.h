#pragma once

#include "platform/Behaviour.h"
#include "platform/Describe.h"

namespace vanride {

// Boot hand-over without a splash: the main menu at once.
class SceneLoad : public Behaviour {
public:
    static void describe(Describe<SceneLoad>&) {}

    void onStart() override;
};

}  // namespace vanride
