#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/EngineBackend.h"

namespace vanride {

class AudioSource;
struct AudioClip;

// Sound on OpenAL: a backend that keeps one OpenAL source per active
// AudioSource and, at the frame's draw point, makes it match the component
// (clip, play / pause / stop, loop, volume, position) and the listener
// match the master volume and the main camera. Clips are decoded once per
// file and kept for the app's life.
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
    };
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
    // Where the source of `source` is in its clip, in samples; -1 without one.
    int sampleOffset(const AudioSource& source) const;
    // The state OpenAL has for it: "playing", "paused", "stopped", "initial" or "none".
    std::string state(const AudioSource& source) const;
    float listenerGain() const;

private:
    struct Voice {
        unsigned source = 0;          // ALuint, 0 until made
        const AudioClip* clip = nullptr;
        bool silent = false;          // its clip cannot be played
        int playCount = 0;            // the component's count when last seen
        bool active = true;
    };
    unsigned buffer(const AudioClip& clip);  // 0 when it cannot be played
    void sync(const AudioSource& source, Voice& voice);

    Options options_;
    void* device_ = nullptr;   // ALCdevice*
    void* context_ = nullptr;  // ALCcontext*
    void* renderSamples_ = nullptr;
    std::map<const Component*, Voice> voices_;
    std::map<std::string, unsigned> buffers_;  // by file; 0 for a file that failed
};

}  // namespace vanride
