#include "app/RunLoop.h"

#include <algorithm>

#include "engine/Engine.h"
#include "engine/services/SimulatedAdService.h"

namespace vanride {

RunLoop::RunLoop(Engine& engine, SimulatedAdService* ads) : engine_(engine), ads_(ads) {
    // Adverts run on the time the player sees pass, which goes on while
    // the game stands still under them.
    if (ads_) ads_->setClock([this] { return real_; });
}

RunLoop::~RunLoop() {
    if (ads_) ads_->setClock({});
}

bool RunLoop::covered() const { return ads_ && ads_->showingAdvert(); }

RunLoop::Step RunLoop::step(FrontEnd& front, double dt) {
    real_ += dt;
    // An advert up before this pass went up in an earlier frame, and the
    // game has stood still since: one whose time is over ends now, so the
    // game goes on in this pass with its reward given.
    if (covered()) ads_->updateStill();
    const bool coveredBefore = covered();
    if (!front.takeInput(dt)) return Step::Closed;
    // One the input put up comes with this pass's frame, as a headless one
    // lasts its frame; the screen is covered from the next pass on.
    still_ = front.suspended() || (coveredBefore && covered());
    if (still_) {
        front.showStill();
        return Step::Still;
    }
    if (hands_ && !hands_()) return Step::Stopped;
    if (beforeFrame_) beforeFrame_(dt);
    if (ads_) ads_->update();
    engine_.frame(dt, dt);
    if (afterFrame_) afterFrame_();
    return Step::Ran;
}

RunLoop::Step RunLoop::step(FrontEnd& front) {
    const auto dt = front.nextFrame();
    return dt ? step(front, *dt) : Step::Out;
}

void RunLoop::run(FrontEnd& front, std::optional<double> seconds, const std::function<bool()>& stop) {
    while (!stop()) {
        if (seconds && engine_.time() + 1e-9 >= *seconds) break;
        const Step s = step(front);
        if (s == Step::Stopped || s == Step::Closed || s == Step::Out) break;
    }
}

}  // namespace vanride
