#include "engine/scene/BuiltinComponents.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

#include <fmt/format.h>

#include "platform/Animator.h"
#include "platform/AudioSource.h"
#include "platform/AutopilotRoute.h"
#include "platform/Button.h"
#include "platform/Camera.h"
#include "platform/ClipAnimation.h"
#include "platform/Cutscene.h"
#include "platform/Image.h"
#include "platform/InputField.h"
#include "platform/Light.h"
#include "platform/MeshRenderer.h"
#include "platform/ParticleEmitter.h"
#include "platform/PortraitRect.h"
#include "platform/PathFollower.h"
#include "platform/RigidBody.h"
#include "platform/RouteMover.h"
#include "platform/Slider.h"
#include "platform/TextLabel.h"
#include "platform/TriggerVolume.h"
#include "platform/UiRect.h"
#include "platform/VehicleCamera.h"
#include "platform/VehicleController.h"
#include "platform/VehicleRegistry.h"

namespace vanride {

namespace {

// The platform's components carry no static describe (the game must not
// see the binding machinery in them), so their field lists live here.
template <class T, class Fn>
void addBuiltin(Catalog& catalog, std::string_view name, Fn describe) {
    ClassSpec spec;
    spec.name = std::string(name);
    spec.create = [](SceneObject& o) -> Component& { return o.add<T>(); };
    spec.find = [](SceneObject& o) -> Component* { return o.get<T>(); };
    Describe<T> d(spec);
    describe(d);
    catalog.addClass(std::move(spec));
}

}  // namespace

void addBuiltinComponents(Catalog& catalog) {
    addBuiltin<AudioSource>(catalog, "AudioSource", [](Describe<AudioSource>& d) {
        d.field("clip", &AudioSource::clip);
        d.field("loop", &AudioSource::loop);
        d.field("playOnCreate", &AudioSource::playOnCreate);
        d.field("volume", &AudioSource::volume);
        d.field("music", &AudioSource::music);
        d.field("spatial", &AudioSource::spatial);
        d.field("referenceDistance", &AudioSource::referenceDistance);
        d.field("maxDistance", &AudioSource::maxDistance);
        d.check([](const AudioSource& a, ContentReport& r) {
            r.notNegative("volume", a.volume);
            if (!a.spatial) return;
            if (!(a.referenceDistance > 0))
                r.fault("referenceDistance", fmt::format("{} is not a distance; use more than 0", a.referenceDistance));
            else if (!(a.maxDistance > a.referenceDistance))
                r.fault("maxDistance", fmt::format("{} does not lie beyond referenceDistance {}", a.maxDistance,
                                                   a.referenceDistance));
        });
        d.handler("Play", &AudioSource::play);
        d.handler("Pause", &AudioSource::pause);
        d.handler("Stop", &AudioSource::stop);
    });
    addBuiltin<Animator>(catalog, "Animator", [](Describe<Animator>& d) {
        d.field("poses", &Animator::poses);
        d.field("poseSeconds", &Animator::poseSeconds);
        d.field("swings", &Animator::swings);
        d.check([](const Animator& a, ContentReport& r) {
            for (std::size_t i = 0; i < a.swings.size(); ++i) {
                const AnimatorSwing& s = a.swings[i];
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
        d.field("clip", &ClipAnimation::clip);
        d.handler("Play", &ClipAnimation::play);
        d.handler("Stop", &ClipAnimation::stop);
    });
    addBuiltin<Camera>(catalog, "Camera", [](Describe<Camera>& d) {
        d.field("farClip", &Camera::farClip);
        d.field("nearClip", &Camera::nearClip);
        d.field("fieldOfView", &Camera::fieldOfView);
        d.field("main", &Camera::main);
        d.field("portraitFieldOfView", &Camera::portraitFieldOfView);
        d.field("portraitOffset", &Camera::portraitOffset);
        d.field("portraitPitch", &Camera::portraitPitch);
    });
    addBuiltin<Light>(catalog, "Light", [](Describe<Light>& d) {
        d.field("intensity", &Light::intensity);
        d.field("shadows", &Light::shadows);
        d.field("color", &Light::color);
    });
    addBuiltin<MeshRenderer>(catalog, "MeshRenderer", [](Describe<MeshRenderer>& d) {
        d.field("mesh", &MeshRenderer::mesh);
        d.field("materials", &MeshRenderer::materials);
        d.field("size", &MeshRenderer::size);
        d.field("castShadows", &MeshRenderer::castShadows);
    });
    addBuiltin<ParticleEmitter>(catalog, "ParticleEmitter", [](Describe<ParticleEmitter>& d) {
        d.field("kind", &ParticleEmitter::kind);
        d.field("rate", &ParticleEmitter::rate);
        d.field("area", &ParticleEmitter::area);
        d.field("color", &ParticleEmitter::color);
    });
    addBuiltin<RigidBody>(catalog, "RigidBody", [](Describe<RigidBody>& d) {
        d.field("mass", &RigidBody::mass);
        d.field("drag", &RigidBody::drag);
        d.field("angularDrag", &RigidBody::angularDrag);
        d.field("interpolation", &RigidBody::interpolation);
        d.field("kinematic", &RigidBody::kinematic);
        d.field("velocity", &RigidBody::velocity);
    });
    addBuiltin<VehicleController>(catalog, "VehicleController", [](Describe<VehicleController>& d) {
        d.field("engineTorque", &VehicleController::engineTorque);
        d.field("maxSpeed", &VehicleController::maxSpeed);
        d.field("engineRunning", &VehicleController::engineRunning);
        d.field("throttle", &VehicleController::throttle);
        d.field("steering", &VehicleController::steering);
        d.field("brake", &VehicleController::brake);
    });
    addBuiltin<VehicleCamera>(catalog, "VehicleCamera", [](Describe<VehicleCamera>& d) {
        d.field("target", &VehicleCamera::target);
        d.field("distance", &VehicleCamera::distance);
        d.field("height", &VehicleCamera::height);
        d.field("smoothing", &VehicleCamera::smoothing);
    });
    addBuiltin<VehicleRegistry>(catalog, "VehicleRegistry", [](Describe<VehicleRegistry>& d) {
        d.field("activePlayerVehicle", &VehicleRegistry::activePlayerVehicle);
        d.field("activeCamera", &VehicleRegistry::activeCamera);
        d.handler("StartEngine", &VehicleRegistry::startPlayerEngine);
    });
    addBuiltin<PathFollower>(catalog, "PathFollower", [](Describe<PathFollower>& d) {
        d.field("path", &PathFollower::path);
        d.field("speed", &PathFollower::speed);
        d.check([](const PathFollower& f, ContentReport& r) { r.notNegative("speed", f.speed); });
    });
    addBuiltin<RouteMover>(catalog, "RouteMover", [](Describe<RouteMover>& d) {
        d.field("route", &RouteMover::route);
        d.field("speed", &RouteMover::speed);
        d.field("loop", &RouteMover::loop);
        d.check([](const RouteMover& m, ContentReport& r) { r.notNegative("speed", m.speed); });
    });
    addBuiltin<TriggerVolume>(catalog, "TriggerVolume", [](Describe<TriggerVolume>& d) {
        d.field("size", &TriggerVolume::size);
    });
    addBuiltin<Cutscene>(catalog, "Cutscene", [](Describe<Cutscene>& d) {
        d.field("timeline", &Cutscene::timeline);
        d.field("duration", &Cutscene::duration);
        d.field("tracks", &Cutscene::tracks);
        d.check([](const Cutscene& c, ContentReport& r) {
            for (std::size_t i = 0; i < c.tracks.size(); ++i) {
                const CutsceneTrack& track = c.tracks[i];
                const std::string at = fmt::format("tracks[{}]", i);
                if (!track.target) r.fault(at + ".target", "a track needs a target");
                if (track.keys.empty()) r.fault(at + ".keys", "a track needs at least one key");
                for (std::size_t k = 0; k < track.keys.size(); ++k) {
                    const double time = track.keys[k].time;
                    const std::string field = fmt::format("{}.keys[{}].time", at, k);
                    if (k > 0 && time < track.keys[k - 1].time)
                        r.fault(field, fmt::format("{} comes before the previous key's {}; keys go in time order", time,
                                                   track.keys[k - 1].time));
                    if (c.duration > 0 && time > c.duration)
                        r.fault(field, fmt::format("{} is past the cutscene's duration, {}", time, c.duration));
                }
            }
        });
    });
    addBuiltin<AutopilotRoute>(catalog, "AutopilotRoute", [](Describe<AutopilotRoute>& d) {
        d.field("points", &AutopilotRoute::points);
        d.field("speeds", &AutopilotRoute::speeds);
    });
    addBuiltin<TextLabel>(catalog, "TextLabel", [](Describe<TextLabel>& d) {
        d.field("text", &TextLabel::text);
        d.field("color", &TextLabel::color);
        d.field("fontSize", &TextLabel::fontSize);
    });
    addBuiltin<Button>(catalog, "Button", [](Describe<Button>& d) {
        d.field("interactable", &Button::interactable);
        d.event("onClick", &Button::addClickHandler);
    });
    addBuiltin<Slider>(catalog, "Slider", [](Describe<Slider>& d) {
        d.field("minValue", &Slider::minValue);
        d.field("maxValue", &Slider::maxValue);
        d.field("value", Slider::startValue());
        d.event("onValueChanged", &Slider::addValueChangedHandler);
        d.check([](const Slider& s, ContentReport& r) {
            if (!(s.minValue <= s.maxValue))
                r.fault("maxValue", fmt::format("{} is below minValue {}", s.maxValue, s.minValue));
            else if (!(s.value() >= s.minValue && s.value() <= s.maxValue))
                r.fault("value", fmt::format("{} lies outside minValue..maxValue ({} to {})", s.value(), s.minValue,
                                             s.maxValue));
        });
    });
    addBuiltin<InputField>(catalog, "InputField", [](Describe<InputField>& d) {
        d.field("text", &InputField::text);
        d.field("characterLimit", &InputField::characterLimit);
        d.event("onEndEdit", &InputField::addEndEditHandler);
    });
    addBuiltin<UiRect>(catalog, "UiRect", [](Describe<UiRect>& d) {
        d.field("anchor", &UiRect::anchor);
        d.field("pivot", &UiRect::pivot);
        d.field("offset", &UiRect::offset);
        d.field("size", &UiRect::size);
    });
    addBuiltin<PortraitRect>(catalog, "PortraitRect", [](Describe<PortraitRect>& d) {
        d.field("anchor", &PortraitRect::anchor);
        d.field("pivot", &PortraitRect::pivot);
        d.field("offset", &PortraitRect::offset);
        d.field("size", &PortraitRect::size);
    });
    addBuiltin<Image>(catalog, "Image", [](Describe<Image>& d) {
        d.field("sprite", &Image::sprite);
        d.field("color", &Image::color);
        d.field("fillAmount", &Image::fillAmount);
    });
}

}  // namespace vanride
