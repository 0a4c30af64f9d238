#pragma once

namespace vanride {

// The master volume of all sound. It is engine-wide and outlives scenes.
class AudioListener {
public:
    static float volume();
    static void setVolume(float volume);
};

}  // namespace vanride
