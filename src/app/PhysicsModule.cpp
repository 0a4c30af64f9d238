/*
 * Gets hold of the physics module, linked in or opened from a shared library depending on the
 * build, and puts off making the physics until a component needs it. PhysicsOnDemand sits in the
 * engine as a backend; until then it only records shown scenery, and afterwards it forwards the
 * engine's calls. A failure to get the module is final for that object: the error text stays set
 * and blocks further attempts.
 */
#include "app/PhysicsModule.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "app/Modules.h"
#include "engine/Engine.h"
#include "platform/MeshRenderer.h"
#include "platform/RigidBody.h"
#include "platform/TriggerVolume.h"
#include "platform/VehicleController.h"

#ifndef VANRIDE_VERSION
#define VANRIDE_VERSION "0"
#endif

namespace vanride {

#if !VANRIDE_PHYSICS_MODULE
// Linked in from the physics' code (app/physics).
const PhysicsModule* builtinPhysicsModule();
#endif

std::filesystem::path physicsModuleFile(const std::filesystem::path& programDir) {
    return moduleFile(programDir, "vanride-physics.so");
}

const PhysicsModule* loadPhysicsModule([[maybe_unused]] const std::filesystem::path& file, std::string& error) {
#if !VANRIDE_PHYSICS_MODULE
    (void)error;
    return builtinPhysicsModule();
#else
    // Only success is remembered. After a failure the next call tries again, and after a success
    // `file` is no longer looked at.
    static const PhysicsModule* loaded = nullptr;
    if (loaded) return loaded;
    constexpr std::string_view what = "the physics module";
    auto entry = reinterpret_cast<PhysicsModuleEntry>(
        openModule(file, kPhysicsModuleEntry, what, "reinstall vanride, or run with --physics none", error));
    if (!entry) return nullptr;
    const PhysicsModule* module = entry(kPhysicsModuleInterface, VANRIDE_VERSION);
    if (!module) {
        error = notThisBuild(what, file);
        return nullptr;
    }
    loaded = module;
    return loaded;
#endif
}

PhysicsOnDemand::PhysicsOnDemand(Engine& engine, Opener open) : engine_(engine), open_(std::move(open)) {
    engine_.addBackend(*this);
}

PhysicsOnDemand::~PhysicsOnDemand() {
    // Leaves the engine before the physics is destroyed, so no engine call can arrive while it is
    // going away.
    engine_.removeBackend(*this);
    physics_.reset();
}

PhysicsOnDemand::Kind PhysicsOnDemand::kindOf(const Component& component) {
    // The same few types come again and again (a menu has thousands of
    // components of a few dozen types): each is worked out once.
    auto [it, isNew] = kinds_.try_emplace(std::type_index(typeid(component)), Kind::Other);
    if (isNew) {
        // dynamic_cast also accepts classes derived from these, while the cache is keyed by the
        // exact type. Types matching neither test keep the Other they were inserted with.
        if (dynamic_cast<const VehicleController*>(&component) || dynamic_cast<const RigidBody*>(&component) ||
            dynamic_cast<const TriggerVolume*>(&component))
            it->second = Kind::Needed;
        else if (dynamic_cast<const MeshRenderer*>(&component))
            it->second = Kind::Scenery;
    }
    return it->second;
}

void PhysicsOnDemand::make() {
    const PhysicsModule* module = open_ ? open_(error_) : nullptr;
    if (!module) {
        // An empty error_ means the physics can still be had, so an opener that fails without a
        // message must not leave it empty, or each further needed component would try again.
        if (error_.empty()) error_ = "the physics cannot be had";
        shown_.clear();
        kinds_.clear();
        return;
    }
    physics_ = module->make(engine_);
    // The map has no order of its own, so the scenery is sorted by place. Places are unique, so
    // the pointers never decide.
    std::vector<std::pair<std::uint64_t, Component*>> order;
    order.reserve(shown_.size());
    for (const auto& [component, place] : shown_) order.emplace_back(place, component);
    std::sort(order.begin(), order.end());
    // Once physics_ is set, destroyed components are no longer erased from here, so entries left
    // behind would dangle.
    shown_.clear();
    kinds_.clear();
    for (const auto& [place, component] : order) physics_->onComponentActivated(*component);
}

void PhysicsOnDemand::onComponentAdded(Component& component) {
    // Making comes first, so the physics has the earlier scenery before it hears of the component
    // that called for it.
    if (!physics_ && error_.empty() && kindOf(component) == Kind::Needed) make();
    if (physics_) physics_->onComponentAdded(component);
}

void PhysicsOnDemand::onComponentActivated(Component& component) {
    if (physics_) {
        physics_->onComponentActivated(component);
    } else if (error_.empty() && kindOf(component) == Kind::Scenery) {
        // Showing a mesh already recorded keeps its place. One hidden and shown again moves to the
        // end: A at 0, B at 1, then A again at 2 gives B, A.
        shown_.try_emplace(&component, nextShown_++);
    }
}

void PhysicsOnDemand::onComponentDeactivated(Component& component) {
    if (physics_)
        physics_->onComponentDeactivated(component);
    else
        shown_.erase(&component);
}

void PhysicsOnDemand::onComponentDestroyed(Component& component) {
    if (physics_)
        physics_->onComponentDestroyed(component);
    else
        shown_.erase(&component);
}

void PhysicsOnDemand::onSceneLoaded(Scene& scene) {
    if (physics_) physics_->onSceneLoaded(scene);
}

void PhysicsOnDemand::onSceneUnloaded(Scene& scene) {
    if (physics_) physics_->onSceneUnloaded(scene);
}

void PhysicsOnDemand::fixedStep(Scene& scene, double stepSeconds) {
    if (physics_) physics_->fixedStep(scene, stepSeconds);
}

void PhysicsOnDemand::afterFixedSteps(Scene& scene, double fraction) {
    if (physics_) physics_->afterFixedSteps(scene, fraction);
}

void PhysicsOnDemand::draw(Scene& scene) {
    if (physics_) physics_->draw(scene);
}

}  // namespace vanride
