/*
 * Turns window events into widget actions and into the van's throttle, steering and brake, and
 * passes the engine's scene to the window to be drawn. Before a frame, takeInput pumps the window,
 * gives ui_ the widgets of the last draw, sends the queued events through handle, and lets
 * applyDriving write the outcome to the active van. The component callbacks keep the marker lists
 * that handle, driving and draw read. While an advert is up it takes the presses, and suspended_
 * holds back both applyDriving and showStill.
 */
#include "render/WindowFrontEnd.h"

#include <algorithm>
#include <string>
#include <type_traits>

#include "engine/Engine.h"
#include "engine/services/SimulatedAdService.h"
#include "platform/Camera.h"
#include "platform/DrivingPanel.h"
#include "platform/KeyBindings.h"
#include "platform/LoadingBar.h"
#include "platform/Log.h"
#include "platform/PrefsStore.h"
#include "platform/RigidBody.h"
#include "platform/VehicleCamera.h"
#include "platform/VehicleController.h"
#include "platform/VehicleRegistry.h"
#include "platform/VehicleSettings.h"
#include "render/AdOverlay.h"

namespace vanride {

namespace {

// Whether the camera the scene is seen through follows `van`: it sits on
// (or under) the van's follow camera.
bool cameraFollows(const VehicleController* van) {
    // With no main camera the walk starts at null and the answer is false. A follow camera that is
    // disabled or has another target does not end the walk, as one further up may still match.
    const Camera* cam = Camera::mainCamera();
    for (const SceneObject* o = cam ? &cam->object() : nullptr; o; o = o->parent())
        if (auto* follow = o->get<VehicleCamera>(); follow && follow->enabled() && follow->target == van) return true;
    return false;
}

// Reports a running subtree as if it had just been activated, parents before children. An inactive
// object is skipped together with everything below it, and a disabled component is passed over.
void adoptInto(EngineBackend& backend, SceneObject& o) {
    if (!o.activeInHierarchy()) return;
    for (const auto& c : o.components())
        if (c->enabled()) backend.onComponentActivated(*c);
    for (std::size_t i = 0; i < o.childCount(); ++i) adoptInto(backend, *o.child(i));
}

// The lists hold either component pointers or ShownBar records, so the comparison is chosen at
// compile time. Only addresses are compared, and a component that is not in the list leaves it
// unchanged.
template <class T>
void eraseOne(std::vector<T>& list, const Component* c) {
    std::erase_if(list, [c](const T& item) {
        if constexpr (std::is_pointer_v<T>) return item == c;
        else return item.bar == c;
    });
}

}  // namespace

WindowFrontEnd::WindowFrontEnd(Engine& engine, Window& window, SimulatedAdService* ads)
    : engine_(engine), window_(window), ads_(ads) {
    // A loading bar adopted here counts from this moment, since onComponentActivated stamps it
    // with the current game time.
    engine_.addBackend(*this);
    // A scene already running was activated before the window joined.
    if (Scene* scene = engine_.scene())
        for (SceneObject* root : scene->roots()) adoptInto(*this, *root);
}

// Leaves the engine while the members still exist, so that no callback reaches lists that are
// already gone.
WindowFrontEnd::~WindowFrontEnd() { engine_.removeBackend(*this); }

void WindowFrontEnd::draw(Scene& scene) {
    // Loading bars fill over the time their panel has been up: the scene is
    // changed behind it after the game's fixed delay, so the bar is nearly
    // full when the new scene comes.
    for (const ShownBar& b : loadingBars_) {
        // With seconds 4 and since 10, time 12 gives 0.5 and the label "Loading 50%"; time 15
        // would give 1.25 and is held at 0.97, so the bar stays short of full however late the new
        // scene is.
        const float t = static_cast<float>(std::clamp((engine_.time() - b.since) / b.bar->seconds, 0.0, 0.97));
        if (b.bar->fill) b.bar->fill->fillAmount = t;
        if (b.bar->label) b.bar->label->text = "Loading " + std::to_string(static_cast<int>(t * 100)) + "%";
    }
    Window::Extras extras;
    extras.ads = ads_;
    extras.now = engine_.time();
    extras.ui = &ui_;
    if (driving()) {
        extras.driving = &controls_;
        if (auto* reg = VehicleRegistry::instance()) {
            const VehicleController* van = reg->activePlayerVehicle;
            const RigidBody* body = van ? van->body() : nullptr;
            // Signed along the van's heading, so that backing reads as reverse.
            const Vec3 ahead = van ? van->object().rotation().rotate({0, 0, 1}) : Vec3{0, 0, 1};
            // The factor turns metres per second into km/h: 10 along the heading reads 36, and 5
            // backwards reads -18. Sliding sideways adds nothing, as the dot product keeps just
            // the part along the heading.
            extras.speedKmh = body ? dot(body->velocity, ahead) * 3.6f : 0.0f;
            extras.throttle = van ? van->throttle : 0.0f;
        }
    }
    window_.draw(&scene, engine_.scenes().generation(), extras);
}

bool WindowFrontEnd::saveFrame(const std::filesystem::path& file, std::string& error) {
    // The same frame again: the game does not move while it is drawn.
    window_.captureNextFrame();
    // showStill draws nothing while suspended, which would leave the requested capture without a
    // frame, so the flag is lifted for this one draw and then put back.
    const bool away = suspended_;
    suspended_ = false;
    showStill();
    suspended_ = away;
    return window_.screenshot(file, error);
}

void WindowFrontEnd::onComponentActivated(Component& component) {
    window_.show(component);
    // The marker kinds are listed here besides being shown to the window. Deactivation removes a
    // bar's entry, so a bar that comes up again starts from zero.
    if (auto* k = dynamic_cast<const KeyBindings*>(&component)) keyBindings_.push_back(k);
    else if (auto* d = dynamic_cast<const DrivingPanel*>(&component)) drivingPanels_.push_back(d);
    else if (auto* b = dynamic_cast<LoadingBar*>(&component)) loadingBars_.push_back({b, engine_.time()});
}

void WindowFrontEnd::onComponentDeactivated(Component& component) {
    window_.hide(component);
    untrack(component);
}

// The lists hold plain pointers, so a destroyed component must leave them here too. If it was
// deactivated before, untrack finds nothing and changes nothing.
void WindowFrontEnd::onComponentDestroyed(Component& component) {
    window_.forget(component);
    untrack(component);
}

void WindowFrontEnd::onSceneUnloaded(Scene&) { window_.sceneUnloaded(); }

void WindowFrontEnd::untrack(const Component& component) {
    eraseOne(keyBindings_, &component);
    eraseOne(drivingPanels_, &component);
    eraseOne(loadingBars_, &component);
}

bool WindowFrontEnd::driving() const {
    // The player drives while the content's driving panel is up and the
    // scene is seen through the follow camera of the player's van.
    if (drivingPanels_.empty() || !engine_.scene()) return false;
    VehicleRegistry* reg = VehicleRegistry::instance();
    const VehicleController* van = reg ? reg->activePlayerVehicle : nullptr;
    if (!van || !van->object().activeInHierarchy()) return false;
    return cameraFollows(van);
}

// Each event goes to the first taker: the advert, then the widgets or the text field being edited,
// then the driving controls and the content's button keys. advertUp is read once, so the whole
// event is judged by what was up when it came, even if the press itself ends the advert.
void WindowFrontEnd::handle(const InputEvent& e) {
    const Canvas canvas = window_.canvas();
    const bool advertUp = ads_ && ads_->showingAdvert();
    switch (e.kind) {
        case InputEvent::PointerMove:
            ui_.pointerMoved(e.x, e.y);
            // A drag holds a driving pad only if its press began off the widgets; sliding from a
            // button onto a pad does not start driving.
            controls_.setPointer(e.x, e.y, pointerHeld_ && !pointerOnWidget_);
            break;
        case InputEvent::PointerDown:
            pointerHeld_ = true;
            if (advertUp) {
                AdOverlay::press(*ads_, ads_->now(), canvas, e.x, e.y);
                // Counts the press as spent, so that dragging on afterwards does not work the
                // driving pads, even if the advert has gone by then.
                pointerOnWidget_ = true;
                break;
            }
            // The widgets have the first claim, and a press they do not take becomes a hold on the
            // driving controls.
            pointerOnWidget_ = ui_.pointerDown(e.x, e.y);
            controls_.setPointer(e.x, e.y, !pointerOnWidget_);
            break;
        case InputEvent::PointerUp:
            pointerHeld_ = false;
            pointerOnWidget_ = false;
            if (!advertUp) ui_.pointerUp(e.x, e.y);
            // Sent under an advert as well, so that a pad held before the advert came up is let
            // go.
            controls_.setPointer(e.x, e.y, false);
            break;
        case InputEvent::KeyDown:
        case InputEvent::KeyUp: {
            const bool down = e.kind == InputEvent::KeyDown;
            if (advertUp) break;  // the advert has the screen
            // Only key presses are kept for the text field. Releases go on to the switch below, so
            // a driving key held when editing began can still be let go.
            if (ui_.editing() && down) {
                if (e.key == Window::KeyEnter) ui_.enter();
                else if (e.key == Window::KeyEscape) ui_.escape();
                else if (e.key == Window::KeyBackspace) ui_.backspace();
                else if (e.key == Window::KeyTab) ui_.tab(e.shift);
                else if (e.character) ui_.typed(e.character);
                break;
            }
            switch (e.key) {
                case Window::KeyUp: controls_.setKey(DrivingControls::Accelerate, down); break;
                case Window::KeyDown: controls_.setKey(DrivingControls::Reverse, down); break;
                case Window::KeyLeft: controls_.setKey(DrivingControls::Left, down); break;
                case Window::KeyRight: controls_.setKey(DrivingControls::Right, down); break;
                case Window::KeySpace: controls_.setKey(DrivingControls::Brake, down); break;
                case Window::KeyLetter + 'W': controls_.setKey(DrivingControls::Accelerate, down); break;
                case Window::KeyLetter + 'S': controls_.setKey(DrivingControls::Reverse, down); break;
                case Window::KeyLetter + 'A': controls_.setKey(DrivingControls::Left, down); break;
                case Window::KeyLetter + 'D': controls_.setKey(DrivingControls::Right, down); break;
                case Window::KeyTab:
                    if (down) ui_.tab(e.shift);
                    break;
                case Window::KeyEnter:
                    if (down) ui_.enter();
                    break;
                case Window::KeyEscape:
                    if (down) pressButtonForKey(keyBindings_, "Esc");
                    break;
                default:
                    // Letter codes are KeyLetter plus the capital, so KeyLetter + 'P' looks up
                    // "P". W, A, S and D never get here because the cases above take them, and the
                    // upper bound keeps the difference within a char.
                    if (down && e.key > Window::KeyLetter && e.key <= Window::KeyLetter + 'Z')
                        pressButtonForKey(keyBindings_, std::string(1, static_cast<char>(e.key - Window::KeyLetter)));
                    break;
            }
            break;
        }
        case InputEvent::Text:
            if (!advertUp && ui_.editing()) ui_.typed(e.character);
            break;
        case InputEvent::TouchDown:
            // A finger on a widget works it as the mouse does; elsewhere it
            // holds a driving pad, beside any other finger.
            if (advertUp) {
                AdOverlay::press(*ads_, ads_->now(), canvas, e.x, e.y);
                break;
            }
            // One finger at a time works the widgets. While widgetTouch_ is set, a second finger
            // goes to the driving controls even if it lands on a widget.
            if (widgetTouch_ < 0 && widgetAt(ui_.widgets(), e.x, e.y)) {
                widgetTouch_ = e.id;
                // A finger does not hover before it presses, so the pointer is brought to it
                // first.
                ui_.pointerMoved(e.x, e.y);
                ui_.pointerDown(e.x, e.y);
                break;
            }
            controls_.setTouch(e.id, e.x, e.y, true);
            break;
        case InputEvent::TouchMove:
            // A finger keeps the role it got when it came down, wherever it moves, until it is
            // lifted.
            if (e.id == widgetTouch_) ui_.pointerMoved(e.x, e.y);
            else controls_.setTouch(e.id, e.x, e.y, true);
            break;
        case InputEvent::TouchUp:
            if (e.id == widgetTouch_) {
                // Freed even under an advert, or no later finger could work a widget; just the
                // release on the widget is withheld then.
                widgetTouch_ = -1;
                if (!advertUp) ui_.pointerUp(e.x, e.y);
            }
            controls_.setTouch(e.id, e.x, e.y, false);
            break;
        case InputEvent::PadAxis:
            // An event carries one axis while setPadAxes wants three, so the last value of each is
            // kept. The clamp keeps the index inside pad_: a key of 7 would land in slot 3.
            pad_[std::clamp(e.key, 0, 3)] = e.value;
            controls_.setPadAxes(pad_[InputEvent::StickX], pad_[InputEvent::TriggerRight], pad_[InputEvent::TriggerLeft]);
            break;
        case InputEvent::PadButtonDown:
            if (advertUp) break;
            switch (e.key) {
                case InputEvent::PadStart:
                case InputEvent::PadB:
                    // The first press leaves the text field; with no field being edited, the
                    // button acts as the Esc key.
                    if (ui_.editing()) ui_.escape();
                    else pressButtonForKey(keyBindings_, "Esc");
                    break;
                case InputEvent::PadUp:
                // The same step as Shift+Tab on a keyboard; down and right step as plain Tab does.
                case InputEvent::PadLeft: ui_.tab(true); break;
                case InputEvent::PadDown:
                case InputEvent::PadRight: ui_.tab(false); break;
                case InputEvent::PadA: ui_.enter(); break;
                default: break;
            }
            break;
        case InputEvent::Tilt: controls_.setTilt(e.value); break;
        case InputEvent::Suspend:
            // The app leaves the screen (a phone's home button, a call): what
            // the player has is saved, and the game stands still until it
            // comes back.
            if (!suspended_) {
                // The test above keeps a repeated Suspend from saving again. Held controls are
                // released because their release events may not arrive while the app is away.
                suspended_ = true;
                controls_.release();
                PrefsStore::instance().save();
                Log::info("Suspended");
            }
            break;
        case InputEvent::Resume:
            if (suspended_) Log::info("Resumed");
            suspended_ = false;
            break;
        default: break;
    }
}

// Without an active van nothing is written. When the player is not driving, or an advert is up,
// the inputs are set to zero explicitly; otherwise the van would keep the last throttle it was
// given.
void WindowFrontEnd::applyDriving(double dt) {
    VehicleRegistry* reg = VehicleRegistry::instance();
    VehicleController* van = reg ? reg->activePlayerVehicle : nullptr;
    if (!van) return;
    if (!driving() || (ads_ && ads_->showingAdvert())) {
        controls_.release();
        van->throttle = 0;
        van->steering = 0;
        van->brake = 0;
        return;
    }
    auto out = controls_.update(dt, VehicleSettings::global().steeringControlType);
    // The demo fills in only for a player who gives no throttle; steering and brake stay as the
    // controls gave them.
    if (demoDrive_ && out.throttle == 0) out.throttle = 1;
    van->throttle = out.throttle;
    van->steering = out.steering;
    van->brake = out.brake;
}

// The order matters: pumping comes before the events are taken, the widgets are set before presses
// are matched against them, and applyDriving comes last so that this call's events count in the
// coming frame. A closing window still gets the full pass before false is returned.
bool WindowFrontEnd::takeInput(double dt) {
    const bool open = window_.pump();
    // generation_ starts at the largest 64-bit value, so the first call also resets, unless the
    // engine is at that very number.
    if (engine_.scenes().generation() != generation_) {
        generation_ = engine_.scenes().generation();
        ui_.reset();
        controls_.release();
    } else {
        // The widgets the window laid out at its last draw; after a scene
        // change they belong to the unloaded scene, so the new scene's first
        // draw brings the next ones.
        ui_.setWidgets(window_.widgets());
    }
    controls_.setCanvas(window_.canvas());
    // Goes by the state before this call's events, so a field entered by one of them turns text
    // input on at the next call.
    window_.setTextInput(ui_.editing());
    // Events are handled while suspended too, because Resume is one of them.
    for (const InputEvent& e : window_.takeEvents()) handle(e);
    if (!suspended_) applyDriving(dt);
    return open;
}

// Uses the same draw as the engine's draw point, so bars, adverts and the speed readout appear as
// in a running frame. With no scene the window gets an empty frame.
void WindowFrontEnd::showStill() {
    if (suspended_) return;
    if (Scene* scene = engine_.scene()) draw(*scene);
    else window_.draw(nullptr, engine_.scenes().generation(), {});
}

}  // namespace vanride
