#pragma once

#include <cstdint>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "platform/Math.h"

namespace vanride {

class Animator;
class Component;
class Cutscene;
class LimbSwing;
struct CutsceneTrack;
class PathFollower;
class RouteMover;
class SceneObject;
class TrafficLight;
class VehicleController;
class VehicleCamera;
class VehicleWheel;

// The engine's own movers of one scene: passenger figures walking their
// paths and animals running their routes, advanced at each fixed step
// before physics and the trigger step, so a boarding volume sees a figure
// arrive in the step it gets there.
//
// A mover walks from where its object stands to its next waypoint, then on
// to the next, spending `speed` times the step's seconds of distance per
// step (what is left at a waypoint carries on to the next, so the time to
// the end is the path's length over the speed to within one step), and
// turns its object about the up axis to face the way it goes. It moves only
// while its object is active in the scene and the component enabled.
//
// After the behaviours' late update of every frame it eases the animated
// objects into the poses their animators' bools ask for (Animator.h), swings
// the limbs of what walks or runs (LimbSwing.h), rolls and steers the vans'
// wheels (VehicleWheel.h), plays
// the cutscenes that are shown (Cutscene.h), then places the follow cameras behind their
// vans (VehicleCamera.h), so the view follows where the frame left the van,
// interpolated or placed by a script.
class MoverStep {
public:
    // Every component added to the scene (the scene tells it), so the
    // movers are known without scanning the scene each step.
    void componentAdded(Component& component);
    // A component now takes part (its object shown, or it was enabled): a
    // follow camera lands behind its van at once, a cutscene starts over.
    void componentActivated(Component& component);

    void fixedStep(double stepSeconds);
    // The frame's placements, after onLateUpdate, at game time `gameTime`,
    // `frameSeconds` after the last frame. Limbs and wheels, which are only
    // seen, are posed when `posesLooks`.
    void lateStep(double gameTime, double frameSeconds, bool posesLooks = true);
    // Places the track's target at its pose `seconds` into the cutscene.
    static void pose(const CutsceneTrack& track, double seconds);

    // Puts the camera's object where it follows its target from, looking at
    // it: at once when `snap`, else eased over its smoothing.
    static void placeCamera(VehicleCamera& camera, double frameSeconds, bool snap);

    const std::vector<PathFollower*>& followers() const { return followers_; }
    const std::vector<RouteMover*>& routes() const { return routes_; }
    const std::vector<TrafficLight*>& lights() const { return lights_; }

private:
    // Eases an animated object into its poses and swings it (Animator.h).
    static void animate(Animator& animator, double frameSeconds);
    // The world place of what carries limbs or wheels, worked out once for
    // the limbs of one figure (or the wheels of one van) in a row: a swing
    // moves only what hangs below the swung object, so the place holds until
    // a swung object lies above the carrier.
    struct CarrierPlace {
        const SceneObject* carrier = nullptr;
        Vec3 position;
        Quat rotation;
        bool rotationKnown = false;
        Vec3 at(const SceneObject& o);
        Quat turn(const SceneObject& o);
        void moved(const SceneObject& swung);
    };
    // Shows the lights' lamps for the phase they are in.
    static void showLamps(TrafficLight& light);
    // How far the car in traffic may go from where it stands before it
    // must stand still (RouteMover::kLookAhead when nothing holds it).
    float clearAhead(const RouteMover& car) const;

    static void swingLimb(LimbSwing& limb, double frameSeconds, CarrierPlace& place);
    static void turnWheel(VehicleWheel& wheel, CarrierPlace& place);

    // Which of the lists below a component joins: the same for every
    // component of one type, so worked out once a type (a menu adds some
    // 1,700 components of a few dozen types, most of them in none).
    enum class Kind : std::uint8_t { none, follower, route, camera, cutscene, animator, limb, wheel, light, van };
    static Kind kindOf(Component& component);
    std::unordered_map<std::type_index, Kind> kinds_;

    std::vector<PathFollower*> followers_;
    std::vector<RouteMover*> routes_;
    std::vector<TrafficLight*> lights_;
    std::vector<VehicleController*> vans_;
    std::vector<VehicleCamera*> cameras_;
    std::vector<Cutscene*> cutscenes_;
    std::vector<Animator*> animators_;
    std::vector<LimbSwing*> limbs_;
    std::vector<VehicleWheel*> wheels_;
    // What can stand in a car's lane (cars, walkers, vans) where it stands
    // this step, taken once before any car moves.
    struct Standing {
        const SceneObject* object;
        Vec3 at;
    };
    std::vector<Standing> standing_;
};

}  // namespace vanride
