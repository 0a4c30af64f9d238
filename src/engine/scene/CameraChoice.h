#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

namespace vanride {

class Camera;

// Which of the active cameras the scene is seen through: the window draws
// through it, the listener hears from it, billboards face it. The camera
// switched on last wins: a stop's, a cutscene's or a weather offer's camera
// over the follow camera, and the follow camera again once that one is
// hidden. Among cameras switched on in the same frame (all of them when a
// scene opens) a camera marked `main` wins, then the first in the walk of the
// scene. Asked once or more every frame; a camera missing from a frame's list
// counts as switched off.
class CameraChoice {
public:
    // The cameras active this frame, in the order of the scene's walk; asking
    // again in the same frame gives the same answer.
    Camera* choose(const std::vector<Camera*>& active, std::uint64_t frame);
    void forget(const Camera* camera) { since_.erase(camera); }
    void clear() { since_.clear(); }

private:
    struct State {
        std::uint64_t since = 0;
        std::uint64_t lastSeen = 0;
    };
    std::unordered_map<const Camera*, State> since_;
};

}  // namespace vanride
