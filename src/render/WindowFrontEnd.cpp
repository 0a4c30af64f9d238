#include "render/WindowFrontEnd.h"

#include <algorithm>

#include "engine/Engine.h"
#include "engine/services/SimulatedAdService.h"
#include "platform/Device.h"
#include "platform/Log.h"
#include "platform/RigidBody.h"
#include "platform/VehicleCamera.h"
#include "platform/VehicleController.h"
#include "platform/VehicleRegistry.h"
#include "platform/VehicleSettings.h"
#include "render/AdOverlay.h"

namespace vanride {

namespace {

bool cameraShows(const SceneObject& o, const VehicleController* van) {
    if (!o.activeInHierarchy()) return false;
    if (auto* cam = o.get<VehicleCamera>(); cam && cam->enabled() && cam->target == van) return true;
    for (std::size_t i = 0; i < o.childCount(); ++i)
        if (cameraShows(*o.child(i), van)) return true;
    return false;
}

}  // namespace

WindowFrontEnd::WindowFrontEnd(Engine& engine, Window& window, SimulatedAdService* ads)
    : engine_(engine), window_(window), ads_(ads) {
    engine_.addBackend(*this);
    // A scene already running was activated before the window joined.
    if (Scene* scene = engine_.scene()) window_.adopt(*scene);
}

WindowFrontEnd::~WindowFrontEnd() { engine_.removeBackend(*this); }

void WindowFrontEnd::draw(Scene& scene) {
    Window::Extras extras;
    extras.ads = ads_;
    extras.now = engine_.time();
    extras.ui = &ui_;
    if (driving()) {
        extras.driving = &controls_;
        if (auto* reg = VehicleRegistry::instance()) {
            const VehicleController* van = reg->activePlayerVehicle;
            const RigidBody* body = van ? van->body() : nullptr;
            extras.speedKmh = body ? body->velocity.length() * 3.6f : 0.0f;
        }
    }
    window_.draw(&scene, engine_.scenes().generation(), extras);
}

void WindowFrontEnd::onComponentActivated(Component& component) { window_.show(component); }
void WindowFrontEnd::onComponentDeactivated(Component& component) { window_.hide(component); }
void WindowFrontEnd::onComponentDestroyed(Component& component) { window_.forget(component); }

bool WindowFrontEnd::driving() const {
    Scene* scene = engine_.scene();
    VehicleRegistry* reg = VehicleRegistry::instance();
    if (!scene || !reg || !reg->activePlayerVehicle) return false;
    const VehicleController* van = reg->activePlayerVehicle;
    if (!van->object().activeInHierarchy()) return false;
    // The game hides the driving controls while paused or at a stop.
    if (SceneObject* controls = scene->find("UI/Controls"); controls && !controls->activeInHierarchy()) return false;
    for (SceneObject* root : scene->roots())
        if (cameraShows(*root, van)) return true;
    return false;
}

void WindowFrontEnd::handle(const InputEvent& e) {
    const Canvas canvas = window_.canvas();
    const bool advertUp = ads_ && ads_->showingAdvert();
    switch (e.kind) {
        case InputEvent::PointerMove:
            ui_.pointerMoved(e.x, e.y);
            controls_.setPointer(e.x, e.y, pointerHeld_ && !pointerOnWidget_);
            break;
        case InputEvent::PointerDown:
            pointerHeld_ = true;
            if (advertUp) {
                AdOverlay::press(*ads_, engine_.time(), canvas, e.x, e.y);
                pointerOnWidget_ = true;
                break;
            }
            pointerOnWidget_ = ui_.pointerDown(e.x, e.y);
            controls_.setPointer(e.x, e.y, !pointerOnWidget_);
            break;
        case InputEvent::PointerUp:
            pointerHeld_ = false;
            pointerOnWidget_ = false;
            if (!advertUp) ui_.pointerUp(e.x, e.y);
            controls_.setPointer(e.x, e.y, false);
            break;
        case InputEvent::KeyDown:
        case InputEvent::KeyUp: {
            const bool down = e.kind == InputEvent::KeyDown;
            if (advertUp) break;  // the advert has the screen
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
                    if (down && engine_.scene()) pressButtonForKey(*engine_.scene(), 27);
                    break;
                default:
                    if (down && e.key > Window::KeyLetter && engine_.scene())
                        pressButtonForKey(*engine_.scene(), static_cast<char>(e.key - Window::KeyLetter));
                    break;
            }
            break;
        }
        case InputEvent::Text:
            if (!advertUp && ui_.editing()) ui_.typed(e.character);
            break;
        default: break;
    }
}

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
    if (demoDrive_ && out.throttle == 0) out.throttle = 1;
    van->throttle = out.throttle;
    van->steering = out.steering;
    van->brake = out.brake;
}

bool WindowFrontEnd::frame(double dt) {
    const bool open = window_.pump();
    if (engine_.scenes().generation() != generation_) {
        generation_ = engine_.scenes().generation();
        ui_.reset();
        controls_.release();
    }
    controls_.setCanvas(window_.canvas());
    ui_.setWidgets(window_.widgets());
    window_.setTextInput(ui_.editing());
    for (const InputEvent& e : window_.takeEvents()) handle(e);
    applyDriving(dt);
    if (scriptInput_ && !scriptInput_()) return false;
    if (ads_) ads_->update();
    engine_.frame(dt, dt);
    return open;
}

int runWindowed(Engine& engine, SimulatedAdService* ads, const WindowRun& run, const std::function<bool()>& stopRequested,
                std::string& error) {
    WindowOptions options = run.window;
    if (run.seconds) options.vsync = false;  // a timed run goes as fast as it draws
    std::unique_ptr<Window> window = Window::open(options, error);
    if (!window) return 1;
    Log::info("Window: " + std::to_string(options.width) + "x" + std::to_string(options.height) + " on the " +
              window->driverName() + " renderer");
    WindowFrontEnd front(engine, *window, ads);
    front.setDemoDrive(run.demoDrive);
    if (run.scriptInput) front.setScriptInput(run.scriptInput);
    double last = window->seconds();
    Device& device = Device::instance();
    while (!stopRequested() && !device.quitRequested()) {
        if (run.seconds && engine.time() + 1e-9 >= *run.seconds) break;
        const double now = window->seconds();
        // A stall (a window drag, a slow load) must not throw the van far.
        double dt = std::clamp(now - last, 0.0, 0.1);
        last = now;
        if (run.seconds) dt = std::min(dt, *run.seconds - engine.time());
        if (dt <= 0) dt = 1.0 / 1000;
        if (run.screenshot && run.seconds && engine.time() + dt + 1e-9 >= *run.seconds) window->captureNextFrame();
        if (!front.frame(dt)) break;
    }
    if (device.quitRequested()) Log::info("Quit");
    if (run.screenshot) {
        if (!window->screenshot(*run.screenshot, error)) return 1;
        Log::info("Window: saved " + run.screenshot->string());
    }
    return 0;
}

}  // namespace vanride
