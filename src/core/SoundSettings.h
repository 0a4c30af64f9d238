#pragma once

namespace vanride {

// The settings' two volumes, the sound slider's and the music slider's: kept
// in the store under "SoundVolume" and "MusicVolume" and heard engine-wide
// (AudioListener), so that the sliders act on the menu and on every level.
class SoundSettings {
public:
    // What a player who never moved a slider hears; the menu's sliders start there.
    static constexpr float kSoundDefault = 1.0f;
    static constexpr float kMusicDefault = 0.6f;

    // Sets the engine's sound and music volumes from the store, or to the
    // defaults where nothing is stored. A stored value that is not a volume
    // (outside 0..1, not a number) gives one warning line and the default.
    static void applyStored();
};

}  // namespace vanride
