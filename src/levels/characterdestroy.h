#pragma once

#include <cstdint>

#include "core/Warnings.h"
#include "platform/Behaviour.h"
#include "platform/Describe.h"
#include "platform/SceneObject.h"

namespace vanride {

class GameManager;

// A boarding volume at the van's door: each passenger that walks into it
// disappears and one more seated figure shows inside the van.
class characterdestroy : public Behaviour {
public:
    // Designer fields, in declaration order.
    GameManager* gameplay = nullptr;  // kept for the designer; GameManager::Instance is used
    std::int32_t count = 0;           // passengers boarded so far, plus the start value

    static void describe(Describe<characterdestroy>& d);

    void onTriggerEnter(SceneObject& other) override;

private:
    Warnings warnings_;
};

}  // namespace vanride
