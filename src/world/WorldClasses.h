#pragma once

#include "platform/Describe.h"

namespace vanride {

// The behaviours of the world folder that scene files may attach.
void addWorldClasses(Catalog& catalog);

}  // namespace vanride
