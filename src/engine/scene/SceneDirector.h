#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/scene/Scene.h"
#include "platform/SceneManager.h"

namespace vanride {

// Builds a scene's objects into an empty scene. Returns false (after
// logging one error line) when the scene cannot be built.
using SceneBuilder = std::function<bool(Scene&)>;

// Knows the scenes of the build, holds the loaded one and carries out the
// loads that the game asks for at the end of a frame.
class SceneDirector {
public:
    void add(int buildIndex, std::string name, SceneBuilder builder);
    bool has(int buildIndex) const;
    std::optional<int> indexOf(std::string_view name) const;

    // Loads at once (the boot scene, tests). False when it cannot be built;
    // the current scene then stays.
    bool loadNow(int buildIndex);

    void request(int buildIndex);
    void request(std::string_view name);
    std::shared_ptr<SceneLoadOperation> requestAsync(int buildIndex);
    // End of frame: performs the load asked for during this frame, if any.
    void applyRequests();

    Scene* current() const { return current_.get(); }
    // The backends every scene built from now on tells about its components.
    void setBackends(const Backends* backends) { backends_ = backends; }
    std::uint64_t generation() const { return generation_; }

private:
    struct Entry {
        int buildIndex;
        std::string name;
        SceneBuilder builder;
    };
    const Entry* entry(int buildIndex) const;
    struct Background {
        int buildIndex;
        std::shared_ptr<SceneLoadOperation> operation;
        std::unique_ptr<Scene> scene;
    };

    const Backends* backends_ = nullptr;
    std::vector<Entry> entries_;
    std::unique_ptr<Scene> current_;
    std::optional<int> requested_;
    std::vector<Background> background_;
    std::uint64_t generation_ = 0;
    void activate(std::unique_ptr<Scene> scene);
};

}  // namespace vanride
