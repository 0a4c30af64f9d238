#include "engine/scene/MoverStep.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <typeinfo>

#include "platform/Animator.h"
#include "platform/Cutscene.h"
#include "platform/LimbSwing.h"
#include "platform/Material.h"
#include "platform/MeshRenderer.h"
#include "platform/PathFollower.h"
#include "platform/RouteMover.h"
#include "platform/SceneObject.h"
#include "platform/TrafficLight.h"
#include "platform/VehicleCamera.h"
#include "platform/VehicleController.h"
#include "platform/VehicleWheel.h"

namespace vanride {

namespace {

// A follow camera looks at this point above its van's origin (about the
// middle of the body).
constexpr float kLookHeight = 1.2f;
// A van that moved further than this in one frame was placed, not driven:
// the camera lands behind it at once instead of sweeping across the level.
// Well above the top speed (105 km/h is 29 m/s) in a long frame.
constexpr float kJumpMetres = 5.0f;
constexpr float kJumpSpeed = 60.0f;  // m/s

constexpr float kDegrees = 57.2957795130823f;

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
    // one round without moving ends the step. So does a second round in one
    // step, whatever the speed asks for.
    std::size_t idle = 0;
    std::size_t passed = 0;
    while (budget > 0 && idle <= n && passed <= 2 * n) {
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
            ++passed;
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

MoverStep::Kind MoverStep::kindOf(Component& component) {
    if (dynamic_cast<PathFollower*>(&component)) return Kind::follower;
    if (dynamic_cast<RouteMover*>(&component)) return Kind::route;
    if (dynamic_cast<VehicleCamera*>(&component)) return Kind::camera;
    if (dynamic_cast<Cutscene*>(&component)) return Kind::cutscene;
    if (dynamic_cast<Animator*>(&component)) return Kind::animator;
    if (dynamic_cast<LimbSwing*>(&component)) return Kind::limb;
    if (dynamic_cast<VehicleWheel*>(&component)) return Kind::wheel;
    if (dynamic_cast<TrafficLight*>(&component)) return Kind::light;
    if (dynamic_cast<VehicleController*>(&component)) return Kind::van;
    return Kind::none;
}

void MoverStep::componentAdded(Component& component) {
    auto [known, fresh] = kinds_.try_emplace(std::type_index(typeid(component)), Kind::none);
    if (fresh) known->second = kindOf(component);
    switch (known->second) {
        case Kind::none: break;
        case Kind::follower: followers_.push_back(dynamic_cast<PathFollower*>(&component)); break;
        case Kind::route: routes_.push_back(dynamic_cast<RouteMover*>(&component)); break;
        case Kind::camera: cameras_.push_back(dynamic_cast<VehicleCamera*>(&component)); break;
        case Kind::cutscene: cutscenes_.push_back(dynamic_cast<Cutscene*>(&component)); break;
        // The scene file's poses come after it is added.
        case Kind::animator: animators_.push_back(dynamic_cast<Animator*>(&component)); break;
        case Kind::limb: limbs_.push_back(dynamic_cast<LimbSwing*>(&component)); break;
        case Kind::wheel: wheels_.push_back(dynamic_cast<VehicleWheel*>(&component)); break;
        case Kind::light: lights_.push_back(dynamic_cast<TrafficLight*>(&component)); break;
        case Kind::van: vans_.push_back(dynamic_cast<VehicleController*>(&component)); break;
    }
}

void MoverStep::componentActivated(Component& component) {
    if (auto* c = dynamic_cast<VehicleCamera*>(&component))
        c->placed_ = false;
    else if (auto* t = dynamic_cast<Cutscene*>(&component))
        t->playing_ = false;
}

void MoverStep::pose(const CutsceneTrack& track, double seconds) {
    SceneObject* target = track.target;
    const std::vector<CutsceneKey>& keys = track.keys;
    if (!target || keys.empty()) return;
    // The first key after this moment; a handful of keys a track, so a scan
    // (which also copes with keys out of order in a scene made elsewhere).
    std::size_t after = 0;
    while (after < keys.size() && keys[after].time <= seconds) ++after;
    const CutsceneKey& from = keys[after == 0 ? 0 : after - 1];
    if (after == 0 || after == keys.size()) {
        target->setPosition(from.position);
        target->setRotation(Quat::euler(from.rotation.x, from.rotation.y, from.rotation.z));
        return;
    }
    const CutsceneKey& to = keys[after];
    const double span = to.time - from.time;
    const auto u = static_cast<float>(span > 0 ? (seconds - from.time) / span : 1.0);
    target->setPosition(lerp(from.position, to.position, u));
    target->setRotation(slerp(Quat::euler(from.rotation.x, from.rotation.y, from.rotation.z),
                              Quat::euler(to.rotation.x, to.rotation.y, to.rotation.z), u));
}

void MoverStep::placeCamera(VehicleCamera& camera, double frameSeconds, bool snap) {
    const VehicleController* target = camera.target;
    if (!target) return;
    const SceneObject& van = target->object();
    const Vec3 at = van.position();
    const Vec3 forward = van.rotation().rotate({0, 0, 1});
    Vec3 flat{forward.x, 0, forward.z};
    const float len = flat.length();
    flat = len > 0 ? flat * (1 / len) : Vec3{0, 0, 1};
    const Vec3 wanted = at - flat * camera.distance + Vec3{0, camera.height, 0};

    SceneObject& o = camera.object();
    Vec3 eye = wanted;
    if (!snap && camera.smoothing > 0 && frameSeconds > 0) {
        // The same ease whatever the frame rate: the gap shrinks by e every
        // `smoothing` seconds.
        const auto keep = static_cast<float>(std::exp(-frameSeconds / camera.smoothing));
        eye = lerp(wanted, o.position(), keep);
    }
    const Vec3 look = (at + Vec3{0, kLookHeight, 0}) - eye;
    const float yaw = std::atan2(look.x, look.z) * kDegrees;
    const float pitch = -std::atan2(look.y, std::sqrt(look.x * look.x + look.z * look.z)) * kDegrees;
    o.setPosition(eye);
    o.setRotation(Quat::euler(pitch, yaw, 0));
}

namespace {

// A car's centre stands this far behind its nose and a bit: it stops with
// its nose before a light's line.
constexpr float kNose = 2.5f;
// A car this much past its stopping place at a line is over it already and
// goes on (a car standing at the line wobbles by less).
constexpr float kOverLine = 0.5f;

Vec3 level(Vec3 v) {
    const Vec3 f{v.x, 0, v.z};
    const float len = f.length();
    return len > 0 ? f * (1 / len) : Vec3{};
}

bool takesPart(const Component& c) { return c.enabled() && c.object().activeInHierarchy(); }

}  // namespace

void MoverStep::showLamps(TrafficLight& light) {
    MeshRenderer* lamps[3] = {light.red, light.amber, light.green};
    if (!light.litKnown_) {
        light.litKnown_ = true;
        for (int i = 0; i < 3; ++i)
            light.lit_[i] = lamps[i] && !lamps[i]->materials.empty() ? lamps[i]->materials[0] : nullptr;
    }
    const int on = light.phaseShown_ == TrafficLight::Phase::Red ? 0 : light.phaseShown_ == TrafficLight::Phase::Amber ? 1 : 2;
    for (int i = 0; i < 3; ++i) {
        MeshRenderer* lamp = lamps[i];
        if (!lamp) continue;
        if (lamp->materials.empty()) lamp->materials.push_back(nullptr);
        if (i == on || !light.unlit) {
            lamp->materials[0] = light.lit_[i];
            if (auto block = lamp->propertyBlocks.find(0); block != lamp->propertyBlocks.end()) {
                block->second.colors.erase("color");
                if (block->second.colors.empty() && block->second.floats.empty() && block->second.vectors.empty())
                    lamp->propertyBlocks.erase(block);
            }
            continue;
        }
        lamp->materials[0] = light.unlit;
        Color shade = light.lit_[i] ? light.lit_[i]->color : light.unlit->color;
        shade.r *= TrafficLight::kUnlitShade;
        shade.g *= TrafficLight::kUnlitShade;
        shade.b *= TrafficLight::kUnlitShade;
        lamp->propertyBlocks[0].colors["color"] = shade;
    }
}

float MoverStep::clearAhead(const RouteMover& car) const {
    const SceneObject& self = car.object();
    const Vec3 at = self.position();
    const Vec3 nose = level(self.rotation().rotate({0, 0, 1}));
    const Vec3 side{nose.z, 0, -nose.x};
    float clear = RouteMover::kLookAhead;
    // Where `p` lies from the car: along its nose, and whether in its lane.
    auto inLane = [&](Vec3 p, float& along) {
        const Vec3 d = p - at;
        if (std::abs(d.y) > RouteMover::kSameLevel) return false;
        along = dot(d, nose);
        return along > 0 && along <= RouteMover::kLookAhead + car.gap &&
               std::abs(dot(d, side)) <= RouteMover::kLaneHalfWidth;
    };
    // What lies further than this along x or z is out of the lane ahead
    // (with room for rounding): only those nearer are looked at closely.
    const float reach = (RouteMover::kLookAhead + car.gap + RouteMover::kLaneHalfWidth) * 1.01f + 0.01f;
    for (const Standing& s : standing_) {
        if (s.object == &self) continue;
        if (std::abs(s.at.x - at.x) > reach || std::abs(s.at.z - at.z) > reach) continue;
        float along = 0;
        if (inLane(s.at, along)) clear = std::min(clear, std::max(0.0f, along - car.gap));
    }
    for (const TrafficLight* light : lights_) {
        if (!takesPart(*light)) continue;
        const TrafficLight::Phase phase = light->phase();
        if (phase == TrafficLight::Phase::Green) continue;
        // Lights face the cars they govern: those going along their +z.
        if (dot(level(light->object().rotation().rotate({0, 0, 1})), nose) < 0.5f) continue;
        float along = 0;
        if (!inLane(light->stopLine, along) || along < kNose - kOverLine) continue;
        const float room = std::max(0.0f, along - kNose);
        // At amber a car too close to stop goes on: one that could stop
        // only braking twice as hard as it does. (A car already braking for
        // the line is on its way to stop there, never too close.)
        const float v = car.current_;
        if (phase == TrafficLight::Phase::Amber && room < v * v / (4 * RouteMover::kBrake)) continue;
        clear = std::min(clear, room);
    }
    return clear;
}

void MoverStep::fixedStep(double stepSeconds) {
    const auto dt = static_cast<float>(stepSeconds);
    for (TrafficLight* light : lights_) {
        if (!takesPart(*light)) continue;
        light->elapsed_ += stepSeconds;
        const TrafficLight::Phase phase = light->phase();
        if (light->shown_ && phase == light->phaseShown_) continue;
        light->shown_ = true;
        light->phaseShown_ = phase;
        showLamps(*light);
    }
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
    // Each car's room is taken before any car of the step moves, so the
    // order of the cars in the scene does not change where they go.
    std::vector<float> room(routes_.size(), RouteMover::kLookAhead);
    standing_.clear();
    if (std::any_of(routes_.begin(), routes_.end(), [](const RouteMover* r) { return r->gap > 0; })) {
        auto stands = [&](const SceneObject& o) {
            if (o.activeInHierarchy()) standing_.push_back({&o, o.position()});
        };
        for (const RouteMover* r : routes_) stands(r->object());
        for (const PathFollower* f : followers_) stands(f->object());
        for (const VehicleController* v : vans_) stands(v->object());
    }
    for (std::size_t i = 0; i < routes_.size(); ++i) {
        const RouteMover& r = *routes_[i];
        if (r.gap > 0 && !r.arrived_ && takesPart(r)) room[i] = clearAhead(r);
    }
    for (std::size_t i = 0; i < routes_.size(); ++i) {
        RouteMover* r = routes_[i];
        if (r->arrived_ || !r->enabled()) continue;
        SceneObject& o = r->object();
        if (!o.activeInHierarchy()) continue;
        const float speed = r->speed > 0 ? r->speed : 0.0f;
        float budget = speed * dt;
        if (r->gap > 0 && dt > 0) {
            if (!r->started_) {
                r->started_ = true;
                r->current_ = speed;
            }
            const float clear = room[i];
            const float canStop = std::sqrt(2 * RouteMover::kBrake * clear);
            const float v = std::min({r->current_ + RouteMover::kSpeedUp * dt, speed, canStop});
            budget = std::min(v * dt, clear);
            r->current_ = budget / dt;
            r->held_ = canStop < speed;
        }
        if (advance(o, r->route, r->next_, budget, r->loop)) r->arrived_ = true;
    }
}

void MoverStep::animate(Animator& a, double frameSeconds) {
    if ((a.poses.empty() && a.swings.empty()) || !a.enabled() || !a.object().activeInHierarchy()) return;
    SceneObject& o = a.object();
    if (!a.rested_) {
        a.rested_ = true;
        a.restPosition_ = o.localPosition();
        a.restRotation_ = o.localRotation();
        a.weights_.assign(a.poses.size(), 0.0f);
        a.swingStates_.assign(a.swings.size(), {});
    }
    const float rate = static_cast<float>(frameSeconds / std::max(1e-3, a.poseSeconds));
    bool moving = false;
    for (std::size_t i = 0; i < a.poses.size(); ++i) {
        float& w = a.weights_[i];
        const float want = a.getBool(a.poses[i].when) ? 1.0f : 0.0f;
        const float was = w;
        w = want > w ? std::min(want, w + rate) : std::max(want, w - rate);
        moving = moving || w != was || w > 0;
    }
    for (std::size_t i = 0; i < a.swings.size(); ++i) {
        const AnimatorSwing& swing = a.swings[i];
        Animator::SwingState& state = a.swingStates_[i];
        const int from = a.triggerCount(swing.from), until = a.triggerCount(swing.until);
        if (from != state.fromSeen) state.on = true;
        if (until != state.untilSeen) state.on = false;  // both at once: it stops
        state.fromSeen = from;
        state.untilSeen = until;
        if (state.on) state.moving = true;
        if (!state.moving) continue;
        const double period = std::max(1e-3, swing.period);
        state.phase += frameSeconds;
        if (state.phase >= period) {
            state.phase = std::fmod(state.phase, period);
            if (!state.on) {
                // The last swing is done.
                state.moving = false;
                state.phase = 0;
            }
        }
        moving = true;
    }
    // At rest and staying there, the object is left to the scripts.
    if (!moving) return;
    Vec3 position = a.restPosition_;
    Quat rotation = a.restRotation_;
    for (std::size_t i = 0; i < a.poses.size(); ++i) {
        const float w = a.weights_[i];
        if (w <= 0) continue;
        const float eased = w * w * (3 - 2 * w);
        const AnimatorPose& pose = a.poses[i];
        position = lerp(position, pose.position, eased);
        rotation = slerp(rotation, Quat::euler(pose.rotation.x, pose.rotation.y, pose.rotation.z), eased);
    }
    for (std::size_t i = 0; i < a.swings.size(); ++i) {
        const Animator::SwingState& state = a.swingStates_[i];
        if (!state.moving) continue;
        const AnimatorSwing& swing = a.swings[i];
        const double turn = state.phase / std::max(1e-3, swing.period);
        const float out = static_cast<float>(0.5 - 0.5 * std::cos(turn * 2 * 3.14159265358979));
        rotation = slerp(rotation, Quat::euler(swing.rotation.x, swing.rotation.y, swing.rotation.z), out);
    }
    o.setLocalPosition(position);
    o.setLocalRotation(rotation);
}

namespace {

// A limb eases in and out of its stride over about this long.
constexpr double kLimbEaseSeconds = 0.25;
// Less ground than this in a frame is standing still (floats far from the
// origin wobble).
constexpr float kStillMetres = 1e-4f;

Vec3 flat(Vec3 v) { return {v.x, 0, v.z}; }

}  // namespace

Vec3 MoverStep::CarrierPlace::at(const SceneObject& o) {
    if (carrier != &o) {
        carrier = &o;
        position = o.position();
        rotationKnown = false;
    }
    return position;
}

Quat MoverStep::CarrierPlace::turn(const SceneObject& o) {
    at(o);
    if (!rotationKnown) {
        rotation = o.rotation();
        rotationKnown = true;
    }
    return rotation;
}

void MoverStep::CarrierPlace::moved(const SceneObject& swung) {
    if (!carrier) return;
    for (const SceneObject* p = carrier->parent(); p; p = p->parent())
        if (p == &swung) {
            carrier = nullptr;
            return;
        }
}

void MoverStep::swingLimb(LimbSwing& limb, double frameSeconds, CarrierPlace& place) {
    SceneObject& o = limb.object();
    if (!limb.seen_) {
        limb.seen_ = true;
        limb.rest_ = o.localRotation();
        const SceneObject* carrier = o.parent();
        for (const SceneObject* p = o.parent(); p; p = p->parent())
            if (p->get<PathFollower>() || p->get<RouteMover>()) {
                carrier = p;
                break;
            }
        limb.carrier_ = carrier;
        if (carrier) limb.last_ = carrier->position();
    }
    if (!limb.carrier_) return;
    const Vec3 at = place.at(*limb.carrier_);
    const float moved = flat(at - limb.last_).length();
    limb.last_ = at;
    const bool moving = moved > kStillMetres && frameSeconds > 0;
    if (limb.stride > 0) limb.cycle_ = std::fmod(limb.cycle_ + moved / limb.stride * 360.0f, 360.0f);
    const auto step = static_cast<float>(frameSeconds / kLimbEaseSeconds);
    const float was = limb.weight_;
    limb.weight_ = moving ? std::min(1.0f, limb.weight_ + step) : std::max(0.0f, limb.weight_ - step);
    // At rest it is left alone: a pose of the scene or a script stays.
    if (limb.weight_ == 0 && was == 0) return;
    const float angle = limb.swing * limb.weight_ * std::sin((limb.cycle_ + limb.phase) / kDegrees);
    o.setLocalRotation(Quat::axisAngle({1, 0, 0}, angle) * limb.rest_);
    place.moved(o);
}

void MoverStep::turnWheel(VehicleWheel& wheel, CarrierPlace& place) {
    SceneObject& o = wheel.object();
    if (!wheel.seen_) {
        wheel.seen_ = true;
        wheel.rest_ = o.localRotation();
        for (const SceneObject* p = o.parent(); p && !wheel.van_; p = p->parent()) wheel.van_ = p->get<VehicleController>();
        if (wheel.van_) wheel.last_ = wheel.van_->object().position();
    }
    if (!wheel.van_) return;
    const SceneObject& van = wheel.van_->object();
    const Vec3 at = place.at(van);
    // Forward is positive: a van reversing rolls its wheels back.
    const float forward = dot(at - wheel.last_, place.turn(van).rotate({0, 0, 1}));
    wheel.last_ = at;
    if (wheel.radius > 0) wheel.spin_ = std::fmod(wheel.spin_ + forward / wheel.radius * kDegrees, 360.0f);
    wheel.steer_ = wheel.steers ? std::clamp(wheel.van_->steering, -1.0f, 1.0f) * wheel.maxSteerDegrees : 0.0f;
    // Steered about the body's up axis, rolled about the axle (the body's x).
    o.setLocalRotation(Quat::axisAngle({0, 1, 0}, wheel.steer_) * Quat::axisAngle({1, 0, 0}, wheel.spin_) * wheel.rest_);
    place.moved(o);
}

void MoverStep::lateStep(double gameTime, double frameSeconds, bool posesLooks) {
    // Most animators stand idle on hidden objects: those are passed over
    // here, without the call.
    for (Animator* a : animators_)
        if (!(a->poses.empty() && a->swings.empty()) && a->enabled() && a->object().activeInHierarchy())
            animate(*a, frameSeconds);
    // Nothing else moves between the limbs and wheels of one frame: each
    // carrier is placed once as long as no swing moves it.
    if (posesLooks) {
        CarrierPlace place;
        for (LimbSwing* l : limbs_)
            if (l->enabled() && l->object().activeInHierarchy()) swingLimb(*l, frameSeconds, place);
        place.carrier = nullptr;
        for (VehicleWheel* w : wheels_)
            if (w->enabled() && w->object().activeInHierarchy()) turnWheel(*w, place);
    }
    for (Cutscene* t : cutscenes_) {
        if (!t->enabled() || !t->object().activeInHierarchy()) {
            t->playing_ = false;
            t->played_ = 0;
            continue;
        }
        if (!t->playing_) {
            // Its first frame since it was shown plays its start.
            t->playing_ = true;
            t->shownAt_ = gameTime;
        }
        t->played_ = gameTime - t->shownAt_;
        for (const CutsceneTrack& track : t->tracks) pose(track, t->played_);
    }
    for (VehicleCamera* c : cameras_) {
        if (!c->enabled() || !c->object().activeInHierarchy()) continue;
        const VehicleController* target = c->target;
        if (!target) continue;
        const Vec3 at = target->object().position();
        const float jump = kJumpMetres + kJumpSpeed * static_cast<float>(frameSeconds);
        const bool snap = !c->placed_ || c->placedFor_ != target || (at - c->targetWas_).length() > jump;
        placeCamera(*c, frameSeconds, snap);
        c->placed_ = true;
        c->placedFor_ = target;
        c->targetWas_ = at;
    }
}

}  // namespace vanride
