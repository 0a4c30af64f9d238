#include "platform/Time.h"

#include <random>

namespace vanride {

namespace {
std::mt19937& rng() {
    static std::mt19937 generator(20261223u);
    return generator;
}
}  // namespace

// One generator for the whole game; each engine seeds it from its options.

int Random::range(int minInclusive, int maxExclusive) {
    if (maxExclusive <= minInclusive) return minInclusive;
    return std::uniform_int_distribution<int>(minInclusive, maxExclusive - 1)(rng());
}

float Random::range(float minInclusive, float maxInclusive) {
    if (maxInclusive <= minInclusive) return minInclusive;
    return std::uniform_real_distribution<float>(minInclusive, maxInclusive)(rng());
}

void Random::seed(std::uint32_t seed) { rng().seed(seed); }

}  // namespace vanride
