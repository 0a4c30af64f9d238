#pragma once

#include "platform/AudioClip.h"
#include "platform/Component.h"

namespace vanride {

// A sound of the scene. By default it is heard the same wherever it and the
// camera stand: at `volume` times its slider's volume (music or sound) times
// the master volume. A `spatial` source is placed in the world instead: heard
// from its object's position through the camera the scene is seen through,
// at full volume up to `referenceDistance` metres and fading evenly to
// nothing at `maxDistance`.
class AudioSource : public Component {
public:
    const AudioClip* clip = nullptr;
    bool loop = false;
    bool playOnCreate = false;
    float volume = 1;
    bool music = false;  // follows the music slider; otherwise the sound slider
    bool spatial = false;
    float referenceDistance = 10;
    float maxDistance = 100;

    void play() { playing_ = true; paused_ = false; ++playCount_; }
    void pause() { if (playing_) { playing_ = false; paused_ = true; } }
    void stop() { playing_ = false; paused_ = false; }
    bool isPlaying() const { return playing_; }
    bool isPaused() const { return paused_; }
    int playCount() const { return playCount_; }

private:
    bool playing_ = false;
    bool paused_ = false;
    int playCount_ = 0;
};

}  // namespace vanride
