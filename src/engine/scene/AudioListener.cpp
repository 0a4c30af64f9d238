#include "platform/AudioListener.h"

#include <algorithm>

namespace vanride {

namespace {
float masterVolume = 1;
}

float AudioListener::volume() { return masterVolume; }
void AudioListener::setVolume(float volume) { masterVolume = std::clamp(volume, 0.0f, 1.0f); }

}  // namespace vanride
