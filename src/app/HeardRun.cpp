/*
 * Builds a whole game around a loopback audio device and steps it frame by frame, mixing as much
 * sound as the game clock has moved. start() puts the store, adverts and classes in place first,
 * then the audio, engine and physics, and loads the scene last. It has to succeed before frame(),
 * runFor() or time() is called, since these use the engine without checking for it.
 */
#include "app/HeardRun.h"

#include "app/Autoplay.h"
#include "app/GameClasses.h"
#include "engine/Engine.h"
#include "engine/content/ClassRegistry.h"
#include "engine/content/Content.h"
#include "engine/services/SimulatedAdService.h"
#include "engine/store/MemoryPrefsStore.h"
#include "menu/MainMenu.h"
#include "physics/BulletPhysics.h"
#include "platform/AdService.h"
#include "platform/PrefsStore.h"

namespace vanride {

HeardRun::HeardRun(Options options) : options_(std::move(options)), meter_(options_.rate, 2) {}

// Teardown runs from user to used: the autoplay and physics were built on the engine, and the
// engine was given the audio as a backend. The store and adverts stay installed until the engine
// is gone, and each is withdrawn only if start() got as far as creating it.
HeardRun::~HeardRun() {
    autoplay_.reset();
    physics_.reset();
    engine_.reset();
    audio_.reset();
    if (ads_) AdService::setInstance(nullptr);
    if (prefs_) PrefsStore::setInstance(nullptr);
}

bool HeardRun::start(std::string& error) {
    prefs_ = std::make_unique<MemoryPrefsStore>();
    for (const auto& [key, value] : options_.stored) prefs_->setFloat(key, value);
    PrefsStore::setInstance(prefs_.get());
    ads_ = std::make_unique<SimulatedAdService>();
    AdService::setInstance(ads_.get());
    classes_ = std::make_unique<ClassRegistry>();
    addGameClasses(*classes_);

    OpenAlAudio::Options sound;
    sound.contentDir = options_.contentDir;
    sound.output = OpenAlAudio::Output::Loopback;
    sound.loopbackRate = options_.rate;
    audio_ = std::make_unique<OpenAlAudio>(sound);
    if (!audio_->hasDevice()) {
        error = "OpenAL's loopback device cannot be opened";
        return false;
    }
    engine_ = std::make_unique<Engine>();
    engine_->addBackend(*audio_);
    physics_ = std::make_unique<BulletPhysics>(*engine_);
    if (!addContentScenes(options_.contentDir, *classes_, engine_->scenes())) {
        error = "the content in " + options_.contentDir.string() + " cannot be loaded";
        return false;
    }
    const auto index = engine_->scenes().indexOf(options_.scene);
    if (!index) {
        error = "there is no scene \"" + options_.scene + "\" in " + options_.contentDir.string();
        return false;
    }
    // The level is a static of the menu, so it has to be set before loadNow() for the first scene
    // to see it.
    MainMenu::levelNo = options_.level;
    if (!engine_->scenes().loadNow(*index)) {
        error = "the scene \"" + options_.scene + "\" cannot be loaded";
        return false;
    }
    if (options_.autoplay) {
        Autoplay::Options hands;
        hands.ads = ads_.get();
        autoplay_ = std::make_unique<Autoplay>(*engine_, hands);
    }
    return true;
}

void HeardRun::frame() {
    // Done and Stuck both end the autoplay's turns, and the flag keeps beforeFrame() from being
    // called again.
    if (autoplay_ && !autoplayStopped_ && autoplay_->beforeFrame() != Autoplay::State::Running) {
        autoplayStopped_ = true;
        autoplayError_ = autoplay_->error();
    }
    ads_->update();
    const double before = engine_->time();
    engine_->frame();
    // The frame's game time of sound, carried over in fractions of a frame
    // so the mix keeps the game clock's pace exactly.
    owedFrames_ += (engine_->time() - before) * options_.rate;
    // At a rate of 22050, a frame of 1/60 s owes 367.5 sound frames: 367 are mixed now, the half
    // is carried over, and the next frame mixes 368.
    const int frames = static_cast<int>(owedFrames_);
    owedFrames_ -= frames;
    meter_.add(audio_->render(frames));
}

void HeardRun::runFor(double seconds) {
    // The tiny slack in the loop keeps rounding in the summed clock from costing an extra frame.
    // The loop ends only through the game clock moving forward.
    const double until = engine_->time() + seconds;
    while (engine_->time() + 1e-9 < until) frame();
}

double HeardRun::time() const { return engine_->time(); }

double HeardRun::secondsAt(const OpenAlAudio::Start& start) const {
    return static_cast<double>(start.frame) / options_.rate;
}

}  // namespace vanride
