#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/EngineBackend.h"
#include "platform/Math.h"

namespace vanride {

class AudioSource;
struct AudioClip;

// Sound on OpenAL: a backend that keeps one OpenAL source per active
// AudioSource and, at the frame's draw point, makes it match the component
// (clip, play / pause / stop, loop, volume, placement) and the listener
// match the master volume and the camera the scene is seen through. A plain
// source is heard at its volume times its slider's (music or sound) wherever
// it stands; a spatial one from its object's place, full up to its reference
// distance and fading evenly to nothing at its maximum distance. Clips are
// decoded once per file and kept for the app's life.
//
// Without a sound device it logs one line and stays silent; nothing of the
// game waits on sound either way. A clip file that is missing or does not
// decode gives one error line and that source stays silent.
class OpenAlAudio : public EngineBackend {
public:
    enum class Output {
        Device,    // the system's default output (or `deviceName`)
        Loopback,  // no hardware: samples are rendered on request (tests)
    };
    struct Options {
        std::filesystem::path contentDir;
        Output output = Output::Device;
        std::string deviceName;  // empty: the default device
        int loopbackRate = 22050;
        // The engine hum every van with a running engine plays, placed at
        // the van: full within the follow camera's reach, gone far off.
        std::string engineHumFile = "audio/enginehum.ogg";
        float humVolume = 0.3f;
        float humReferenceDistance = 15;
        float humMaxDistance = 90;
    };
    // A clip started from its top (a play, not a resume), at the loopback
    // frame it starts on: what a test or the loudness tool lines its
    // measures up with. Kept in loopback output only.
    struct Start {
        std::string clip;
        bool music = false;
        std::int64_t frame = 0;
        double seconds = 0;  // the clip's length
    };

    // The hum's pitch at a speed: idle 0.7, rising to 2 at the van's top speed.
    static float humPitch(float speedKmh, float maxSpeedKmh);
    explicit OpenAlAudio(Options options);
    ~OpenAlAudio() override;

    bool hasDevice() const { return device_ != nullptr; }

    void onComponentActivated(Component& component) override;
    void onComponentDeactivated(Component& component) override;
    void onComponentDestroyed(Component& component) override;
    void draw(Scene& scene) override;

    // Loopback only: mixes `frames` stereo frames (the time passes for the
    // sources), so tests can hear what the device would play.
    std::vector<std::int16_t> render(int frames);
    std::int64_t renderedFrames() const { return rendered_; }
    int rate() const { return options_.loopbackRate; }
    const std::vector<Start>& starts() const { return starts_; }
    // How loud OpenAL plays the source before distance: its gain.
    float gainOf(const AudioSource& source) const;
    // Where the source of `source` is in its clip, in samples; -1 without one.
    int sampleOffset(const AudioSource& source) const;
    // The state OpenAL has for it: "playing", "paused", "stopped", "initial" or "none".
    std::string state(const AudioSource& source) const;
    float listenerGain() const;
    // The engine hum of a van's controller: its OpenAL state and pitch.
    std::string humState(const Component& vehicle) const;
    float humPitchOf(const Component& vehicle) const;

private:
    struct Voice {
        unsigned source = 0;          // ALuint, 0 until made
        const AudioClip* clip = nullptr;
        bool silent = false;          // its clip cannot be played
        int playCount = 0;            // the component's count when last seen
        bool active = true;
    };
    struct Hum {
        unsigned source = 0;
        bool active = true;
    };
    unsigned buffer(const AudioClip& clip);  // 0 when it cannot be played
    void hum(const Component& vehicle, Hum& h);
    static std::string stateOf(unsigned source);
    static double secondsOf(unsigned source);  // of the clip in its buffer
    void sync(const AudioSource& source, Voice& voice);
    static void place(unsigned source, bool spatial, Vec3 at, float referenceDistance, float maxDistance);

    Options options_;
    void* device_ = nullptr;   // ALCdevice*
    void* context_ = nullptr;  // ALCcontext*
    void* renderSamples_ = nullptr;
    std::map<const Component*, Voice> voices_;
    std::map<const Component*, Hum> hums_;
    std::unique_ptr<AudioClip> humClip_;
    std::map<std::string, unsigned> buffers_;  // by file; 0 for a file that failed
    std::int64_t rendered_ = 0;
    std::vector<Start> starts_;
};

}  // namespace vanride
