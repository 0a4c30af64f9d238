#pragma once

#include <cstdint>

namespace vanride {

// Clock of the running frame, kept by the engine's frame loop.
class Time {
public:
    static double time();       // game time in seconds since the app started
    static double realTime();   // wall clock in the window; equals game time headless
    static double deltaTime();  // game time of the current frame
    static double fixedDeltaTime();
    static std::uint64_t frameCount();
};

// Uniform random numbers. The engine seeds it; headless runs are repeatable.
class Random {
public:
    // Integer in [minInclusive, maxExclusive); minInclusive when the range is empty.
    static int range(int minInclusive, int maxExclusive);
    // Float in [minInclusive, maxInclusive].
    static float range(float minInclusive, float maxInclusive);
    static void seed(std::uint32_t seed);
};

}  // namespace vanride
