#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace vanride {

// A sound file read into memory: 16-bit samples, interleaved by channel.
struct DecodedClip {
    std::vector<std::int16_t> samples;
    int sampleRate = 0;
    int channels = 0;
    double seconds() const {
        return sampleRate > 0 && channels > 0 ? static_cast<double>(samples.size()) / channels / sampleRate : 0;
    }
};

// Reads an Ogg Vorbis or WAV file. On failure returns nothing and puts one
// plain reason in `error` ("no such file", "not a sound file: ...").
std::optional<DecodedClip> decodeClip(const std::filesystem::path& file, std::string& error);

// The content check's question: empty when the file decodes to some sound,
// else the reason it does not.
std::string clipFault(const std::filesystem::path& file);

}  // namespace vanride
