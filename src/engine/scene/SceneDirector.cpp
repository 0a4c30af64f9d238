/*
 * Keeps a table of scene builders by build index and owns the one current scene. Loads asked for
 * during a frame are only noted, or built and set aside, and applyRequests() carries out at most
 * one of them. The ways of loading share build(), which makes a scene that is not yet live, and
 * activate(), which replaces the current one. A failed build therefore never reaches activate().
 */
#include "engine/scene/SceneDirector.h"

#include <fmt/format.h>

#include "engine/Trace.h"
#include "platform/Log.h"

namespace vanride {

void SceneDirector::add(int buildIndex, std::string name, SceneBuilder builder) {
    for (auto& e : entries_)
        if (e.buildIndex == buildIndex) {
            // An index added again replaces its entry in place, so each index occurs once.
            e = {buildIndex, std::move(name), std::move(builder)};
            return;
        }
    entries_.push_back({buildIndex, std::move(name), std::move(builder)});
}

// The pointer leads into entries_, so a later add() may leave it dangling.
const SceneDirector::Entry* SceneDirector::entry(int buildIndex) const {
    for (const auto& e : entries_)
        if (e.buildIndex == buildIndex) return &e;
    return nullptr;
}

bool SceneDirector::has(int buildIndex) const { return entry(buildIndex) != nullptr; }

std::optional<int> SceneDirector::indexOf(std::string_view name) const {
    for (const auto& e : entries_)
        if (e.name == name) return e.buildIndex;
    return std::nullopt;
}

namespace {
std::unique_ptr<Scene> build(int buildIndex, const std::string& name, const SceneBuilder& builder,
                             const Backends* backends) {
    auto scene = std::make_unique<Scene>(name, buildIndex, backends);
    // An empty builder counts as success and gives an empty scene. On failure the partly built
    // scene is destroyed here; it was never live, so no behaviour hooks run.
    if (builder && !builder(*scene)) {
        Log::error(fmt::format("Scene {} \"{}\" could not be loaded", buildIndex, name));
        return nullptr;
    }
    return scene;
}
}  // namespace

void SceneDirector::activate(std::unique_ptr<Scene> scene) {
    // The new scene is built before the old one goes, so a scene that fails
    // to build leaves the game where it was.
    current_.reset();
    // Raised between the two scenes: onDestroy hooks of the old one still read the old number,
    // onCreate hooks of the new one the new number.
    ++generation_;
    current_ = std::move(scene);
    if (Trace::on()) Trace::event(fmt::format("load scene {} \"{}\"", current_->buildIndex(), current_->name()));
    // Backends meet the scene fully built but not yet live, before awaken() activates its
    // components.
    if (backends_) backends_->each([&](EngineBackend& b) { b.onSceneLoaded(*current_); });
    current_->awaken();
}

// Replaces the scene during the call, so it must not be called from a hook of the current scene,
// which would be destroyed beneath it.
bool SceneDirector::loadNow(int buildIndex) {
    const Entry* e = entry(buildIndex);
    if (!e) {
        Log::error(fmt::format("No scene with build index {}", buildIndex));
        return false;
    }
    Log::info(fmt::format("Loading scene {} \"{}\"", e->buildIndex, e->name));
    auto scene = build(e->buildIndex, e->name, e->builder, backends_);
    if (!scene) return false;
    activate(std::move(scene));
    return true;
}

void SceneDirector::request(int buildIndex) {
    if (!entry(buildIndex)) {
        Log::error(fmt::format("No scene with build index {}", buildIndex));
        return;
    }
    // The last request of a frame wins: 2 and then 5 loads 5. An unknown index leaves an earlier
    // request standing.
    requested_ = buildIndex;
}

void SceneDirector::request(std::string_view name) {
    auto index = indexOf(name);
    if (!index) {
        Log::error(fmt::format("No scene named \"{}\"", name));
        return;
    }
    requested_ = *index;
}

std::shared_ptr<SceneLoadOperation> SceneDirector::requestAsync(int buildIndex) {
    auto op = std::make_shared<SceneLoadOperation>();
    const Entry* e = entry(buildIndex);
    if (!e) {
        Log::error(fmt::format("No scene with build index {}", buildIndex));
        return op;  // never done
    }
    Log::info(fmt::format("Loading scene {} \"{}\" in the background", e->buildIndex, e->name));
    // The building happens within this call; only the activation is put off.
    auto scene = build(e->buildIndex, e->name, e->builder, backends_);
    if (!scene) return op;
    // Stays at 0.9 while the built scene waits to be let in; applyRequests() sets it to 1.
    op->progress_ = 0.9f;
    background_.push_back({buildIndex, op, std::move(scene)});
    return op;
}

void SceneDirector::applyRequests() {
    // A background load that is let in wins over a plain load of the same frame.
    for (std::size_t i = 0; i < background_.size(); ++i) {
        if (!background_[i].operation->allowSceneActivation) continue;
        // Moved out first, because the clear below destroys the scenes still in the list.
        Background ready = std::move(background_[i]);
        background_.clear();  // the other pending loads belong to the old scene
        requested_.reset();
        Log::info(fmt::format("Activating scene {} \"{}\"", ready.buildIndex, ready.scene->name()));
        ready.operation->progress_ = 1;
        ready.operation->done_ = true;
        activate(std::move(ready.scene));
        return;
    }
    if (!requested_) return;
    int index = *requested_;
    // Cleared before building, so a failed load is not tried again each frame and a request made
    // by the new scene's onCreate is kept for the next call.
    requested_.reset();
    const Entry* e = entry(index);
    if (!e) return;
    Log::info(fmt::format("Loading scene {} \"{}\"", e->buildIndex, e->name));
    auto scene = build(e->buildIndex, e->name, e->builder, backends_);
    if (!scene) return;
    // Done only after a successful build, so a failed load leaves the waiting background scenes
    // alone.
    background_.clear();
    activate(std::move(scene));
}

}  // namespace vanride
