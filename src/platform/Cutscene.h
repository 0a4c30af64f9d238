#pragma once

#include <string>

#include "platform/Component.h"

namespace vanride {

// A cutscene timeline: it plays while its object is active.
class Cutscene : public Component {
public:
    std::string timeline;
    double duration = 0;
};

}  // namespace vanride
