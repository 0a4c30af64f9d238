#include "engine/scene/CameraChoice.h"

#include "platform/Camera.h"

namespace vanride {

Camera* CameraChoice::choose(const std::vector<Camera*>& active, std::uint64_t frame) {
    Camera* best = nullptr;
    std::uint64_t bestSince = 0;
    for (Camera* camera : active) {
        State& state = since_[camera];
        // Not seen in the frame before (nor already in this one): switched
        // on (again) now.
        if (state.since == 0 || state.lastSeen + 1 < frame) state.since = frame;
        state.lastSeen = frame;
        const bool better = !best || state.since > bestSince || (state.since == bestSince && camera->main && !best->main);
        if (better) {
            best = camera;
            bestSince = state.since;
        }
    }
    return best;
}

}  // namespace vanride
