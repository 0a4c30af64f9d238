/*
 * Decodes a whole sound file into 16-bit samples with libsndfile, checking the header's figures
 * before it allocates by them. The content check runs the same decoding and keeps only the reason
 * for a failure.
 */
#include "audio/ClipDecoder.h"

#include <sndfile.h>

#include <system_error>

namespace vanride {

std::optional<DecodedClip> decodeClip(const std::filesystem::path& file, std::string& error) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) {
        error = std::filesystem::exists(file, ec) ? "not a file" : "no such file";
        return std::nullopt;
    }
    SF_INFO info{};
    SNDFILE* sf = sf_open(file.c_str(), SFM_READ, &info);
    if (!sf) {
        error = std::string("not a sound file: ") + sf_strerror(nullptr);
        return std::nullopt;
    }
    // Closes the file on every return below, the failures included.
    struct Closer {
        SNDFILE* f;
        ~Closer() { sf_close(f); }
    } closer{sf};
    // A header that claims absurd sizes must not make us allocate them:
    // clips are short (a few minutes at most).
    constexpr sf_count_t kMaxFrames = sf_count_t{48000} * 60 * 10;
    // The longest clip let through is 48000 * 600 = 28.8 million frames, which in stereo is about
    // 115 MB of samples.
    if (info.channels < 1 || info.channels > 2 || info.samplerate < 8000 || info.samplerate > 192000 ||
        info.frames < 1 || info.frames > kMaxFrames) {
        error = "unsupported sound: " + std::to_string(info.channels) + " channels, " +
                std::to_string(info.samplerate) + " Hz, " + std::to_string(info.frames) + " frames";
        return std::nullopt;
    }
    DecodedClip clip;
    clip.sampleRate = info.samplerate;
    clip.channels = info.channels;
    clip.samples.resize(static_cast<std::size_t>(info.frames * info.channels));
    const sf_count_t read = sf_readf_short(sf, clip.samples.data(), info.frames);
    if (read <= 0) {
        error = std::string("cannot be decoded: ") + sf_strerror(sf);
        return std::nullopt;
    }
    // The header's frame count is only a claim: when fewer frames could be read, the clip is cut
    // to those, so no made-up silence follows them.
    clip.samples.resize(static_cast<std::size_t>(read * info.channels));
    return clip;
}

std::string clipFault(const std::filesystem::path& file) {
    std::string error;
    return decodeClip(file, error) ? std::string{} : error;
}

}  // namespace vanride
