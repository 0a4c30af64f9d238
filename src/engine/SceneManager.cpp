/*
 * Forwards scene requests and queries to the engine that is current at the time of the call;
 * without one, plain loads do nothing, async loads return a fresh operation tied to no request,
 * and queries give -1 or an empty name.
 */
#include "platform/SceneManager.h"

#include "engine/Engine.h"

namespace vanride {

// Scene loads are requests to the current engine, applied at the end of a frame.

void SceneManager::loadScene(int buildIndex) {
    if (Engine* e = Engine::current()) e->scenes().request(buildIndex);
}

void SceneManager::loadScene(std::string_view name) {
    if (Engine* e = Engine::current()) e->scenes().request(name);
}

std::shared_ptr<SceneLoadOperation> SceneManager::loadSceneAsync(int buildIndex) {
    Engine* e = Engine::current();
    if (!e) return std::make_shared<SceneLoadOperation>();
    return e->scenes().requestAsync(buildIndex);
}

std::shared_ptr<SceneLoadOperation> SceneManager::loadSceneAsync(std::string_view name) {
    Engine* e = Engine::current();
    if (!e) return std::make_shared<SceneLoadOperation>();
    // requestAsync takes an index, so the name is looked up first; an unknown one still yields an
    // operation, never null.
    auto index = e->scenes().indexOf(name);
    if (!index) {
        e->scenes().request(name);  // logs the unknown name
        return std::make_shared<SceneLoadOperation>();
    }
    return e->scenes().requestAsync(*index);
}

int SceneManager::activeSceneIndex() {
    Engine* e = Engine::current();
    Scene* s = e ? e->scene() : nullptr;
    return s ? s->buildIndex() : -1;
}

std::string SceneManager::activeSceneName() {
    Engine* e = Engine::current();
    Scene* s = e ? e->scene() : nullptr;
    return s ? s->name() : std::string{};
}

}  // namespace vanride
