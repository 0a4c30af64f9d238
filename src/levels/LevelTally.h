#pragma once

#include <cstdint>
#include <string>

#include "platform/Behaviour.h"
#include "platform/Describe.h"
#include "platform/TextLabel.h"

namespace vanride {

// The completion panel's sums: what the level paid and the balance it made,
// each counted up on the game's clock from where it was to what the store
// now holds, so the player sees the pay come in.
class LevelTally : public Behaviour {
public:
    TextLabel* paid = nullptr;     // the level's award in digits, "500", under its caption
    TextLabel* balance = nullptr;  // "Your balance: 1500"
    float seconds = 1.5f;          // how long the count takes

    static void describe(Describe<LevelTally>& d) {
        VANRIDE_FIELD(d, paid);
        VANRIDE_FIELD(d, balance);
        VANRIDE_FIELD(d, seconds);
    }

    // Starts the count now: the pay from 0 to `pay`, the balance from
    // `before` to `after`.
    void count(std::int32_t pay, std::int32_t before, std::int32_t after);
    void onUpdate() override;

    // The value a count from `from` to `to` shows `elapsed` seconds into
    // `duration`: whole steps, `to` once the time is over.
    static std::int32_t countedValue(std::int32_t from, std::int32_t to, double elapsed, double duration);
    static std::string paidText(std::int32_t value);
    static std::string balanceText(std::int32_t value);

private:
    void show(double now);

    double startedAt_ = 0;
    std::int32_t pay_ = 0, before_ = 0, after_ = 0;
    bool counting_ = false;
};

}  // namespace vanride
