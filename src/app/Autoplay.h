#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/Math.h"

namespace vanride {

class AutopilotRoute;
class Engine;
class Scene;
class SceneObject;
class SimulatedAdService;
class VehicleController;

// The player who plays the whole campaign by himself (`--autoplay`): from
// whatever the store holds he presses through the menus (profile, Play,
// driver, van, mode, the list's first level, weather, Next), waits out every
// intro and sequence, answers what pops up (a weather offer is declined, an
// advert is sat through), drives every level along its AutopilotRoute with
// throttle, steering and brake on the active van while the driving controls
// are shown, and presses Next on every completion panel until the level list
// is done.
//
// Call beforeFrame() before every frame. It only reads the scene and presses
// buttons or sets the van's inputs, as a player's hands would: the van is
// moved by the physics, never placed.
class Autoplay {
public:
    struct Options {
        // Game seconds without progress (no volume entered, no metre gained
        // on the route, no scene loaded) before the run gives up.
        double stuckSeconds = 180;
        // A player's pause between two presses.
        double reactionSeconds = 0.5;
        // The name typed into a new profile.
        std::string playerName = "Autoplay";
        // The simulated adverts the run shows, if any: no driving while one
        // covers the screen.
        const SimulatedAdService* ads = nullptr;
    };
    enum class State { Running, Done, Stuck };

    explicit Autoplay(Engine& engine);
    Autoplay(Engine& engine, Options options);
    Autoplay(const Autoplay&) = delete;
    Autoplay& operator=(const Autoplay&) = delete;
    ~Autoplay();

    State beforeFrame();
    State state() const { return state_; }
    // The one line that says where the run got stuck.
    const std::string& error() const { return error_; }
    // Completion panels passed with Next, in the order met (list places).
    const std::vector<int>& completed() const { return completed_; }
    // Metres of the current level's route behind the van.
    double routeProgress() const { return progress_; }

    // Steering input (-1 .. 1) that turns a van at `position` heading by
    // `rotation` toward `target`, for a van whose front wheels are
    // `wheelBase` metres ahead of its rear wheels (pure pursuit).
    static float steerToward(Vec3 position, Quat rotation, Vec3 target, float wheelBase);

private:
    struct Watch;
    struct Resolved;
    struct Route {
        const AutopilotRoute* route = nullptr;
        const SceneObject* root = nullptr;  // the level root the route belongs to
        std::vector<double> along;          // metres from the first point to each point
    };

    void sceneChanged(Scene& scene);
    void noteEntries(Scene& scene);
    bool act(Scene& scene);
    void drive(Scene& scene, VehicleController& van);
    void release(VehicleController* van);
    bool findRoute(Scene& scene);
    void follow(Vec3 position);
    Vec3 pointAt(double metres) const;
    float targetKmh() const;
    void fail(std::string line);
    std::string levelName() const;
    std::string where() const;

    Engine& engine_;
    Options options_;
    std::shared_ptr<Watch> watch_;
    State state_ = State::Running;
    std::string error_;

    std::uint64_t generation_ = 0;
    bool seenScene_ = false;
    std::vector<Resolved> rows_;         // what the player looks at in this scene
    std::set<std::string> pressedOnce_;  // "once" presses made in this scene
    double nextPressAt_ = 0;
    double lastProgressAt_ = 0;
    std::optional<Route> route_;
    std::size_t segment_ = 0;
    double progress_ = 0;
    double bestProgress_ = 0;
    std::string lastVolume_;
    std::vector<int> completed_;
    std::vector<int> failedAt_;
    bool finishing_ = false;
    bool driving_ = false;
};

}  // namespace vanride
