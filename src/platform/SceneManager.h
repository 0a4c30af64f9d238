#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace vanride {

// A background load. The scene is read at once; it replaces the current
// scene at the end of the first frame on which allowSceneActivation is set.
class SceneLoadOperation {
public:
    bool allowSceneActivation = true;
    float progress() const { return progress_; }  // 0.9 when ready, 1 when in
    bool isDone() const { return done_; }

private:
    friend class SceneDirector;
    float progress_ = 0;
    bool done_ = false;
};

// Loads scenes one at a time (single mode). A load asked for during a frame
// happens at the end of that frame; the last request of a frame wins.
class SceneManager {
public:
    static void loadScene(int buildIndex);
    static void loadScene(std::string_view name);
    static std::shared_ptr<SceneLoadOperation> loadSceneAsync(std::string_view name);
    static std::shared_ptr<SceneLoadOperation> loadSceneAsync(int buildIndex);

    static int activeSceneIndex();
    static std::string activeSceneName();
};

}  // namespace vanride
