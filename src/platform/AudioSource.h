#pragma once

#include "platform/AudioClip.h"
#include "platform/Component.h"

namespace vanride {

class AudioSource : public Component {
public:
    const AudioClip* clip = nullptr;
    bool loop = false;
    bool playOnCreate = false;
    float volume = 1;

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
