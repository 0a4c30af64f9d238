#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <typeindex>
#include <unordered_map>

#include "engine/EngineBackend.h"

namespace vanride {

class Component;
class Engine;

// The vans' physics (Bullet), as the program uses it. It lives in a module
// of its own (vanride-physics.so beside the program's build, or in the
// installed library folder) that the program opens only when the first
// scene that needs physics is built, so a run that shows no level (the
// boot, the menus, --version) never loads Bullet. A build without shared
// modules (the browser's) links the same code into the program instead.
class PhysicsModule {
public:
    virtual ~PhysicsModule() = default;
    // The physics for `engine`, not joined to it: the caller passes it every
    // call a backend gets.
    virtual std::unique_ptr<EngineBackend> make(Engine& engine) const = 0;
};

// The module's entry point, by this name, and the version of the class
// above that both sides must have been built with.
inline constexpr const char* kPhysicsModuleEntry = "vanride_physics_module";
inline constexpr int kPhysicsModuleInterface = 1;
using PhysicsModuleEntry = const PhysicsModule* (*)(int interface, const char* build);

// The module for this program: opened once (and kept open until the program
// ends) from `file`, or the one linked in. Null, with one line in `error`,
// when it is missing or not this build's.
const PhysicsModule* loadPhysicsModule(const std::filesystem::path& file, std::string& error);
std::filesystem::path physicsModuleFile(const std::filesystem::path& programDir);

// The physics when the game needs it. Joins the engine at once, where the
// physics itself would, and makes the physics at the first van, body or
// trigger volume added to any scene (before it is shown). Until then the
// scenes have nothing the physics moves or tests, so it only keeps the
// scenery shown (the meshes the physics would make ground of), which it
// hands to the physics, in the order they were shown, when it is made.
// After that every call goes to the physics as it comes.
class PhysicsOnDemand final : public EngineBackend {
public:
    // `open` gives the module, or null with one line in its argument.
    using Opener = std::function<const PhysicsModule*(std::string& error)>;
    PhysicsOnDemand(Engine& engine, Opener open);
    ~PhysicsOnDemand() override;

    // The physics, once made.
    EngineBackend* physics() const { return physics_.get(); }
    // Why the physics could not be had (one line), empty while it could:
    // the run should end.
    const std::string& error() const { return error_; }

    void onComponentAdded(Component& component) override;
    void onComponentActivated(Component& component) override;
    void onComponentDeactivated(Component& component) override;
    void onComponentDestroyed(Component& component) override;
    void onSceneLoaded(Scene& scene) override;
    void onSceneUnloaded(Scene& scene) override;
    void fixedStep(Scene& scene, double stepSeconds) override;
    void afterFixedSteps(Scene& scene, double fraction) override;
    void draw(Scene& scene) override;

private:
    enum class Kind : std::uint8_t { Other, Scenery, Needed };
    Kind kindOf(const Component& component);
    void make();

    Engine& engine_;
    Opener open_;
    std::unique_ptr<EngineBackend> physics_;
    std::string error_;
    std::unordered_map<std::type_index, Kind> kinds_;
    // The scenery shown so far, each with its place in the order shown.
    std::unordered_map<Component*, std::uint64_t> shown_;
    std::uint64_t nextShown_ = 0;
};

}  // namespace vanride
