#pragma once

#include <functional>
#include <optional>

namespace vanride {

class Engine;
class SimulatedAdService;
class Window;
class WindowFrontEnd;

// What the game's loop runs frames for: the window, the headless clock or a
// record played back. Each pass the loop asks it for the frame's length and
// the player's input, and lets it show the screen while the game stands still.
class FrontEnd {
public:
    virtual ~FrontEnd() = default;
    // The length of the next frame in real seconds; none when the front end
    // has no more frames (a record played to its end).
    virtual std::optional<double> nextFrame() = 0;
    // Takes the player's input for a frame of `dt`; false once the player
    // closed the game.
    virtual bool takeInput(double dt) = 0;
    // Whether the app is away from the screen (a phone's home button, a call).
    virtual bool suspended() const { return false; }
    // Shows the screen as it stands while the game stands still.
    virtual void showStill() {}
};

// The game's one run loop, for the window and headless alike. A frame
// takes the front end's input, then the run's own hands (a script, the
// autoplay), then runs one engine frame. While the app is suspended or a
// full-screen advert covers the screen, the game stands still: no frame
// runs, game time does not pass and no input reaches the game; the advert
// runs on the real time the front end hands on, and when it ends the game
// goes on where it was, its reward first.
class RunLoop {
public:
    enum class Step { Ran, Still, Stopped, Closed, Out };

    RunLoop(Engine& engine, SimulatedAdService* ads);
    ~RunLoop();
    RunLoop(const RunLoop&) = delete;
    RunLoop& operator=(const RunLoop&) = delete;

    // Before each frame, after the player's input: scripted hands; returning
    // false ends the run.
    void setHands(std::function<bool()> hands) { hands_ = std::move(hands); }
    // Around each engine frame (a session recorder): before with its length.
    void setFrameHooks(std::function<void(double dt)> before, std::function<void()> after) {
        beforeFrame_ = std::move(before);
        afterFrame_ = std::move(after);
    }

    // One pass of `dt` real seconds.
    Step step(FrontEnd& front, double dt);
    // One pass of the front end's next frame.
    Step step(FrontEnd& front);

    // Passes until the run ends: the front end closes or runs out, the hands
    // stop it, `stop` says so, or game time reaches `seconds`.
    void run(FrontEnd& front, std::optional<double> seconds, const std::function<bool()>& stop);

    // Real time handed on so far, whether the game ran or stood still.
    double realSeconds() const { return real_; }
    bool still() const { return still_; }

private:
    bool covered() const;

    Engine& engine_;
    SimulatedAdService* ads_;
    std::function<bool()> hands_;
    std::function<void(double)> beforeFrame_;
    std::function<void()> afterFrame_;
    double real_ = 0;
    bool still_ = false;
};

#if VANRIDE_WINDOW
// The window as the loop's front end: frames on the window's clock (a stall
// counts as at most a tenth of a second), its events as the input.
class WindowFrames : public FrontEnd {
public:
    WindowFrames(WindowFrontEnd& front, const Engine& engine);
    // With a time limit the last frame ends on it.
    void setLimit(std::optional<double> seconds) { limit_ = seconds; }

    std::optional<double> nextFrame() override;
    bool takeInput(double dt) override;
    bool suspended() const override;
    void showStill() override;

private:
    WindowFrontEnd& front_;
    const Engine& engine_;
    double last_;
    std::optional<double> limit_;
};
#endif

}  // namespace vanride
