#include "engine/scene/TriggerStep.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <typeinfo>

#include "engine/Trace.h"
#include "platform/Behaviour.h"
#include "platform/PathFollower.h"
#include "platform/RigidBody.h"
#include "platform/RouteMover.h"
#include "platform/SceneObject.h"
#include "platform/TriggerVolume.h"
#include "platform/VehicleController.h"

namespace vanride {

namespace {

// The components that make their object a mover: something that drives,
// rolls or walks into volumes.
using MoverTest = bool (*)(const Component&);
constexpr std::array<MoverTest, 3> kMoverKinds{
    [](const Component& c) { return dynamic_cast<const RigidBody*>(&c) != nullptr; },
    [](const Component& c) { return dynamic_cast<const VehicleController*>(&c) != nullptr; },
    [](const Component& c) { return dynamic_cast<const PathFollower*>(&c) != nullptr; },
};

}  // namespace

// Whether components of the component's own type are behaviours, asked of
// the type once: a pair that stays in a volume is heard at every step.
Behaviour* TriggerStep::behaviour(Component* component) {
    if (!component) return nullptr;
    const std::type_info* type = &typeid(*component);
    auto [known, fresh] = behaviourTypes_.try_emplace(type, false);
    if (fresh) known->second = dynamic_cast<Behaviour*>(component) != nullptr;
    return known->second ? static_cast<Behaviour*>(component) : nullptr;
}

void TriggerStep::hear(SceneObject& self, SceneObject& other, TriggerEvent kind) {
    // A reaction may add components; those hear from the next event on.
    const auto& components = self.components();
    const std::size_t n = components.size();
    for (std::size_t i = 0; i < n; ++i) {
        Behaviour* b = behaviour(self.components()[i].get());
        if (!b || !b->created() || !b->enabled()) continue;
        switch (kind) {
            case TriggerEvent::Enter: b->onTriggerEnter(other); break;
            case TriggerEvent::Stay: b->onTriggerStay(other); break;
            case TriggerEvent::Exit: b->onTriggerExit(other); break;
        }
    }
}

void TriggerStep::componentAdded(Component& component) {
    if (auto* volume = dynamic_cast<TriggerVolume*>(&component)) {
        volumeIndex_.add(volume, static_cast<std::uint32_t>(volumes_.size()));
        volumes_.push_back(volume);
    }
    SceneObject* object = &component.object();
    // What a route carries (a car in traffic, solid as it is) goes by the
    // volumes without entering them, whichever of its components came first.
    if (dynamic_cast<RouteMover*>(&component)) {
        if (auto m = moverIndex_.find(object); m != AddressIndex::kNone) onRoute_[m] = 1;
        return;
    }
    if (moverIndex_.contains(object)) return;
    for (MoverTest isMover : kMoverKinds) {
        if (!isMover(component)) continue;
        moverIndex_.add(object, static_cast<std::uint32_t>(movers_.size()));
        movers_.push_back(object);
        onRoute_.push_back(object->get<RouteMover>() ? 1 : 0);
        return;
    }
}

bool TriggerStep::contains(const TriggerVolume& volume, Vec3 point) {
    const SceneObject& o = volume.object();
    return contains(volume, o.position(), o.rotation(), point);
}

bool TriggerStep::contains(const TriggerVolume& volume, Vec3 at, Quat rotation, Vec3 point) {
    Vec3 local = rotation.conjugate().rotate(point - at);
    Vec3 half = volume.size * 0.5f;
    return std::fabs(local.x) <= std::fabs(half.x) && std::fabs(local.y) <= std::fabs(half.y) &&
           std::fabs(local.z) <= std::fabs(half.z);
}

bool TriggerStep::usable(std::uint32_t v, std::uint32_t m) const {
    const TriggerVolume& volume = *volumes_[v];
    const SceneObject& mover = *movers_[m];
    return !onRoute_[m] && volume.enabled() && volume.object().activeInHierarchy() && mover.activeInHierarchy() &&
           &volume.object() != &mover;
}

void TriggerStep::beginStep() {
    overlaps_.clear();
    claimedMovers_.assign(movers_.size(), 0);
    claimedVolumes_.assign(volumes_.size(), 0);
}

void TriggerStep::claim(const SceneObject& mover) {
    const auto m = moverIndex_.find(&mover);
    if (m != AddressIndex::kNone && m < claimedMovers_.size()) claimedMovers_[m] = 1;
}

void TriggerStep::claim(const TriggerVolume& volume) {
    const auto v = volumeIndex_.find(&volume);
    if (v != AddressIndex::kNone && v < claimedVolumes_.size()) claimedVolumes_[v] = 1;
}

void TriggerStep::collectBoxOverlaps() {
    // Movers and volumes added since beginStep are nobody's claim.
    claimedMovers_.resize(movers_.size(), 0);
    claimedVolumes_.resize(volumes_.size(), 0);
    moverPositions_.resize(movers_.size());
    moverActive_.resize(movers_.size());
    byX_.clear();
    for (std::size_t m = 0; m < movers_.size(); ++m) {
        moverActive_[m] = movers_[m]->activeInHierarchy();
        if (!moverActive_[m]) continue;
        moverPositions_[m] = movers_[m]->position();
        // One out of the world (not a number, infinite) is in no volume.
        if (std::isfinite(moverPositions_[m].x)) byX_.push_back({moverPositions_[m].x, static_cast<std::uint32_t>(m)});
    }
    // The shown movers by x: a volume looks only at those within its reach
    // along x (with room, so none that the distance test below would take is
    // left out), in their own order.
    std::sort(byX_.begin(), byX_.end(), [](const ByX& a, const ByX& b) { return a.x < b.x; });
    for (std::uint32_t v = 0; v < volumes_.size(); ++v) {
        TriggerVolume& volume = *volumes_[v];
        if (!volume.enabled() || !volume.object().activeInHierarchy()) continue;
        // The volume's place once, not once a mover; and a mover farther
        // from its centre than its corners (with room for rounding) is not
        // tested.
        const SceneObject& o = volume.object();
        const Vec3 at = o.position();
        const Quat rotation = o.rotation();
        const Vec3 half = volume.size * 0.5f;
        const float reach = half.length() * 1.001f + 1e-3f;
        const float reachSquared = reach * reach;
        // The volume is usable here; a mover is when it is shown and is not
        // the volume's own object (what usable() asks, from this step's list).
        const bool claimed = claimedVolumes_[v] != 0;
        const float room = reach * 1.01f + 1e-3f;
        auto first = std::lower_bound(byX_.begin(), byX_.end(), at.x - room,
                                      [](const ByX& e, float x) { return e.x < x; });
        auto last = std::upper_bound(first, byX_.end(), at.x + room, [](float x, const ByX& e) { return x < e.x; });
        auto look = [&](std::uint32_t m) {
            if (claimed && claimedMovers_[m]) return;
            const Vec3 d = moverPositions_[m] - at;
            if (d.x * d.x + d.y * d.y + d.z * d.z > reachSquared || movers_[m] == &o) return;
            if (contains(volume, at, rotation, moverPositions_[m])) overlaps_.push_back({&volume, movers_[m]});
        };
        // Mostly none or one is near: no list to sort then.
        if (first == last) continue;
        if (last - first == 1) {
            look(first->mover);
            continue;
        }
        near_.clear();
        for (auto it = first; it != last; ++it) near_.push_back(it->mover);
        std::sort(near_.begin(), near_.end());
        for (std::uint32_t m : near_) look(m);
    }
}

void TriggerStep::deliver() {
    ++steps_;
    // This step's pairs, whoever reported them, as sorted keys.
    current_.clear();
    for (const TriggerOverlap& o : overlaps_) {
        const auto v = volumeIndex_.find(o.volume);
        const auto m = moverIndex_.find(o.mover);
        if (v == AddressIndex::kNone || m == AddressIndex::kNone) continue;
        if (!usable(v, m)) continue;
        current_.push_back(key(v, m));
    }
    std::sort(current_.begin(), current_.end());
    current_.erase(std::unique(current_.begin(), current_.end()), current_.end());

    events_.clear();
    enters_.clear();
    stays_.clear();
    auto split = [](std::uint64_t k) {
        return std::pair{static_cast<std::uint32_t>(k >> 32), static_cast<std::uint32_t>(k & 0xffffffffu)};
    };
    std::size_t i = 0, j = 0;
    while (i < previous_.size() || j < current_.size()) {
        if (j == current_.size() || (i < previous_.size() && previous_[i] < current_[j])) {
            auto [v, m] = split(previous_[i++]);
            events_.push_back({TriggerEvent::Exit, v, m, volumes_[v]->object().activeInHierarchy(),
                               movers_[m]->activeInHierarchy()});
        } else if (i == previous_.size() || current_[j] < previous_[i]) {
            auto [v, m] = split(current_[j++]);
            enters_.push_back({TriggerEvent::Enter, v, m, true, true});
        } else {
            auto [v, m] = split(current_[j++]);
            ++i;
            stays_.push_back({TriggerEvent::Stay, v, m, true, true});
        }
    }
    previous_.swap(current_);
    events_.insert(events_.end(), enters_.begin(), enters_.end());
    events_.insert(events_.end(), stays_.begin(), stays_.end());
    // Reactions may add volumes and movers (they take part from the next
    // step) but never take any away, so the indices hold.
    for (const Event& e : events_) send(e);
}

void TriggerStep::send(const Event& e) {
    SceneObject& volumeObject = volumes_[e.volume]->object();
    SceneObject& mover = *movers_[e.mover];
    if (e.kind == TriggerEvent::Enter && Trace::on()) Trace::event("enter " + volumeObject.path() + " by " + mover.path());
    if (e.toVolume) hear(volumeObject, mover, e.kind);
    if (e.toMover) hear(mover, volumeObject, e.kind);
}

bool TriggerStep::inside(const TriggerVolume& volume, const SceneObject& mover) const {
    const auto v = volumeIndex_.find(&volume);
    const auto m = moverIndex_.find(&mover);
    if (v == AddressIndex::kNone || m == AddressIndex::kNone) return false;
    return std::binary_search(previous_.begin(), previous_.end(), key(v, m));
}

}  // namespace vanride
