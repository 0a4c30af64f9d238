#include "platform/Time.h"

#include "engine/Engine.h"

namespace vanride {

// Game time, real time and frame counts of the current engine; zero without one.

double Time::time() {
    const Engine* e = Engine::current();
    return e ? e->time() : 0;
}

double Time::realTime() {
    const Engine* e = Engine::current();
    return e ? e->realTime() : 0;
}

double Time::deltaTime() {
    const Engine* e = Engine::current();
    return e ? e->deltaTime() : 0;
}

double Time::fixedDeltaTime() {
    const Engine* e = Engine::current();
    return e ? e->options().fixedStepSeconds : 0.02;
}

std::uint64_t Time::frameCount() {
    const Engine* e = Engine::current();
    return e ? e->frameCount() : 0;
}

}  // namespace vanride
