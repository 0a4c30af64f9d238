#include "platform/VehicleRegistry.h"

#include <algorithm>
#include <vector>

#include "engine/Engine.h"
#include "platform/VehicleController.h"

namespace vanride {

namespace {
// Every registry that exists, of the loaded scene and of scenes being built
// (a background load, a content check). Only the loaded scene's one counts.
std::vector<VehicleRegistry*>& registries() {
    static std::vector<VehicleRegistry*> all;
    return all;
}
}  // namespace

VehicleRegistry::VehicleRegistry() { registries().push_back(this); }

VehicleRegistry::~VehicleRegistry() { std::erase(registries(), this); }

void VehicleRegistry::startPlayerEngine() {
    if (activePlayerVehicle && activePlayerVehicle->object().activeInHierarchy()) activePlayerVehicle->startEngine();
}

VehicleRegistry* VehicleRegistry::instance() {
    Engine* engine = Engine::current();
    Scene* loaded = engine ? engine->scene() : nullptr;
    if (!loaded) return nullptr;
    for (auto* r : registries())
        if (&r->object().scene() == loaded && !r->object().removed()) return r;
    return nullptr;
}

}  // namespace vanride
