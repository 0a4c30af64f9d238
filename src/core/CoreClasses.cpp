/*
 * Registers Splash and SceneLoad in the caller's catalog under their class names.
 */
#include "core/CoreClasses.h"

#include "core/SceneLoad.h"
#include "core/Splash.h"

namespace vanride {

void addCoreClasses(Catalog& catalog) {
    catalog.add<Splash>("Splash");
    catalog.add<SceneLoad>("SceneLoad");
}

}  // namespace vanride
