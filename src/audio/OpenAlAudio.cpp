/*
 * Plays the scene's audio sources and an engine hum for each active vehicle through OpenAL.
 * Component callbacks only keep the books of voices and hums; the work is done in draw(), which
 * places the listener at the camera and then brings each active voice in line with what its
 * component asks for, making AL sources and decoding clips when first needed. Decoded clips are
 * shared through a cache by file name. Without a device the object stays usable and silent, with a
 * null device_ as the mark. In loopback mode render() pulls the mixed sound, and starts are noted
 * against the frames rendered so far.
 */
#include "audio/OpenAlAudio.h"

#include <AL/al.h>
#include <AL/alc.h>
// The extensions' header: OpenAL Soft's, for the loopback device the tests
// render through. A browser's OpenAL has neither.
#if __has_include(<AL/alext.h>)
#include <AL/alext.h>
#define VANRIDE_AL_LOOPBACK 1
#else
#define VANRIDE_AL_LOOPBACK 0
#endif

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "audio/ClipDecoder.h"
#include "engine/scene/Scene.h"
#include "platform/AudioClip.h"
#include "platform/AudioListener.h"
#include "platform/AudioSource.h"
#include "platform/Camera.h"
#include "platform/Log.h"
#include "platform/RigidBody.h"
#include "platform/VehicleController.h"

namespace vanride {

namespace {
ALCdevice* dev(void* p) { return static_cast<ALCdevice*>(p); }
ALCcontext* ctx(void* p) { return static_cast<ALCcontext*>(p); }

// Standard error sent to /dev/null while it lives. The sound system's
// libraries print several lines of their own when a machine has no sound
// card (ALSA's "cannot find card '0'" and the like); the game says it in
// one line instead. Left alone when the player asked OpenAL for its log.
class QuietStderr {
public:
    QuietStderr() {
        // Unset or "0" means quiet; another level leaves the stream alone.
        if (std::getenv("ALSOFT_LOGLEVEL") && std::string_view(std::getenv("ALSOFT_LOGLEVEL")) != "0") return;
        // Text still in the buffer belongs to the real stream, so it is pushed out before the
        // descriptor is swapped.
        std::fflush(stderr);
        saved_ = ::dup(STDERR_FILENO);
        if (saved_ < 0) return;
        const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (null < 0 || ::dup2(null, STDERR_FILENO) < 0) {
            if (null >= 0) ::close(null);
            ::close(saved_);
            // Tells the destructor that there is nothing to put back.
            saved_ = -1;
            return;
        }
        ::close(null);
    }
    ~QuietStderr() {
        if (saved_ < 0) return;
        // What was buffered meanwhile must go to /dev/null too, not appear once the stream is
        // restored.
        std::fflush(stderr);
        ::dup2(saved_, STDERR_FILENO);
        ::close(saved_);
    }
    QuietStderr(const QuietStderr&) = delete;
    QuietStderr& operator=(const QuietStderr&) = delete;

private:
    int saved_ = -1;
};
}  // namespace

OpenAlAudio::OpenAlAudio(Options options)
    : options_(std::move(options)), humClip_(std::make_unique<AudioClip>(AudioClip{"EngineHum", options_.engineHumFile, 1})) {
    // The library's own chatter would crowd out our one line about the device.
    ::setenv("ALSOFT_LOGLEVEL", "0", 0);
    {
        // The redirection holds for the whole process, so it covers only the opening of the device
        // and its context; the warning further down comes after it has ended.
        const QuietStderr quiet;
        if (options_.output == Output::Loopback) {
#if VANRIDE_AL_LOOPBACK
            auto open = reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(
                alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
            renderSamples_ = alcGetProcAddress(nullptr, "alcRenderSamplesSOFT");
            // Both functions come from an extension and may be missing. A loopback device that
            // cannot be rendered from would be of no use, so none is opened without the second.
            if (open && renderSamples_) device_ = open(nullptr);
            if (device_) {
                // Pairs of name and value, closed by a zero. Stereo shorts are what render() makes
                // room for: two 16-bit samples a frame.
                const ALCint attrs[] = {ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT, ALC_SHORT_SOFT,
                                        ALC_FREQUENCY, options_.loopbackRate, 0};
                context_ = alcCreateContext(dev(device_), attrs);
            }
#endif
        } else {
            device_ = alcOpenDevice(options_.deviceName.empty() ? nullptr : options_.deviceName.c_str());
            if (device_) context_ = alcCreateContext(dev(device_), nullptr);
        }
    }
    // Also reached with a device but no context. Both handles end up null, so the tests of device_
    // elsewhere cover every way of failing.
    if (!context_ || !alcMakeContextCurrent(ctx(context_))) {
        if (context_) alcDestroyContext(ctx(context_));
        if (device_) alcCloseDevice(dev(device_));
        context_ = nullptr;
        device_ = nullptr;
        Log::warning("Audio: no sound device; the game runs silent");
        return;
    }
    // Placed sources fade evenly from their reference distance to silence at
    // their maximum distance; plain ones sit on the listener (distance 0,
    // clamped to the reference distance: full volume, no panning).
    alDistanceModel(AL_LINEAR_DISTANCE_CLAMPED);
}

OpenAlAudio::~OpenAlAudio() {
    if (!device_) return;
    // The order counts: AL refuses to delete a buffer that a source still uses, deleting either
    // needs the context to be current, and a context must be released before it is destroyed and
    // its device closed.
    for (auto& [component, voice] : voices_)
        if (voice.source) alDeleteSources(1, &voice.source);
    for (auto& [component, h] : hums_)
        if (h.source) alDeleteSources(1, &h.source);
    for (auto& [file, id] : buffers_)
        if (id) alDeleteBuffers(1, &id);
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(ctx(context_));
    alcCloseDevice(dev(device_));
}

// Only marks the entry as active; the AL source is made at the next draw. An entry that was
// deactivated before still has its source, clip and play count.
void OpenAlAudio::onComponentActivated(Component& component) {
    if (dynamic_cast<VehicleController*>(&component)) hums_[&component].active = true;
    if (!dynamic_cast<AudioSource*>(&component)) return;
    voices_[&component].active = true;
}

void OpenAlAudio::onComponentDeactivated(Component& component) {
    if (auto h = hums_.find(&component); h != hums_.end()) {
        h->second.active = false;
        if (device_ && h->second.source) alSourceStop(h->second.source);
    }
    auto it = voices_.find(&component);
    if (it == voices_.end()) return;
    it->second.active = false;
    if (device_ && it->second.source) alSourceStop(it->second.source);
}

// The maps are keyed by address, so the entry must go with the component, or a new one at the same
// address would inherit its voice. The decoded buffer stays in the cache for others.
void OpenAlAudio::onComponentDestroyed(Component& component) {
    if (auto h = hums_.find(&component); h != hums_.end()) {
        if (device_ && h->second.source) alDeleteSources(1, &h->second.source);
        hums_.erase(h);
    }
    auto it = voices_.find(&component);
    if (it == voices_.end()) return;
    if (device_ && it->second.source) alDeleteSources(1, &it->second.source);
    voices_.erase(it);
}

// Returns the AL buffer for a clip's file, or 0 when there is nothing to play. Failures are cached
// as 0 as well, so a broken file is decoded and reported once rather than at every draw.
unsigned OpenAlAudio::buffer(const AudioClip& clip) {
    if (clip.file.empty()) return 0;  // a silent clip by design
    auto it = buffers_.find(clip.file);
    if (it != buffers_.end()) return it->second;
    std::string error;
    auto decoded = decodeClip(options_.contentDir / clip.file, error);
    ALuint id = 0;
    if (!decoded) {
        Log::error("Audio: clip \"" + clip.name + "\" (" + clip.file + ") cannot be played: " + error);
    } else {
        alGenBuffers(1, &id);
        // AL copies the samples, so the decoded clip may go when this method returns.
        alBufferData(id, decoded->channels == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16, decoded->samples.data(),
                     static_cast<ALsizei>(decoded->samples.size() * sizeof(std::int16_t)), decoded->sampleRate);
        if (alGetError() != AL_NO_ERROR) {
            Log::error("Audio: clip \"" + clip.name + "\" (" + clip.file + ") cannot be played: rejected by the device");
            alDeleteBuffers(1, &id);
            id = 0;
        }
    }
    buffers_[clip.file] = id;
    return id;
}

// Brings one AL source in line with its component. It runs at every draw, so it compares the
// wanted state with AL's own and acts only on a difference.
void OpenAlAudio::sync(const AudioSource& s, Voice& v) {
    if (!v.source) {
        alGenSources(1, &v.source);
        if (alGetError() != AL_NO_ERROR) {
            // Back to 0, so the next draw tries again.
            v.source = 0;
            return;  // out of sources: this one stays silent
        }
    }
    if (s.clip != v.clip) {
        // AL does not let the buffer of a playing source be changed, so the source is stopped and
        // emptied first.
        alSourceStop(v.source);
        alSourcei(v.source, AL_BUFFER, 0);
        v.clip = s.clip;
        const unsigned id = s.clip ? buffer(*s.clip) : 0;
        v.silent = id == 0;
        if (id) alSourcei(v.source, AL_BUFFER, static_cast<ALint>(id));
    }
    alSourcei(v.source, AL_LOOPING, s.loop ? AL_TRUE : AL_FALSE);
    const float slider = s.music ? AudioListener::musicVolume() : AudioListener::soundVolume();
    // A negative volume counts as zero, since AL rejects a negative gain and would keep the old
    // one.
    alSourcef(v.source, AL_GAIN, (s.volume > 0 ? s.volume : 0.0f) * slider);
    place(v.source, s.spatial, s.object().position(), s.referenceDistance, s.maxDistance);

    ALint st = AL_INITIAL;
    alGetSourcei(v.source, AL_SOURCE_STATE, &st);
    // The state alone cannot show a second play() of a source that is already playing; the changed
    // count does. It is stored before the return below, so plays asked of a silent clip are used
    // up and do not sound later.
    const bool replay = s.playCount() != v.playCount;
    v.playCount = s.playCount();
    if (v.silent || !v.clip) return;  // nothing to play
    if (s.isPlaying()) {
        // play() after pause() resumes where it stood; a new play() of a
        // playing or finished source starts it from the top.
        if (st == AL_PAUSED || replay) {
            // Starts a playing source over but resumes a paused one. A sound that has run out,
            // with no new play(), does not get here and stays finished.
            alSourcePlay(v.source);
            if (replay && st != AL_PAUSED && options_.output == Output::Loopback)
                starts_.push_back({s.clip->name, s.music, rendered_, secondsOf(v.source)});
        }
    } else if (s.isPaused()) {
        if (st == AL_PLAYING) alSourcePause(v.source);
    } else if (st == AL_PLAYING || st == AL_PAUSED) {
        // Neither playing nor paused means stopped, which must end a paused source too.
        alSourceStop(v.source);
    }
}

void OpenAlAudio::place(unsigned source, bool spatial, Vec3 at, float referenceDistance, float maxDistance) {
    if (!spatial) {
        // Relative to the listener at distance zero, the source follows the camera wherever it
        // goes.
        alSourcei(source, AL_SOURCE_RELATIVE, AL_TRUE);
        alSource3f(source, AL_POSITION, 0, 0, 0);
        return;
    }
    // Content checks the distances; a source built in code is kept sane here.
    const float near = referenceDistance > 0 ? referenceDistance : 1.0f;
    alSourcei(source, AL_SOURCE_RELATIVE, AL_FALSE);
    alSource3f(source, AL_POSITION, at.x, at.y, at.z);
    alSourcef(source, AL_REFERENCE_DISTANCE, near);
    // The linear model divides by maximum minus reference, so the maximum is kept at least 1
    // above: 5 and 5 become 5 and 6. With 2 and 10, a source 6 away plays at half gain.
    alSourcef(source, AL_MAX_DISTANCE, std::max(maxDistance, near + 1));
    alSourcef(source, AL_ROLLOFF_FACTOR, 1);
}

void OpenAlAudio::draw(Scene& /*scene*/) {
    if (!device_) return;
    alListenerf(AL_GAIN, AudioListener::volume());
    // Without a main camera the listener stays where it was last put.
    if (Camera* camera = Camera::mainCamera()) {
        const Vec3 p = camera->object().position();
        const Quat q = camera->object().rotation();
        const Vec3 at = q.rotate({0, 0, 1});
        const Vec3 up = q.rotate({0, 1, 0});
        alListener3f(AL_POSITION, p.x, p.y, p.z);
        // AL takes both directions in one array, forward first and then up.
        const ALfloat orientation[] = {at.x, at.y, at.z, up.x, up.y, up.z};
        alListenerfv(AL_ORIENTATION, orientation);
    }
    for (auto& [component, voice] : voices_) {
        if (!voice.active) continue;
        // The cast holds because only components that are an AudioSource get an entry in voices_.
        sync(*static_cast<const AudioSource*>(component), voice);
    }
    for (auto& [component, h] : hums_)
        if (h.active) hum(*component, h);
}

// Pitch climbs from 0.7 at rest to 2.0 at top speed and stays there beyond it: 50 of 100 km/h
// gives 0.7 + 1.3 * 0.5 = 1.35. A top speed below 1 counts as 1, which keeps the division sound.
float OpenAlAudio::humPitch(float speedKmh, float maxSpeedKmh) {
    const float top = std::max(maxSpeedKmh, 1.0f);
    return std::clamp(0.7f + 1.3f * std::max(speedKmh, 0.0f) / top, 0.5f, 2.0f);
}

// Keeps a vehicle's looping hum going while its engine runs. The buffer is attached once, when the
// source is made, as all vehicles share the one hum clip.
void OpenAlAudio::hum(const Component& vehicle, Hum& h) {
    const auto& van = static_cast<const VehicleController&>(vehicle);
    if (!h.source) {
        const unsigned id = buffer(*humClip_);
        if (!id) return;  // no hum clip: said once, silent
        alGenSources(1, &h.source);
        if (alGetError() != AL_NO_ERROR) {
            h.source = 0;
            return;
        }
        alSourcei(h.source, AL_BUFFER, static_cast<ALint>(id));
        alSourcei(h.source, AL_LOOPING, AL_TRUE);
    }
    alSourcef(h.source, AL_GAIN, options_.humVolume * AudioListener::soundVolume());
    ALint st = AL_INITIAL;
    alGetSourcei(h.source, AL_SOURCE_STATE, &st);
    // Stopped rather than paused, so the hum begins from the top when the engine starts again.
    if (!van.engineRunning) {
        if (st == AL_PLAYING) alSourceStop(h.source);
        return;
    }
    const RigidBody* body = van.body();
    // From metres a second to km/h: 10 becomes 36. A van without a body hums as if at rest.
    const float speedKmh = body ? body->velocity.length() * 3.6f : 0.0f;
    alSourcef(h.source, AL_PITCH, humPitch(speedKmh, van.maxSpeed));
    place(h.source, true, van.object().position(), options_.humReferenceDistance, options_.humMaxDistance);
    // Also brings the hum back after a deactivation stopped it.
    if (st != AL_PLAYING) {
        alSourcePlay(h.source);
        if (options_.output == Output::Loopback) starts_.push_back({humClip_->name, false, rendered_, secondsOf(h.source)});
    }
}

std::string OpenAlAudio::humState(const Component& vehicle) const {
    auto it = hums_.find(&vehicle);
    // Covers a silent run, an unknown vehicle and a hum that no draw has given a source yet.
    if (!device_ || it == hums_.end() || !it->second.source) return "none";
    return stateOf(it->second.source);
}

float OpenAlAudio::humPitchOf(const Component& vehicle) const {
    auto it = hums_.find(&vehicle);
    if (!device_ || it == hums_.end() || !it->second.source) return 0;
    ALfloat pitch = 0;
    alGetSourcef(it->second.source, AL_PITCH, &pitch);
    return pitch;
}

std::vector<std::int16_t> OpenAlAudio::render(int frames) {
    // Filled with zeros, so without a loopback device the caller gets silence of the length asked
    // for.
    std::vector<std::int16_t> out(static_cast<std::size_t>(frames) * 2);
    if (device_ && renderSamples_ && frames > 0) {
#if VANRIDE_AL_LOOPBACK
        reinterpret_cast<LPALCRENDERSAMPLESSOFT>(renderSamples_)(dev(device_), out.data(), frames);
#endif
        // The clock for noted starts; it moves only when sound was rendered.
        rendered_ += frames;
    }
    return out;
}

float OpenAlAudio::gainOf(const AudioSource& source) const {
    auto it = voices_.find(&source);
    if (!device_ || it == voices_.end() || !it->second.source) return 0;
    ALfloat gain = 0;
    alGetSourcef(it->second.source, AL_GAIN, &gain);
    return gain;
}

int OpenAlAudio::sampleOffset(const AudioSource& source) const {
    auto it = voices_.find(&source);
    // Not 0, which is a real offset: the very start of the clip.
    if (!device_ || it == voices_.end() || !it->second.source) return -1;
    ALint offset = 0;
    alGetSourcei(it->second.source, AL_SAMPLE_OFFSET, &offset);
    return offset;
}

std::string OpenAlAudio::state(const AudioSource& source) const {
    auto it = voices_.find(&source);
    if (!device_ || it == voices_.end() || !it->second.source) return "none";
    return stateOf(it->second.source);
}

double OpenAlAudio::secondsOf(unsigned source) {
    ALint buffer = 0, bytes = 0, channels = 0, bits = 0, rate = 0;
    alGetSourcei(source, AL_BUFFER, &buffer);
    if (buffer <= 0) return 0;
    const auto id = static_cast<ALuint>(buffer);
    alGetBufferi(id, AL_SIZE, &bytes);
    alGetBufferi(id, AL_CHANNELS, &channels);
    alGetBufferi(id, AL_BITS, &bits);
    alGetBufferi(id, AL_FREQUENCY, &rate);
    if (channels <= 0 || bits <= 0 || rate <= 0) return 0;
    // Bytes over the size of a frame give frames, and frames over the rate give seconds: 176400
    // bytes of 16-bit stereo at 44100 Hz are 44100 frames, one second.
    return static_cast<double>(bytes) / (channels * bits / 8) / rate;
}

std::string OpenAlAudio::stateOf(unsigned source) {
    ALint st = AL_INITIAL;
    alGetSourcei(source, AL_SOURCE_STATE, &st);
    switch (st) {
        case AL_PLAYING: return "playing";
        case AL_PAUSED: return "paused";
        case AL_STOPPED: return "stopped";
        default: return "initial";
    }
}

float OpenAlAudio::listenerGain() const {
    if (!device_) return 0;
    ALfloat gain = 0;
    alGetListenerf(AL_GAIN, &gain);
    return gain;
}

}  // namespace vanride
