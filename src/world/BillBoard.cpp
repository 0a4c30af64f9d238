/*
 * Copies the main camera's whole rotation, roll included, not its position.
 */
#include "world/BillBoard.h"

#include "platform/Camera.h"

namespace vanride {

void BillBoard::onUpdate() {
    if (Camera* camera = Camera::mainCamera()) object().setRotation(camera->object().rotation());
}

}  // namespace vanride
