#pragma once

#include "platform/Describe.h"

namespace vanride {

// The level scripts that scene files may attach.
void addLevelsClasses(Catalog& catalog);

}  // namespace vanride
