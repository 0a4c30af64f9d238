#pragma once

#include "platform/Describe.h"

namespace vanride {

// The classes of the boot scene that scene files may attach.
void addCoreClasses(Catalog& catalog);

}  // namespace vanride
