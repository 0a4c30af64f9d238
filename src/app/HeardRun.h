#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "audio/Loudness.h"
#include "audio/OpenAlAudio.h"

namespace vanride {

class Autoplay;
class BulletPhysics;
class ClassRegistry;
class Engine;
class MemoryPrefsStore;
class SimulatedAdService;

// The game played headless and heard through OpenAL's loopback device, so
// its sound can be measured without a sound card: the store in memory, the
// simulated adverts, the vans on Bullet and, if asked, the autoplay at the
// wheel. After every frame the frame's length of sound is mixed and
// measured; the meter's clock is the game clock.
class HeardRun {
public:
    struct Options {
        std::filesystem::path contentDir;
        std::string scene = "Boot";  // where the run starts
        int level = 0;               // the level list's place, for "GamePlay"
        bool autoplay = true;
        int rate = 22050;
        // Floats in the store before the first scene (the sliders' values).
        std::vector<std::pair<std::string, float>> stored;
    };

    explicit HeardRun(Options options);
    ~HeardRun();
    HeardRun(const HeardRun&) = delete;
    HeardRun& operator=(const HeardRun&) = delete;

    // Loads the content and the first scene; false with one line in `error`.
    bool start(std::string& error);
    // One frame: the autoplay's hands, the adverts, the engine, then its sound.
    void frame();
    void runFor(double seconds);
    double time() const;
    // Set when the autoplay gave up or finished; the run goes on without it.
    bool autoplayStopped() const { return autoplayStopped_; }
    const std::string& autoplayError() const { return autoplayError_; }

    Engine& engine() { return *engine_; }
    OpenAlAudio& audio() { return *audio_; }
    const OpenAlAudio& audio() const { return *audio_; }
    const LoudnessMeter& meter() const { return meter_; }
    // When a start of the audio's list began, in seconds of the run.
    double secondsAt(const OpenAlAudio::Start& start) const;

private:
    Options options_;
    LoudnessMeter meter_;
    std::unique_ptr<MemoryPrefsStore> prefs_;
    std::unique_ptr<SimulatedAdService> ads_;
    std::unique_ptr<ClassRegistry> classes_;
    std::unique_ptr<OpenAlAudio> audio_;  // outlives the engine
    std::unique_ptr<Engine> engine_;
    std::unique_ptr<BulletPhysics> physics_;
    std::unique_ptr<Autoplay> autoplay_;
    double owedFrames_ = 0;  // sound frames the clock has run ahead of the mix
    bool autoplayStopped_ = false;
    std::string autoplayError_;
};

}  // namespace vanride
