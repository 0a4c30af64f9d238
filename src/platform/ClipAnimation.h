#pragma once

#include <string>

#include "platform/Component.h"

namespace vanride {

// A single animation clip played on demand.
class ClipAnimation : public Component {
public:
    std::string clip;
    void play() { playing_ = true; ++playCount_; }
    void stop() { playing_ = false; }
    bool isPlaying() const { return playing_; }
    int playCount() const { return playCount_; }

private:
    bool playing_ = false;
    int playCount_ = 0;
};

}  // namespace vanride
