// The settings' volumes come back from the store, and a stored value that is
// not a volume is named once and replaced by the default.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "core/SoundSettings.h"
#include "platform/AudioListener.h"
#include "support/TestWorld.h"

namespace vanride {
namespace {

// Each case stores up to two volumes, applies them and compares both the heard values and the
// exact warnings. The bounds 0 and 1 count as volumes, an absent value takes its default without a
// warning, and one bad value leaves the other alone: NaN with 0.5 gives 1 and 0.5.
TEST(SoundSettings, StoredVolumesAreHeardAndBadOnesFallBackToTheDefaults) {
    struct Case {
        std::optional<float> sound, music;  // nothing: not stored
        float heardSound, heardMusic;
        std::vector<std::string> warnings;
    };
    // NaN compares false with everything, so a check for below 0 or above 1 alone would let it
    // through.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const std::vector<Case> cases = {
        {std::nullopt, std::nullopt, 1.0f, 0.6f, {}},
        {0.25f, 0.75f, 0.25f, 0.75f, {}},
        {0.0f, 1.0f, 0.0f, 1.0f, {}},
        {7.0f, -1.0f, 1.0f, 0.6f,
         {"Stored SoundVolume 7 is not a volume from 0 to 1; using 1",
          "Stored MusicVolume -1 is not a volume from 0 to 1; using 0.6"}},
        {nan, 0.5f, 1.0f, 0.5f, {"Stored SoundVolume nan is not a volume from 0 to 1; using 1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.warnings.size());
        test::TestWorld w;
        if (c.sound) w.prefs().setFloat("SoundVolume", *c.sound);
        if (c.music) w.prefs().setFloat("MusicVolume", *c.music);
        // No case expects 0.1, so a volume that applyStored failed to set shows up as a mismatch.
        AudioListener::setSoundVolume(0.1f);
        AudioListener::setMusicVolume(0.1f);
        SoundSettings::applyStored();
        EXPECT_FLOAT_EQ(AudioListener::soundVolume(), c.heardSound);
        EXPECT_FLOAT_EQ(AudioListener::musicVolume(), c.heardMusic);
        std::vector<std::string> warnings;
        for (const auto& line : w.log().containing("is not a volume")) warnings.push_back(line.message);
        // Comparing whole lists also catches a repeated warning, and fixes sound before music.
        EXPECT_EQ(warnings, c.warnings);
    }
}

}  // namespace
}  // namespace vanride
