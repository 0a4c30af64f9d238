#pragma once

#include "platform/Describe.h"

namespace vanride {

// Every class that the game's scene files may attach: the engine's own
// components and the behaviours of every game folder.
void addGameClasses(Catalog& catalog);

}  // namespace vanride
