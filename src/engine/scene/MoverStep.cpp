#include "engine/scene/MoverStep.h"

#include <cstddef>

#include "platform/PathFollower.h"
#include "platform/RouteMover.h"
#include "platform/SceneObject.h"

namespace vanride {

namespace {

// Closer than this to a waypoint counts as on it (floats of world
// positions far from the origin do not land on it exactly).
constexpr float kOnPoint = 1e-4f;

// Moves `o` up to `budget` metres along `points` from `next` on; returns
// whether it stands on the last point (for a loop: never). `next` is left
// at the point it goes to.
bool advance(SceneObject& o, const std::vector<Vec3>& points, std::size_t& next, float budget, bool loop) {
    const std::size_t n = points.size();
    if (n == 0) return !loop;
    if (next >= n) {
        if (!loop) return true;
        next = 0;
    }
    Vec3 at = o.position();
    Vec3 heading{};
    // A loop whose points all lie where the object stands has no length:
    // one round without moving ends the step.
    std::size_t idle = 0;
    while (budget > 0 && idle <= n) {
        const Vec3 to = points[next] - at;
        const float d = to.length();
        if (d <= budget || d <= kOnPoint) {
            if (d > kOnPoint) {
                heading = to;
                idle = 0;
            } else {
                ++idle;
            }
            at = points[next];
            budget -= d;
            if (++next < n) continue;
            if (!loop) break;
            next = 0;
            continue;
        }
        heading = to;
        at = at + to * (budget / d);
        budget = 0;
    }
    o.setPosition(at);
    if (heading.x != 0 || heading.z != 0) o.setRotation(facing(heading));
    return !loop && next >= n;
}

}  // namespace

void MoverStep::componentAdded(Component& component) {
    if (auto* f = dynamic_cast<PathFollower*>(&component))
        followers_.push_back(f);
    else if (auto* r = dynamic_cast<RouteMover*>(&component))
        routes_.push_back(r);
}

void MoverStep::fixedStep(double stepSeconds) {
    const auto dt = static_cast<float>(stepSeconds);
    for (PathFollower* f : followers_) {
        if (!f->walking_ || !f->enabled()) continue;
        SceneObject& o = f->object();
        if (!o.activeInHierarchy()) continue;
        const float speed = f->speed > 0 ? f->speed : 0.0f;
        if (advance(o, f->path, f->next_, speed * dt, false)) {
            f->walking_ = false;
            f->arrived_ = true;
        }
    }
    for (RouteMover* r : routes_) {
        if (r->arrived_ || !r->enabled()) continue;
        SceneObject& o = r->object();
        if (!o.activeInHierarchy()) continue;
        const float speed = r->speed > 0 ? r->speed : 0.0f;
        if (advance(o, r->route, r->next_, speed * dt, r->loop)) r->arrived_ = true;
    }
}

}  // namespace vanride
