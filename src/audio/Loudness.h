#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vanride {

// How loud some sound is, in decibels of full scale (0 dB: a full-scale
// square wave's RMS, or a sample at full scale for the peak).
struct Level {
    static constexpr double kSilence = -120;  // the floor: digital silence
    double rmsDb = kSilence;
    double peakDb = kSilence;
};

// The level of interleaved 16-bit samples.
Level levelOf(const std::int16_t* samples, std::size_t count);

// The loudness of a stream of interleaved 16-bit frames as they are mixed:
// it keeps the energy and peak of every 10 ms block, so the level of any
// stretch of a long run (a second, a voice line's length) can be asked for
// afterwards without keeping the sound.
class LoudnessMeter {
public:
    LoudnessMeter(int rate, int channels);

    void add(const std::vector<std::int16_t>& samples);
    double seconds() const;
    // The level from `from` to `to` seconds, to the nearest 10 ms block;
    // silence for a stretch outside what was heard.
    Level between(double from, double to) const;

private:
    struct Block {
        double energy = 0;  // sum of squared samples, full scale 1
        double peak = 0;
        std::size_t samples = 0;
    };
    int rate_;
    int channels_;
    std::size_t samples_ = 0;  // of all channels, so far
    std::vector<Block> blocks_;
};

}  // namespace vanride
