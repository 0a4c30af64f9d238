#include "app/Autoplay.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <string_view>

#include "app/Script.h"
#include "engine/Engine.h"
#include "engine/Trace.h"
#include "engine/scene/Scene.h"
#include "engine/scene/TriggerStep.h"
#include "engine/services/SimulatedAdService.h"
#include "menu/MainMenu.h"
#include "platform/AutopilotRoute.h"
#include "platform/Button.h"
#include "platform/InputField.h"
#include "platform/Log.h"
#include "platform/RigidBody.h"
#include "platform/SceneObject.h"
#include "platform/TriggerVolume.h"
#include "platform/VehicleController.h"
#include "platform/VehicleRegistry.h"

namespace vanride {

namespace {

constexpr int kLastListPlace = 4;
constexpr double kWheelBase = 3.2;          // the vans' axles are 1.6 m either side of the middle
constexpr double kMaxSteerRadians = 0.55;   // full lock of the vans' front wheels
constexpr double kSearchAhead = 40;         // metres of route searched for the van's place
constexpr double kProgressStep = 1;         // metres gained that count as progress
constexpr double kBrakingMs2 = 2.5;         // how hard the autopilot slows for a slower stretch
constexpr double kLookAheadSlowdown = 120;  // metres ahead in which slower stretches are heeded

// What the player does when an object is on screen. The first row of the
// loaded scene whose `shown` object is shown (and that can act) decides the
// frame; the rows run from what covers the screen to what lies beneath.
enum class Action {
    Wait,   // something covers the screen: hands off
    Press,  // press `target`
    Type,   // type the player's name into the input field `target`
    Next,   // press `target` on a completion panel
    Fail,   // the level was lost: restart it once
    Drive,  // drive along the route
};
struct Row {
    std::string_view scene;
    std::string_view shown;
    Action action;
    std::string_view target = {};
    bool once = false;            // at most one press per scene load
    std::string_view unless = {};  // not while this is shown (a black screen over the panel)
    std::string_view with = {};    // only while this is shown too
};

constexpr Row kRows[] = {
    // The menu: covers first, then the panels over the screens, then the screens.
    {"MainMenu", "UI/LoadingPanel", Action::Wait},
    {"MainMenu", "UI/Ad_Pannel", Action::Wait},
    {"MainMenu", "UI/No_internet", Action::Wait},
    {"MainMenu", "UI/NamePanel", Action::Type, "UI/NamePanel/NameInput", true},
    {"MainMenu", "UI/NamePanel", Action::Press, "UI/NamePanel/SaveBtn"},
    {"MainMenu", "UI/Driver_Selection/NoCashPanel", Action::Press, "UI/Driver_Selection/NoCashPanel/OkBtn"},
    {"MainMenu", "UI/Driver_Selection/UnlockedPanel", Action::Press, "UI/Driver_Selection/UnlockedPanel/OkBtn"},
    {"MainMenu", "UI/Character_Selection/NoCashPanel", Action::Press, "UI/Character_Selection/NoCashPanel/OkBtn"},
    {"MainMenu", "UI/Character_Selection/UnlockedPanel", Action::Press,
     "UI/Character_Selection/UnlockedPanel/OkBtn"},
    // The daily reward is left for the player: its cash is not the campaign's.
    {"MainMenu", "UI/DailyRewardPanel", Action::Press, "UI/DailyRewardPanel/CloseBtn"},
    {"MainMenu", "UI/ExitPanel", Action::Press, "UI/ExitPanel/NoBtn"},
    {"MainMenu", "UI/SettingPanel", Action::Press, "UI/SettingPanel/SaveBtn"},
    {"MainMenu", "UI/ProfillePanel", Action::Press, "UI/ProfillePanel/EditNameBtn", true},
    {"MainMenu", "UI/ProfillePanel", Action::Press, "UI/ProfillePanel/CloseBtn"},
    // The driver and the van on show when the screen opens; one that is not
    // owned cannot be selected, so the player steps back to one that is.
    {"MainMenu", "UI/Driver_Selection", Action::Press, "UI/Driver_Selection/SelectBtn"},
    {"MainMenu", "UI/Driver_Selection", Action::Press, "UI/Driver_Selection/LeftBtn"},
    {"MainMenu", "UI/Character_Selection", Action::Press, "UI/Character_Selection/SelectBtn"},
    {"MainMenu", "UI/Character_Selection", Action::Press, "UI/Character_Selection/LeftBtn"},
    {"MainMenu", "UI/ModePanel", Action::Press, "UI/ModePanel/CareerBtn"},
    {"MainMenu", "UI/LevelPanel", Action::Press, "UI/LevelPanel/Levels/Level0"},
    // Sunny is free; its press shows Next.
    {"MainMenu", "UI/WeatherPanel", Action::Press, "UI/WeatherPanel/NextBtn", true},
    {"MainMenu", "UI/WeatherPanel", Action::Press, "UI/WeatherPanel/Weathers/Sunny"},
    {"MainMenu", "UI/MainMenuPanel", Action::Press, "UI/MainMenuPanel/PlayBtn"},

    // A level.
    {"GamePlay", "UI/LoadingPanel", Action::Wait},
    {"GamePlay", "UI/AD_Pannel", Action::Wait},
    {"GamePlay", "UI/CompletePanel", Action::Next, "UI/CompletePanel/NextBtn", true},
    {"GamePlay", "UI/LevelFailPanel", Action::Fail, "UI/LevelFailPanel/RestartBtn", true},
    {"GamePlay", "UI/PasuedPanel", Action::Press, "UI/PasuedPanel/ResumeBtn"},
    // A weather offer is declined: the weather stays the player's choice.
    {"GamePlay", "UI/WeatherOffer/DayPanel", Action::Press, "UI/WeatherOffer/DayPanel/NoThanksBtn", true,
     "UI/BlackPanel"},
    {"GamePlay", "UI/WeatherOffer/RainPanel", Action::Press, "UI/WeatherOffer/RainPanel/NoThanksBtn", true,
     "UI/BlackPanel"},
    {"GamePlay", "UI/WeatherOffer/SnowPanel", Action::Press, "UI/WeatherOffer/SnowPanel/NoThanksBtn", true,
     "UI/BlackPanel"},
    {"GamePlay", "UI/WeatherOffer/ThunderPanel", Action::Press, "UI/WeatherOffer/ThunderPanel/NoThanksBtn", true,
     "UI/BlackPanel"},
    // The intro hands over with the start-engine button.
    {"GamePlay", "UI/Controls/Startenginbtn", Action::Press, "UI/Controls/Startenginbtn", false, {}, "FollowCamera"},
    // The controls are on screen from the start; the van is the player's
    // once the follow camera shows it (the intro's end, back from a stop).
    {"GamePlay", "UI/Controls", Action::Drive, {}, false, {}, "FollowCamera"},
};

bool shown(const SceneObject* o) { return o && o->activeInHierarchy(); }

// The button on `o` if a player could press it now.
Button* pressable(SceneObject* o) {
    if (!o || !o->activeInHierarchy()) return nullptr;
    Button* b = o->get<Button>();
    return b && b->enabled() && b->interactable && b->clickHandlerCount() > 0 ? b : nullptr;
}

// The first route on an active level, depth first in scene order.
const AutopilotRoute* activeRoute(const SceneObject& o) {
    if (!o.activeInHierarchy()) return nullptr;
    if (const auto* r = o.get<AutopilotRoute>(); r && r->enabled() && r->points.size() >= 2) return r;
    for (std::size_t i = 0; i < o.childCount(); ++i)
        if (const AutopilotRoute* r = activeRoute(*o.child(i))) return r;
    return nullptr;
}

double flatDistance(Vec3 a, Vec3 b) { return std::hypot(double(a.x) - b.x, double(a.z) - b.z); }

bool under(const SceneObject& o, const SceneObject* root) {
    for (const SceneObject* p = &o; p; p = p->parent())
        if (p == root) return true;
    return false;
}

std::string pathBelow(const SceneObject& o, const SceneObject* root) {
    if (!root || !under(o, root) || &o == root) return o.path();
    std::string path = o.name();
    for (const SceneObject* p = o.parent(); p && p != root; p = p->parent()) path = p->name() + "/" + path;
    return path;
}

VehicleController* activeVan() {
    VehicleRegistry* registry = VehicleRegistry::instance();
    return registry ? registry->activePlayerVehicle : nullptr;
}

}  // namespace

// Sees every fixed step's overlaps before they are delivered, so a volume
// that hides itself on entry is still counted.
// A row of the loaded scene with its objects.
struct Autoplay::Resolved {
    const Row* row;
    SceneObject* shown;
    SceneObject* target;
    SceneObject* unless;
    SceneObject* with;
};

struct Autoplay::Watch {
    const SceneObject* van = nullptr;
    std::uint64_t generation = 0;
    std::vector<const TriggerVolume*> inside;
    std::vector<const TriggerVolume*> now;
    std::vector<const SceneObject*> entered;  // since the last frame
};

Autoplay::Autoplay(Engine& engine) : Autoplay(engine, Options{}) {}

Autoplay::Autoplay(Engine& engine, Options options)
    : engine_(engine), options_(std::move(options)), watch_(std::make_shared<Watch>()) {
    // The hook shares the watch, so it stays harmless if the engine outlives us.
    engine_.addFixedStep([watch = watch_, &engine](Scene& scene, double) {
        Watch& w = *watch;
        if (!w.van || w.generation != engine.scenes().generation()) {
            w.inside.clear();
            return;
        }
        w.now.clear();
        for (const TriggerOverlap& o : scene.triggers().overlaps())
            if (o.mover == w.van) w.now.push_back(o.volume);
        for (const TriggerVolume* v : w.now)
            if (std::find(w.inside.begin(), w.inside.end(), v) == w.inside.end()) w.entered.push_back(&v->object());
        w.inside.swap(w.now);
    });
}

Autoplay::~Autoplay() { watch_->van = nullptr; }

void Autoplay::fail(std::string line) {
    release(activeVan());
    state_ = State::Stuck;
    error_ = std::move(line);
}

std::string Autoplay::levelName() const {
    const SceneObject* root = route_ ? route_->root : nullptr;
    if (!root) return fmt::format("at list place {}", MainMenu::levelNo);
    std::string_view name = root->name();
    if (name.starts_with("Level") && name.size() > 5) return fmt::format("L{}", name.substr(5));
    return std::string(name);
}

std::string Autoplay::where() const {
    Scene* scene = engine_.scene();
    if (!scene || scene->name() != "GamePlay")
        return fmt::format("in the scene \"{}\"", scene ? scene->name() : std::string{});
    const std::string after = lastVolume_.empty() ? "at its start" : fmt::format("after \"{}\"", lastVolume_);
    return fmt::format("in level {} (list place {}) {}", levelName(), MainMenu::levelNo, after);
}

void Autoplay::sceneChanged(Scene& scene) {
    generation_ = engine_.scenes().generation();
    seenScene_ = true;
    pressedOnce_.clear();
    route_.reset();
    segment_ = 0;
    progress_ = bestProgress_ = 0;
    lastVolume_.clear();
    driving_ = false;
    lastProgressAt_ = engine_.time();
    nextPressAt_ = engine_.time() + options_.reactionSeconds;
    watch_->entered.clear();
    watch_->inside.clear();
    // The rows of this scene, their objects found once.
    rows_.clear();
    for (const Row& row : kRows) {
        if (row.scene != scene.name()) continue;
        Resolved r{&row, scene.find(row.shown), row.target.empty() ? nullptr : scene.find(row.target),
                   row.unless.empty() ? nullptr : scene.find(row.unless),
                   row.with.empty() ? nullptr : scene.find(row.with)};
        if (r.shown) rows_.push_back(r);
    }
    if (finishing_) {
        finishing_ = false;
        state_ = State::Done;
        Log::info(fmt::format("Autoplay: the level list is done ({} levels)", completed_.size()));
    }
}

void Autoplay::noteEntries(Scene& scene) {
    Watch& w = *watch_;
    if (!w.entered.empty()) lastProgressAt_ = engine_.time();
    // The volumes of the level (or any, before the route is known) name the place.
    for (const SceneObject* volume : w.entered) {
        if (route_ && !under(*volume, route_->root)) continue;
        lastVolume_ = pathBelow(*volume, route_ ? route_->root : nullptr);
    }
    w.entered.clear();
    (void)scene;
}

Autoplay::State Autoplay::beforeFrame() {
    if (state_ != State::Running) return state_;
    Scene* scene = engine_.scene();
    if (!scene) {
        fail("vanride: autoplay has no scene to play");
        return state_;
    }
    if (!seenScene_ || engine_.scenes().generation() != generation_) sceneChanged(*scene);
    if (state_ != State::Running) return state_;
    noteEntries(*scene);

    VehicleController* van = activeVan();
    watch_->van = van ? &van->object() : nullptr;
    watch_->generation = generation_;

    const bool drove = act(*scene);
    if (!drove) release(van);
    if (state_ != State::Running) return state_;

    if (engine_.time() - lastProgressAt_ > options_.stuckSeconds)
        fail(fmt::format("vanride: autoplay stuck {}", where()));
    return state_;
}

// One frame of the player's hands; true when they were on the van.
bool Autoplay::act(Scene& scene) {
    const double now = engine_.time();
    const bool advertUp = options_.ads && options_.ads->showingAdvert();
    for (const Resolved& r : rows_) {
        const Row& row = *r.row;
        if (!shown(r.shown)) continue;
        if (r.unless && shown(r.unless)) continue;
        if (!row.with.empty() && !shown(r.with)) continue;
        const std::string_view key = row.target;
        if (row.once && pressedOnce_.contains(std::string(key))) continue;
        switch (row.action) {
            case Action::Wait: return false;
            case Action::Drive: {
                VehicleController* van = activeVan();
                if (!van || !van->object().activeInHierarchy() || advertUp) return false;
                drive(scene, *van);
                return true;
            }
            case Action::Type: {
                SceneObject* o = r.target;
                InputField* field = o ? o->get<InputField>() : nullptr;
                if (!field || !o->activeInHierarchy() || !field->text.empty()) continue;
                if (now + 1e-9 < nextPressAt_) return false;
                field->submit(options_.playerName);
                pressedOnce_.insert(std::string(key));
                nextPressAt_ = now + options_.reactionSeconds;
                return false;
            }
            case Action::Press:
            case Action::Next:
            case Action::Fail: {
                if (advertUp) return false;
                if (!pressable(r.target)) continue;
                if (now + 1e-9 < nextPressAt_) return false;
                if (row.action == Action::Fail) {
                    // Lost in the water: the player tries the level once more.
                    const int place = MainMenu::levelNo;
                    if (std::find(failedAt_.begin(), failedAt_.end(), place) != failedAt_.end()) {
                        fail(fmt::format("vanride: autoplay stuck {}", where()));
                        return false;
                    }
                    failedAt_.push_back(place);
                    Log::warning(fmt::format("Autoplay: level {} lost, restarting it", levelName()));
                }
                if (row.action == Action::Next) {
                    completed_.push_back(MainMenu::levelNo);
                    if (MainMenu::levelNo >= kLastListPlace) finishing_ = true;
                }
                if (Trace::on()) Trace::event("autoplay press " + std::string(key));
                std::string why;
                if (!pressButton(&scene, row.target, why)) {
                    fail("vanride: autoplay: " + why);
                    return false;
                }
                if (row.once) pressedOnce_.insert(std::string(key));
                nextPressAt_ = now + options_.reactionSeconds;
                return false;
            }
        }
    }
    return false;
}

void Autoplay::release(VehicleController* van) {
    if (!van || !driving_) return;
    van->throttle = 0;
    van->steering = 0;
    van->brake = 0;
    driving_ = false;
}

bool Autoplay::findRoute(Scene& scene) {
    const AutopilotRoute* found = nullptr;
    for (const SceneObject* root : scene.roots())
        if ((found = activeRoute(*root))) break;
    if (!found) return false;
    Route r;
    r.route = found;
    const SceneObject& o = found->object();
    r.root = o.parent() ? o.parent() : &o;
    r.along.reserve(found->points.size());
    double total = 0;
    for (std::size_t i = 0; i < found->points.size(); ++i) {
        if (i > 0) total += flatDistance(found->points[i - 1], found->points[i]);
        r.along.push_back(total);
    }
    route_ = std::move(r);
    // Volumes met before the route was known were named by their full path.
    if (!lastVolume_.empty()) {
        if (const SceneObject* v = scene.find(lastVolume_)) lastVolume_ = pathBelow(*v, route_->root);
    }
    return true;
}

// Finds the van's place on the route: the nearest segment from the last
// place on, within a window ahead; never back.
void Autoplay::follow(Vec3 p) {
    const auto& pts = route_->route->points;
    const auto& along = route_->along;
    double bestDistance = 1e30;
    std::size_t bestSegment = segment_;
    double bestAlong = progress_;
    for (std::size_t i = segment_; i + 1 < pts.size(); ++i) {
        if (along[i] > progress_ + kSearchAhead) break;
        const Vec3 a = pts[i], b = pts[i + 1];
        const double dx = double(b.x) - a.x, dz = double(b.z) - a.z;
        const double len2 = dx * dx + dz * dz;
        double t = len2 > 0 ? ((double(p.x) - a.x) * dx + (double(p.z) - a.z) * dz) / len2 : 0;
        t = std::clamp(t, 0.0, 1.0);
        const double cx = a.x + t * dx, cz = a.z + t * dz;
        const double d = std::hypot(double(p.x) - cx, double(p.z) - cz);
        if (d < bestDistance) {
            bestDistance = d;
            bestSegment = i;
            bestAlong = along[i] + t * (along[i + 1] - along[i]);
        }
    }
    if (bestAlong >= progress_) {
        segment_ = bestSegment;
        progress_ = bestAlong;
    }
    if (progress_ > bestProgress_ + kProgressStep) {
        bestProgress_ = progress_;
        lastProgressAt_ = engine_.time();
    }
}

Vec3 Autoplay::pointAt(double metres) const {
    const auto& pts = route_->route->points;
    const auto& along = route_->along;
    if (metres >= along.back()) {
        // Past the end: on along the last segment's heading.
        const Vec3 a = pts[pts.size() - 2], b = pts.back();
        const double len = std::max(1e-6, along.back() - along[along.size() - 2]);
        const double k = (metres - along.back()) / len;
        return {static_cast<float>(b.x + (double(b.x) - a.x) * k), b.y, static_cast<float>(b.z + (double(b.z) - a.z) * k)};
    }
    std::size_t i = segment_;
    while (i + 2 < along.size() && along[i + 1] < metres) ++i;
    const double len = along[i + 1] - along[i];
    const double t = len > 0 ? std::clamp((metres - along[i]) / len, 0.0, 1.0) : 0;
    const Vec3 a = pts[i], b = pts[i + 1];
    return {static_cast<float>(a.x + (double(b.x) - a.x) * t), static_cast<float>(a.y + (double(b.y) - a.y) * t),
            static_cast<float>(a.z + (double(b.z) - a.z) * t)};
}

// The speed to hold here: the route's speed on the way to the next point,
// lowered early enough to reach every slower stretch ahead at its speed.
float Autoplay::targetKmh() const {
    const auto& speeds = route_->route->speeds;
    const auto& along = route_->along;
    if (speeds.empty()) return 30;
    auto speedTo = [&](std::size_t point) { return double(speeds[std::min(point, speeds.size() - 1)]); };
    if (progress_ >= along.back() - 0.5) return 0;  // the end of the route: stop there
    double kmh = speedTo(segment_ + 1);
    for (std::size_t k = segment_ + 2; k < along.size(); ++k) {
        const double gap = along[k - 1] - progress_;
        if (gap > kLookAheadSlowdown) break;
        const double v = speedTo(k) / 3.6;
        kmh = std::min(kmh, std::sqrt(v * v + 2 * kBrakingMs2 * std::max(0.0, gap)) * 3.6);
    }
    // The end of the route comes to a stop.
    const double toEnd = along.back() - progress_;
    if (toEnd < kLookAheadSlowdown) kmh = std::min(kmh, std::sqrt(2 * kBrakingMs2 * toEnd) * 3.6);
    return static_cast<float>(std::max(0.0, kmh));
}

float Autoplay::steerToward(Vec3 position, Quat rotation, Vec3 target, float wheelBase) {
    const Vec3 local = rotation.conjugate().rotate(target - position);
    const double distance = std::hypot(double(local.x), double(local.z));
    if (distance < 1e-3) return 0;
    // A point behind: full lock toward its side.
    if (local.z <= 0) return local.x >= 0 ? 1.0f : -1.0f;
    // Pure pursuit: the arc through the rear axle that reaches the target.
    const double alpha = std::atan2(double(local.x), double(local.z));
    const double curvature = 2 * std::sin(alpha) / distance;
    const double wheels = std::atan(wheelBase * curvature);
    return static_cast<float>(std::clamp(wheels / kMaxSteerRadians, -1.0, 1.0));
}

void Autoplay::drive(Scene& scene, VehicleController& van) {
    if (!route_ && !findRoute(scene)) {
        fail(fmt::format("vanride: autoplay: level at list place {} has no AutopilotRoute to drive",
                         MainMenu::levelNo));
        return;
    }
    SceneObject& o = van.object();
    const Vec3 p = o.position();
    const Quat q = o.rotation();
    follow(p);

    const RigidBody* body = van.body();
    const Vec3 forward = q.rotate({0, 0, 1});
    const double speedKmh = body ? dot(body->velocity, forward) * 3.6 : 0.0;
    const double ms = std::max(0.0, speedKmh / 3.6);
    const double lookAhead = std::clamp(4.0 + 0.6 * ms, 5.0, 16.0);
    // The pursuit point sits on the route ahead of the rear axle's place.
    const Vec3 rear = p - forward * static_cast<float>(kWheelBase / 2);
    van.steering = steerToward(rear, q, pointAt(progress_ + lookAhead), static_cast<float>(kWheelBase));

    const double target = std::min<double>(targetKmh(), van.maxSpeed);
    const double error = target - speedKmh;
    if (target <= 0.5) {
        van.throttle = 0;
        van.brake = 1;
    } else if (error > 0) {
        van.throttle = static_cast<float>(std::clamp(0.2 + error / 8, 0.0, 1.0));
        van.brake = 0;
    } else if (error < -3) {
        van.throttle = 0;
        van.brake = static_cast<float>(std::clamp(-error / 12, 0.0, 1.0));
    } else {
        // Close to the speed: a touch of throttle holds it against the rolling drag.
        van.throttle = 0.1f;
        van.brake = 0;
    }
    driving_ = true;
}

}  // namespace vanride
