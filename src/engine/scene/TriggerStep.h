#pragma once

#include <cstdint>
#include <typeinfo>
#include <unordered_map>
#include <vector>

#include "engine/scene/AddressIndex.h"
#include "platform/Math.h"

namespace vanride {

class Behaviour;
class Component;
class SceneObject;
class TriggerVolume;

// One overlap seen by a fixed step: a mover inside a trigger volume.
struct TriggerOverlap {
    TriggerVolume* volume;
    SceneObject* mover;
};

enum class TriggerEvent { Enter, Stay, Exit };

// The trigger step of one scene. Every fixed step, after physics, the
// overlaps of that step are compared with those of the step before:
//
//   - a new pair is an Enter, a pair that goes on is a Stay (one per fixed
//     step, not on the step it entered), a pair that ended is an Exit;
//   - events are collected first and delivered after: every Exit, then every
//     Enter, then every Stay, each kind in the order the volumes and then the
//     movers were added to the scene; for one pair the volume's object hears
//     first (other = the mover), then the mover (other = the volume's object);
//   - an event goes to the behaviours of each side that have been created and
//     are enabled when it is delivered. A reaction that deactivates or removes
//     one of the objects does not take the step's remaining events from
//     either side: they happened while both were there;
//   - a pair also ends when either object stops being active in the scene or
//     the volume is disabled; that Exit goes only to a side that is still
//     active (a hidden object's behaviours have been disabled with it). So
//     every Enter is answered by exactly one Exit.
//
// Movers are the objects that carry a rigid body, a vehicle controller or a
// path follower (vans, parked traffic, walking passengers) and no route
// mover: what a route carries (a car in traffic, solid as it is) goes by the
// volumes without entering them. Volumes are the TriggerVolume components, boxes of `size` centred on their object and
// turned with it.
//
// Who fills the step's overlap buffer: a physics backend with real shapes
// reports the pairs it knows during its fixed step (it claims its movers and
// volumes, and pushes the pairs that touch), and collectBoxOverlaps() fills
// in every other pair once, by each mover's position against each box. The
// events are made the same way from either.
class TriggerStep {
public:
    // Every component added to the scene, so volumes and movers are known
    // without scanning the scene each step.
    void componentAdded(Component& component);

    // The current step's buffer: cleared by beginStep(), filled by the
    // producer, read by deliver().
    void beginStep();
    std::vector<TriggerOverlap>& overlaps() { return overlaps_; }
    // This step, the pairs of a claimed mover and a claimed volume are the
    // physics backend's to report; the box test leaves them alone.
    void claim(const SceneObject& mover);
    void claim(const TriggerVolume& volume);
    // Each unclaimed pair: the mover's world position against the box.
    void collectBoxOverlaps();
    // Makes this step's events and delivers them.
    void deliver();

    // Whether the last finished step saw the mover inside the volume.
    bool inside(const TriggerVolume& volume, const SceneObject& mover) const;
    std::uint64_t stepCount() const { return steps_; }
    const std::vector<TriggerVolume*>& volumes() const { return volumes_; }
    const std::vector<SceneObject*>& movers() const { return movers_; }

    // Whether the point lies in the volume's box (its size centred on its
    // object, turned with the object's world rotation).
    static bool contains(const TriggerVolume& volume, Vec3 point);
    // The same, with the volume's world position and rotation already known.
    static bool contains(const TriggerVolume& volume, Vec3 at, Quat rotation, Vec3 point);

private:
    struct Event {
        TriggerEvent kind;
        std::uint32_t volume;
        std::uint32_t mover;
        bool toVolume;
        bool toMover;
    };
    static std::uint64_t key(std::uint32_t volume, std::uint32_t mover) {
        return (std::uint64_t{volume} << 32) | mover;
    }
    bool usable(std::uint32_t volume, std::uint32_t mover) const;
    void send(const Event& event);
    void hear(SceneObject& self, SceneObject& other, TriggerEvent kind);
    Behaviour* behaviour(Component* component);
    std::unordered_map<const std::type_info*, bool> behaviourTypes_;

    std::vector<TriggerVolume*> volumes_;
    std::vector<SceneObject*> movers_;
    std::vector<char> onRoute_;  // per mover: it also has a RouteMover
    AddressIndex volumeIndex_;  // each volume's place in volumes_
    AddressIndex moverIndex_;   // each mover's place in movers_
    std::vector<TriggerOverlap> overlaps_;
    // Sorted pair keys of the last finished step and of this one.
    std::vector<std::uint64_t> previous_;
    std::vector<std::uint64_t> current_;
    std::vector<Event> events_;
    std::vector<Event> enters_;
    std::vector<Event> stays_;
    std::vector<Vec3> moverPositions_;
    std::vector<char> moverActive_;  // this step's activeInHierarchy of each mover
    struct ByX {
        float x;
        std::uint32_t mover;
    };
    std::vector<ByX> byX_;           // this step's shown movers, by x
    std::vector<std::uint32_t> near_;  // those near one volume along x, by index
    std::vector<char> claimedMovers_;   // by index, this step
    std::vector<char> claimedVolumes_;
    std::uint64_t steps_ = 0;
};

}  // namespace vanride
