/*
 * Measures RMS and peak level in decibels, of one buffer at once or of a stream added piece by
 * piece. The meter sums energy into 10 ms blocks, and a later question adds up the blocks of its
 * stretch.
 */
#include "audio/Loudness.h"

#include <algorithm>
#include <cmath>

namespace vanride {

namespace {
constexpr double kFullScale = 32768.0;

// Zero is caught first because its logarithm is minus infinity. An amplitude of 0.5 gives about -6
// dB; 0.0000001 would give -140 and is raised to the floor of -120.
double toDb(double amplitude) {
    return amplitude > 0 ? std::max(Level::kSilence, 20 * std::log10(amplitude)) : Level::kSilence;
}
}  // namespace

Level levelOf(const std::int16_t* samples, std::size_t count) {
    if (count == 0) return {};
    double energy = 0, peak = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const double v = samples[i] / kFullScale;
        energy += v * v;
        peak = std::max(peak, std::abs(v));
    }
    return {toDb(std::sqrt(energy / static_cast<double>(count))), toDb(peak)};
}

// The lower bounds keep both divisors in add() above zero.
LoudnessMeter::LoudnessMeter(int rate, int channels) : rate_(std::max(rate, 100)), channels_(std::max(channels, 1)) {}

void LoudnessMeter::add(const std::vector<std::int16_t>& samples) {
    for (std::int16_t s : samples) {
        // Block k holds the frames from k * rate / 100 on: exactly 10 ms each
        // on average, whatever the rate.
        const std::size_t frame = samples_ / static_cast<std::size_t>(channels_);
        // At 22050 Hz a block is 220.5 frames: frame 220 gives 22000 / 22050 = 0 and frame 221
        // gives 1, so blocks take 221 and 220 frames in turn.
        const std::size_t index = frame * 100 / static_cast<std::size_t>(rate_);
        if (blocks_.size() <= index) blocks_.resize(index + 1);
        Block& b = blocks_[index];
        const double v = s / kFullScale;
        b.energy += v * v;
        b.peak = std::max(b.peak, std::abs(v));
        ++b.samples;
        ++samples_;
    }
}

double LoudnessMeter::seconds() const {
    return static_cast<double>(samples_ / static_cast<std::size_t>(channels_)) / rate_;
}

Level LoudnessMeter::between(double from, double to) const {
    const auto block = [&](double t) {
        // From 0.5 to 1.0 s means blocks 50 to 99; times outside the stream are pulled to its
        // ends.
        return static_cast<std::size_t>(std::clamp(std::llround(t * 100), 0LL, static_cast<long long>(blocks_.size())));
    };
    const std::size_t first = block(from), last = block(to);
    double energy = 0, peak = 0;
    std::size_t samples = 0;
    for (std::size_t i = first; i < last; ++i) {
        energy += blocks_[i].energy;
        peak = std::max(peak, blocks_[i].peak);
        samples += blocks_[i].samples;
    }
    if (samples == 0) return {};
    return {toDb(std::sqrt(energy / static_cast<double>(samples))), toDb(peak)};
}

}  // namespace vanride
