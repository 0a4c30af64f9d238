/*
 * Picks the camera switched on most recently, remembering for each the frame it came on and the
 * frame it was last seen. Call it once per frame with consecutive numbers, as a skipped frame
 * makes cameras count as newly switched on.
 */
#include "render/CameraChoice.h"

#include "platform/Camera.h"

namespace vanride {

const Camera* CameraChoice::choose(const std::vector<const Camera*>& active, std::uint64_t frame) {
    const Camera* best = nullptr;
    std::uint64_t bestSince = 0;
    for (const Camera* camera : active) {
        State& state = since_[camera];
        // Not seen in the frame before: switched on (again) now.
        if (state.lastSeen + 1 != frame || state.since == 0) state.since = frame;
        state.lastSeen = frame;
        // When two came on in the same frame, a main camera beats one that is not; otherwise the
        // earlier in the list stays.
        const bool better = !best || state.since > bestSince || (state.since == bestSince && camera->main && !best->main);
        if (better) {
            best = camera;
            bestSince = state.since;
        }
    }
    return best;
}

}  // namespace vanride
