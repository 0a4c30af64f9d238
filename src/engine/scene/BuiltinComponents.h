#pragma once

#include "platform/Describe.h"

namespace vanride {

// Registers the engine's own components ("AudioSource", "Camera", "Button",
// ...) under their class names with their public designer fields, so scene
// files can attach and set them like the game's classes.
void addBuiltinComponents(Catalog& catalog);

}  // namespace vanride
