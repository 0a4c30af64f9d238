/*
 * Fills the catalog with the engine's components, so that scene content can create them by name,
 * set their fields, and connect their events and handlers. Each entry pairs two small functions
 * that add or look up the component on an object with a describe that lists its fields and, for
 * some classes, a check. The checks see the component as const and only report: a bad value gives
 * a fault under its field path and is never corrected here. They go on after a fault where they
 * can, so one load can show several.
 */
#include "engine/scene/BuiltinComponents.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include <fmt/format.h>

#include "platform/Animator.h"
#include "platform/AudioSource.h"
#include "platform/AutopilotRoute.h"
#include "platform/Button.h"
#include "platform/Camera.h"
#include "platform/ClipAnimation.h"
#include "platform/Cutscene.h"
#include "platform/DrivingPanel.h"
#include "platform/Image.h"
#include "platform/InputField.h"
#include "platform/KeyBindings.h"
#include "platform/Light.h"
#include "platform/LimbSwing.h"
#include "platform/LoadingBar.h"
#include "platform/MeshRenderer.h"
#include "platform/ParticleEmitter.h"
#include "platform/PortraitRect.h"
#include "platform/PathFollower.h"
#include "platform/RigidBody.h"
#include "platform/RouteMover.h"
#include "platform/Slider.h"
#include "platform/TextLabel.h"
#include "platform/TrafficLight.h"
#include "platform/TriggerVolume.h"
#include "platform/UiRect.h"
#include "platform/VehicleCamera.h"
#include "platform/VehicleController.h"
#include "platform/VehicleRegistry.h"
#include "platform/VehicleWheel.h"

namespace vanride {

namespace {

// The platform's components carry no static describe (the game must not
// see the binding machinery in them), so their field lists live here.
// Each list is written when the class is first looked up (see Catalog), by
// a describe without captures made anew there.
template <class T, class Fn>
void addBuiltin(Catalog& catalog, std::string_view name, Fn) {
    // Only the type of the describe is kept, not the object passed in, and a fresh one is made
    // from that type later. A lambda with captures would have state that could not be remade, so
    // it is refused at compile time.
    static_assert(std::is_empty_v<Fn> && std::is_default_constructible_v<Fn>, "describe captures nothing");
    ClassSpec spec;
    spec.name = std::string(name);
    // The two differ in effect: create adds a component to the object at each call, while find
    // only looks for one and adds nothing. Returning T as a Component also makes the compiler
    // insist that T derives from it.
    spec.create = [](SceneObject& o) -> Component& { return o.add<T>(); };
    spec.find = [](SceneObject& o) -> Component* { return o.get<T>(); };
    // This lambda captures nothing either: T and Fn are known from the template, so it can run
    // long after addBuiltin has returned without holding a reference to anything local.
    catalog.addClass(std::move(spec), [](ClassSpec& s) {
        Describe<T> d(s);
        Fn{}(d);
    });
}

}  // namespace

// In each entry the template argument and the class in Describe must be the same, or the call in
// addBuiltin does not compile. The string is not tied to the class that way: it is the name
// content uses, so changing it breaks scenes that mention it.
void addBuiltinComponents(Catalog& catalog) {
    addBuiltin<AudioSource>(catalog, "AudioSource", [](Describe<AudioSource>& d) {
        VANRIDE_FIELD(d, clip);
        VANRIDE_FIELD(d, loop);
        VANRIDE_FIELD(d, playOnCreate);
        VANRIDE_FIELD(d, volume);
        VANRIDE_FIELD(d, music);
        VANRIDE_FIELD(d, spatial);
        VANRIDE_FIELD(d, referenceDistance);
        VANRIDE_FIELD(d, maxDistance);
        // Volume is checked for every source, but the two distances only for a spatial one, so a
        // flat source may carry distances that would otherwise be faults.
        d.check([](const AudioSource& a, ContentReport& r) {
            r.notNegative("volume", a.volume);
            if (!a.spatial) return;
            // Written as "not above 0" so that NaN, which fails every comparison, is a fault too.
            // The far distance is compared only once the near one is valid, giving one message
            // rather than two. With referenceDistance 5, a maxDistance of 5 is a fault and 6
            // passes.
            if (!(a.referenceDistance > 0))
                r.fault("referenceDistance", fmt::format("{} is not a distance; use more than 0", a.referenceDistance));
            else if (!(a.maxDistance > a.referenceDistance))
                r.fault("maxDistance", fmt::format("{} does not lie beyond referenceDistance {}", a.maxDistance,
                                                   a.referenceDistance));
        });
        // Handlers are found by the string given here, which is spelled apart from the method's
        // own name; the method can be renamed without touching content, the string cannot.
        d.handler("Play", &AudioSource::play);
        d.handler("Pause", &AudioSource::pause);
        d.handler("Stop", &AudioSource::stop);
    });
    addBuiltin<Animator>(catalog, "Animator", [](Describe<Animator>& d) {
        VANRIDE_FIELD(d, poses);
        VANRIDE_FIELD(d, poseSeconds);
        VANRIDE_FIELD(d, swings);
        // Empty lists of swings and poses pass, since the loops then do nothing, but poseSeconds
        // must be above 0 even when there are no poses.
        d.check([](const Animator& a, ContentReport& r) {
            for (std::size_t i = 0; i < a.swings.size(); ++i) {
                const AnimatorSwing& s = a.swings[i];
                // One fault on the whole swing covers both triggers, whichever is missing, so its
                // path stops at the index, as in swings[1], while a bad period is reported at
                // swings[1].period.
                if (s.from.empty() || s.until.empty())
                    r.fault(fmt::format("swings[{}]", i), "a swing needs the triggers it runs from and until");
                if (!(s.period > 0))
                    r.fault(fmt::format("swings[{}].period", i), fmt::format("{} is not a time; use more than 0", s.period));
            }
            if (!(a.poseSeconds > 0)) r.fault("poseSeconds", fmt::format("{} is not a time; use more than 0", a.poseSeconds));
            for (std::size_t i = 0; i < a.poses.size(); ++i)
                if (a.poses[i].when.empty()) r.fault(fmt::format("poses[{}].when", i), "a pose needs the bool it follows");
        });
    });
    addBuiltin<ClipAnimation>(catalog, "ClipAnimation", [](Describe<ClipAnimation>& d) {
        VANRIDE_FIELD(d, clip);
        d.handler("Play", &ClipAnimation::play);
        d.handler("Stop", &ClipAnimation::stop);
    });
    addBuiltin<Camera>(catalog, "Camera", [](Describe<Camera>& d) {
        VANRIDE_FIELD(d, farClip);
        VANRIDE_FIELD(d, nearClip);
        VANRIDE_FIELD(d, fieldOfView);
        VANRIDE_FIELD(d, main);
        VANRIDE_FIELD(d, portraitFieldOfView);
        VANRIDE_FIELD(d, portraitOffset);
        VANRIDE_FIELD(d, portraitYaw);
        VANRIDE_FIELD(d, portraitPitch);
    });
    addBuiltin<Light>(catalog, "Light", [](Describe<Light>& d) {
        VANRIDE_FIELD(d, intensity);
        VANRIDE_FIELD(d, shadows);
        VANRIDE_FIELD(d, color);
    });
    addBuiltin<MeshRenderer>(catalog, "MeshRenderer", [](Describe<MeshRenderer>& d) {
        VANRIDE_FIELD(d, mesh);
        VANRIDE_FIELD(d, materials);
        VANRIDE_FIELD(d, size);
        VANRIDE_FIELD(d, castShadows);
    });
    addBuiltin<ParticleEmitter>(catalog, "ParticleEmitter", [](Describe<ParticleEmitter>& d) {
        VANRIDE_FIELD(d, kind);
        VANRIDE_FIELD(d, rate);
        VANRIDE_FIELD(d, area);
        VANRIDE_FIELD(d, color);
    });
    addBuiltin<RigidBody>(catalog, "RigidBody", [](Describe<RigidBody>& d) {
        VANRIDE_FIELD(d, mass);
        VANRIDE_FIELD(d, drag);
        VANRIDE_FIELD(d, angularDrag);
        VANRIDE_FIELD(d, interpolation);
        VANRIDE_FIELD(d, kinematic);
        VANRIDE_FIELD(d, velocity);
    });
    addBuiltin<VehicleController>(catalog, "VehicleController", [](Describe<VehicleController>& d) {
        VANRIDE_FIELD(d, engineTorque);
        VANRIDE_FIELD(d, maxSpeed);
        VANRIDE_FIELD(d, engineRunning);
        VANRIDE_FIELD(d, throttle);
        VANRIDE_FIELD(d, steering);
        VANRIDE_FIELD(d, brake);
    });
    addBuiltin<VehicleCamera>(catalog, "VehicleCamera", [](Describe<VehicleCamera>& d) {
        VANRIDE_FIELD(d, target);
        VANRIDE_FIELD(d, distance);
        VANRIDE_FIELD(d, height);
        VANRIDE_FIELD(d, smoothing);
    });
    addBuiltin<VehicleRegistry>(catalog, "VehicleRegistry", [](Describe<VehicleRegistry>& d) {
        VANRIDE_FIELD(d, activePlayerVehicle);
        VANRIDE_FIELD(d, activeCamera);
        // The content name is shorter than the method it calls, so a search for startPlayerEngine
        // in scene files finds nothing.
        d.handler("StartEngine", &VehicleRegistry::startPlayerEngine);
    });
    addBuiltin<PathFollower>(catalog, "PathFollower", [](Describe<PathFollower>& d) {
        VANRIDE_FIELD(d, path);
        VANRIDE_FIELD(d, speed);
        d.check([](const PathFollower& f, ContentReport& r) { r.notNegative("speed", f.speed); });
    });
    addBuiltin<LimbSwing>(catalog, "LimbSwing", [](Describe<LimbSwing>& d) {
        VANRIDE_FIELD(d, phase);
        VANRIDE_FIELD(d, swing);
        VANRIDE_FIELD(d, stride);
        d.check([](const LimbSwing& l, ContentReport& r) {
            // Zero is refused along with negative values: a stride of 0 is a fault, 0.1 is not.
            if (l.stride <= 0) r.fault("stride", "must be above 0");
        });
    });
    addBuiltin<VehicleWheel>(catalog, "VehicleWheel", [](Describe<VehicleWheel>& d) {
        VANRIDE_FIELD(d, radius);
        VANRIDE_FIELD(d, steers);
        VANRIDE_FIELD(d, maxSteerDegrees);
        d.check([](const VehicleWheel& w, ContentReport& r) {
            if (w.radius <= 0) r.fault("radius", "must be above 0");
        });
    });
    addBuiltin<RouteMover>(catalog, "RouteMover", [](Describe<RouteMover>& d) {
        VANRIDE_FIELD(d, route);
        VANRIDE_FIELD(d, speed);
        VANRIDE_FIELD(d, loop);
        VANRIDE_FIELD(d, gap);
        d.check([](const RouteMover& m, ContentReport& r) {
            r.notNegative("speed", m.speed);
            r.notNegative("gap", m.gap);
        });
    });
    addBuiltin<TrafficLight>(catalog, "TrafficLight", [](Describe<TrafficLight>& d) {
        VANRIDE_FIELD(d, red);
        VANRIDE_FIELD(d, amber);
        VANRIDE_FIELD(d, green);
        VANRIDE_FIELD(d, unlit);
        VANRIDE_FIELD(d, greenSeconds);
        VANRIDE_FIELD(d, amberSeconds);
        VANRIDE_FIELD(d, redSeconds);
        VANRIDE_FIELD(d, offsetSeconds);
        VANRIDE_FIELD(d, stopLine);
        // Lengths are judged one by one and then as a whole cycle. unlit and stopLine are not
        // looked at, so leaving them out gives no fault.
        d.check([](const TrafficLight& t, ContentReport& r) {
            r.notNegative("greenSeconds", t.greenSeconds);
            r.notNegative("amberSeconds", t.amberSeconds);
            r.notNegative("redSeconds", t.redSeconds);
            // A fault names a single field, so one about the whole cycle is filed under redSeconds
            // even when another length is the one to change.
            if (!(t.cycleSeconds() > 0)) r.fault("redSeconds", "the lights need a cycle longer than 0 s");
            // Filed under red whichever lamp is missing, and given once even if all three are.
            if (!t.red || !t.amber || !t.green) r.fault("red", "the lights need a red, an amber and a green lamp");
        });
    });
    addBuiltin<TriggerVolume>(catalog, "TriggerVolume", [](Describe<TriggerVolume>& d) {
        VANRIDE_FIELD(d, size);
    });
    addBuiltin<Cutscene>(catalog, "Cutscene", [](Describe<Cutscene>& d) {
        VANRIDE_FIELD(d, timeline);
        VANRIDE_FIELD(d, duration);
        VANRIDE_FIELD(d, tracks);
        d.check([](const Cutscene& c, ContentReport& r) {
            for (std::size_t i = 0; i < c.tracks.size(); ++i) {
                const CutsceneTrack& track = c.tracks[i];
                // Shared start of the paths for this track, so a fault in the third key of the
                // second track reads tracks[1].keys[2].time.
                const std::string at = fmt::format("tracks[{}]", i);
                if (!track.target) r.fault(at + ".target", "a track needs a target");
                if (track.keys.empty()) r.fault(at + ".keys", "a track needs at least one key");
                for (std::size_t k = 0; k < track.keys.size(); ++k) {
                    // Each key is compared with the one just before it, not with the latest time
                    // so far. With duration 10 and keys at 0, 4, 3 and 12, keys[2] is a fault
                    // because 3 comes before 4, and keys[3] passes the order test but lies past
                    // the end.
                    const double time = track.keys[k].time;
                    const std::string field = fmt::format("{}.keys[{}].time", at, k);
                    // The first key has no predecessor, hence the test on k. Equal times are
                    // accepted, so two keys may share a moment.
                    if (k > 0 && time < track.keys[k - 1].time)
                        r.fault(field, fmt::format("{} comes before the previous key's {}; keys go in time order", time,
                                                   track.keys[k - 1].time));
                    // A duration of 0 or less switches this limit off, and a key exactly at the
                    // duration is still inside. The test is separate from the one above, so a key
                    // can give both faults.
                    if (c.duration > 0 && time > c.duration)
                        r.fault(field, fmt::format("{} is past the cutscene's duration, {}", time, c.duration));
                }
            }
        });
    });
    addBuiltin<AutopilotRoute>(catalog, "AutopilotRoute", [](Describe<AutopilotRoute>& d) {
        VANRIDE_FIELD(d, points);
        VANRIDE_FIELD(d, speeds);
    });
    addBuiltin<TextLabel>(catalog, "TextLabel", [](Describe<TextLabel>& d) {
        VANRIDE_FIELD(d, text);
        VANRIDE_FIELD(d, color);
        VANRIDE_FIELD(d, fontSize);
    });
    addBuiltin<Button>(catalog, "Button", [](Describe<Button>& d) {
        VANRIDE_FIELD(d, interactable);
        VANRIDE_FIELD(d, selected);
        // An event is given as the method that adds a handler, not as a data member, so content
        // connects to the button through the same call as code does.
        d.event("onClick", &Button::addClickHandler);
    });
    addBuiltin<KeyBindings>(catalog, "KeyBindings", [](Describe<KeyBindings>& d) {
        d.field("bindings", &KeyBindings::bindings);
        d.check([](const KeyBindings& k, ContentReport& r) {
            for (std::size_t i = 0; i < k.bindings.size(); ++i) {
                const KeyBinding& b = k.bindings[i];
                if (!KeyBinding::known(b.key))
                    r.fault(fmt::format("bindings[{}].key", i),
                            fmt::format("\"{}\" is not a key; use a letter A to Z or Esc", b.key));
                // An empty list gives just this fault, as the loop below then has nothing to
                // visit; a list with entries is checked for unset ones, each reported at its own
                // index.
                if (b.buttons.empty())
                    r.fault(fmt::format("bindings[{}].buttons", i), "a key needs a button to press");
                for (std::size_t j = 0; j < b.buttons.size(); ++j)
                    if (!b.buttons[j])
                        r.fault(fmt::format("bindings[{}].buttons[{}]", i, j), "names no button");
            }
        });
    });
    addBuiltin<DrivingPanel>(catalog, "DrivingPanel", [](Describe<DrivingPanel>& d) {
        d.field("cabin", &DrivingPanel::cabin);
        // An empty cabin is accepted; only an entry that refers to nothing is a fault, reported by
        // its index so the rest of the list is still checked.
        d.check([](const DrivingPanel& p, ContentReport& r) {
            for (std::size_t i = 0; i < p.cabin.size(); ++i)
                if (!p.cabin[i]) r.fault(fmt::format("cabin[{}]", i), "names no object");
        });
    });
    addBuiltin<LoadingBar>(catalog, "LoadingBar", [](Describe<LoadingBar>& d) {
        d.field("fill", &LoadingBar::fill);
        d.field("label", &LoadingBar::label);
        d.field("seconds", &LoadingBar::seconds);
        // The image and the time are required, the label is not checked. The time test is phrased
        // to catch NaN as well as 0 and negative values.
        d.check([](const LoadingBar& b, ContentReport& r) {
            if (!b.fill) r.fault("fill", "a loading bar needs the image it fills");
            if (!(b.seconds > 0)) r.fault("seconds", fmt::format("{} is not a time; use more than 0", b.seconds));
        });
    });
    addBuiltin<Slider>(catalog, "Slider", [](Describe<Slider>& d) {
        VANRIDE_FIELD(d, minValue);
        VANRIDE_FIELD(d, maxValue);
        // The value is not bound as a plain member like the limits: the binding comes from
        // startValue(), and the check below reads the result back through value().
        d.field("value", Slider::startValue());
        d.event("onValueChanged", &Slider::addValueChangedHandler);
        // The limits are judged first, and the value only against limits in order, since no number
        // could lie within a reversed range. Both ends count as inside: with 0 to 1, a value of 1
        // passes and 1.5 is a fault. Equal limits are allowed and leave one valid value.
        d.check([](const Slider& s, ContentReport& r) {
            if (!(s.minValue <= s.maxValue))
                r.fault("maxValue", fmt::format("{} is below minValue {}", s.maxValue, s.minValue));
            else if (!(s.value() >= s.minValue && s.value() <= s.maxValue))
                r.fault("value", fmt::format("{} lies outside minValue..maxValue ({} to {})", s.value(), s.minValue,
                                             s.maxValue));
        });
    });
    addBuiltin<InputField>(catalog, "InputField", [](Describe<InputField>& d) {
        VANRIDE_FIELD(d, text);
        VANRIDE_FIELD(d, characterLimit);
        VANRIDE_FIELD(d, placeholder);
        d.event("onEndEdit", &InputField::addEndEditHandler);
    });
    addBuiltin<UiRect>(catalog, "UiRect", [](Describe<UiRect>& d) {
        VANRIDE_FIELD(d, anchor);
        VANRIDE_FIELD(d, pivot);
        VANRIDE_FIELD(d, offset);
        VANRIDE_FIELD(d, size);
    });
    // Takes the same four fields as UiRect but is a component of its own, so an object can carry
    // both, each with its own values.
    addBuiltin<PortraitRect>(catalog, "PortraitRect", [](Describe<PortraitRect>& d) {
        VANRIDE_FIELD(d, anchor);
        VANRIDE_FIELD(d, pivot);
        VANRIDE_FIELD(d, offset);
        VANRIDE_FIELD(d, size);
    });
    addBuiltin<Image>(catalog, "Image", [](Describe<Image>& d) {
        VANRIDE_FIELD(d, sprite);
        VANRIDE_FIELD(d, color);
        VANRIDE_FIELD(d, fillAmount);
    });
}

}  // namespace vanride
