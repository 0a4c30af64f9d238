/*
 * Works out the phase from the time alone, without stored state: with green 10, amber 2, red 8 and
 * no offset, second 31 falls at 11 in the cycle, which is amber.
 */
#include "platform/TrafficLight.h"

#include <algorithm>
#include <cmath>

namespace vanride {

float TrafficLight::cycleSeconds() const {
    return std::max(0.0f, greenSeconds) + std::max(0.0f, amberSeconds) + std::max(0.0f, redSeconds);
}

TrafficLight::Phase TrafficLight::phaseAt(double seconds) const {
    const double cycle = cycleSeconds();
    if (!(cycle > 0)) return Phase::Green;
    double t = std::fmod(seconds + offsetSeconds, cycle);
    // std::fmod keeps the sign: -3 in a 20 s cycle becomes 17.
    if (t < 0) t += cycle;
    if (t < std::max(0.0f, greenSeconds)) return Phase::Green;
    if (t < std::max(0.0f, greenSeconds) + std::max(0.0f, amberSeconds)) return Phase::Amber;
    return Phase::Red;
}

}  // namespace vanride
