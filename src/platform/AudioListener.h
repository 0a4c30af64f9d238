#pragma once

namespace vanride {

// The volumes the whole game is heard at. They are engine-wide and outlive
// scenes. The master volume (what pausing mutes) scales every sound; the
// music and sound volumes are the settings' two sliders and scale the
// sources marked `music` and all the others. Each lies in 0..1.
class AudioListener {
public:
    static float volume();
    static void setVolume(float volume);
    static float musicVolume();
    static void setMusicVolume(float volume);
    static float soundVolume();
    static void setSoundVolume(float volume);
};

}  // namespace vanride
