#pragma once

#include "platform/Describe.h"

namespace vanride {

// The behaviours of the menu folder that scene files may attach.
void addMenuClasses(Catalog& catalog);

}  // namespace vanride
