/*
 * Counts two sums up on screen over a set time. count() stores the ranges and the start time and
 * draws once at once; onUpdate then redraws until show() finds the time over and clears counting_.
 * A new count() simply replaces a running one.
 */
#include "levels/LevelTally.h"

#include <algorithm>
#include <cmath>

#include "platform/Time.h"

namespace vanride {

std::int32_t LevelTally::countedValue(std::int32_t from, std::int32_t to, double elapsed, double duration) {
    // The negated test also sends a NaN duration straight to the end value, not into the division.
    if (!(duration > 0) || elapsed >= duration) return to;
    const double share = std::clamp(elapsed / duration, 0.0, 1.0);
    // Eased out: quick at first, settling on the sum.
    const double eased = 1.0 - (1.0 - share) * (1.0 - share);
    // Doubles keep the difference from overflowing. From 1000 to 1500 at half time, share 0.5
    // eases to 0.75 and gives 1375.
    const double value = static_cast<double>(from) + (static_cast<double>(to) - static_cast<double>(from)) * eased;
    return static_cast<std::int32_t>(to >= from ? std::floor(value) : std::ceil(value));
}

std::string LevelTally::paidText(std::int32_t value) { return std::to_string(value); }

std::string LevelTally::balanceText(std::int32_t value) { return "Your balance: " + std::to_string(value); }

void LevelTally::count(std::int32_t pay, std::int32_t before, std::int32_t after) {
    pay_ = pay;
    before_ = before;
    after_ = after;
    startedAt_ = Time::time();
    counting_ = true;
    show(startedAt_);
}

void LevelTally::onUpdate() {
    if (counting_) show(Time::time());
}

void LevelTally::show(double now) {
    const double elapsed = now - startedAt_;
    if (paid) paid->text = paidText(countedValue(0, pay_, elapsed, seconds));
    if (balance) balance->text = balanceText(countedValue(before_, after_, elapsed, seconds));
    if (elapsed >= seconds) counting_ = false;
}

}  // namespace vanride
