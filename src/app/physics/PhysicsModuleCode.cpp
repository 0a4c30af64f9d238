// The physics' side of app/PhysicsModule.h: Bullet's world for the program,
// built into vanride-physics.so (or linked into a program without modules).
#include <cstring>
#include <memory>

#include "app/PhysicsModule.h"
#include "physics/BulletPhysics.h"

#ifndef VANRIDE_VERSION
#define VANRIDE_VERSION "0"
#endif

namespace vanride {
namespace {

class BulletModule final : public PhysicsModule {
public:
    std::unique_ptr<EngineBackend> make(Engine& engine) const override {
        return std::make_unique<BulletPhysics>(engine, BulletPhysics::Unjoined{});
    }
};

}  // namespace

const PhysicsModule* builtinPhysicsModule() {
    static const BulletModule module;
    return &module;
}

}  // namespace vanride

#if VANRIDE_PHYSICS_MODULE
// What the program looks up after opening the module.
extern "C" __attribute__((visibility("default"))) const vanride::PhysicsModule* vanride_physics_module(
    int interface, const char* build) {
    if (interface != vanride::kPhysicsModuleInterface || !build || std::strcmp(build, VANRIDE_VERSION) != 0)
        return nullptr;
    return vanride::builtinPhysicsModule();
}
#endif
