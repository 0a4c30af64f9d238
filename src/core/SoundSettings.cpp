/*
 * Reads both stored volumes, checks each and hands them to AudioListener; a rejected value stays
 * in the store, so the next call warns again.
 */
#include "core/SoundSettings.h"

#include <cmath>
#include <string_view>

#include <fmt/format.h>

#include "core/PrefsKeys.h"
#include "platform/AudioListener.h"
#include "platform/Log.h"
#include "platform/PrefsStore.h"

namespace vanride {

namespace {
float stored(std::string_view key, float fallback) {
    const PrefsStore& store = PrefsStore::instance();
    if (!store.hasKey(key)) return fallback;
    const float v = store.getFloat(key, fallback);
    // NaN fails both range comparisons, so it needs its own test; exactly 0 and 1 pass.
    if (std::isnan(v) || v < 0 || v > 1) {
        Log::warning(fmt::format("Stored {} {} is not a volume from 0 to 1; using {}", key, v, fallback));
        return fallback;
    }
    return v;
}
}  // namespace

void SoundSettings::applyStored() {
    AudioListener::setSoundVolume(stored(keys::SoundVolume, kSoundDefault));
    AudioListener::setMusicVolume(stored(keys::MusicVolume, kMusicDefault));
}

}  // namespace vanride
