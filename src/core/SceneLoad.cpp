/*
 * Asks for scene 1 on start, where Splash waits six seconds first.
 */
#include "core/SceneLoad.h"

#include "platform/SceneManager.h"

namespace vanride {

void SceneLoad::onStart() { SceneManager::loadScene(1); }

}  // namespace vanride
