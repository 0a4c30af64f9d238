#include "platform/AudioListener.h"

#include <algorithm>
#include <cmath>

namespace vanride {

namespace {
float masterVolume = 1;
float musicLevel = 1;
float soundLevel = 1;

// A volume that is not a number counts as silence, not as a crash or full blast.
float clamped(float volume) { return std::isnan(volume) ? 0.0f : std::clamp(volume, 0.0f, 1.0f); }
}  // namespace

float AudioListener::volume() { return masterVolume; }
void AudioListener::setVolume(float volume) { masterVolume = clamped(volume); }
float AudioListener::musicVolume() { return musicLevel; }
void AudioListener::setMusicVolume(float volume) { musicLevel = clamped(volume); }
float AudioListener::soundVolume() { return soundLevel; }
void AudioListener::setSoundVolume(float volume) { soundLevel = clamped(volume); }

}  // namespace vanride
