#include "platform/AdService.h"

#include "engine/Engine.h"

namespace vanride {

// Work queued for the end of the current frame of the current scene.

void MainThread::post(std::function<void()> work) {
    if (Engine* e = Engine::current()) e->post(std::move(work));
}

}  // namespace vanride
