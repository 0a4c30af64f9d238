/*
 * Runs a reward calendar whose day and last claim time live in the preferences store.
 * InitializeRewards loads both and sets up the buttons and images; UpdateTimer then compares the
 * device's clock with the last claim each frame and enables the current day's button once the
 * interval is over. ClaimSelectedReward relies on that button state and passes the day to
 * CollectReward, which pays, moves on to the next day and saves.
 */
#include "menu/DailyRewardScript.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "core/PrefsKeys.h"
#include "core/Saturating.h"
#include "core/SceneRefs.h"
#include "menu/MainMenu.h"
#include "platform/Culture.h"
#include "platform/Device.h"
#include "platform/Log.h"
#include "platform/PrefsStore.h"

namespace vanride {

void DailyRewardScript::describe(Describe<DailyRewardScript>& d) {
    VANRIDE_FIELD(d, main);
    VANRIDE_FIELD(d, rewardButtons);
    VANRIDE_FIELD(d, lockImages);
    VANRIDE_FIELD(d, claimedImages);
    VANRIDE_FIELD(d, timerText);
    VANRIDE_FIELD(d, coinRewards);
    VANRIDE_FIELD(d, rewardInterval);
    // The number of buttons defines the number of days, so the other lists are measured against
    // it.
    d.check([](const DailyRewardScript& s, ContentReport& r) {
        const std::size_t days = s.rewardButtons.size();
        r.atLeast("lockImages", s.lockImages.size(), days);
        r.atLeast("claimedImages", s.claimedImages.size(), days);
        r.atLeast("coinRewards", s.coinRewards.size(), days);
        r.notNegative("coinRewards", s.coinRewards);
    });
    VANRIDE_HANDLER(d, ClaimSelectedReward);
}

// The lists have one entry a day; a shorter one loses its effect on the
// days past its end, said once per list.
void DailyRewardScript::warnShortList(const char* field, std::size_t length) {
    if (!warnings_.first(field)) return;
    Log::warning(fmt::format("DailyRewardScript: {} has {} entries for {} days; the days past its end go without", field,
                             length, dayCount()));
}

SceneObject* DailyRewardScript::lockOf(std::int32_t day) {
    SceneObject* o = at(lockImages, day);
    // Only a day past the list's end is reported; an entry left null inside the list is passed on
    // silently.
    if (!o && day >= 0 && static_cast<std::size_t>(day) >= lockImages.size()) warnShortList("lockImages", lockImages.size());
    return o;
}

SceneObject* DailyRewardScript::claimedOf(std::int32_t day) {
    SceneObject* o = at(claimedImages, day);
    if (!o && day >= 0 && static_cast<std::size_t>(day) >= claimedImages.size())
        warnShortList("claimedImages", claimedImages.size());
    return o;
}

std::int32_t DailyRewardScript::rewardOf(std::int32_t day) {
    if (day >= 0 && static_cast<std::size_t>(day) < coinRewards.size()) return coinRewards[static_cast<std::size_t>(day)];
    warnShortList("coinRewards", coinRewards.size());
    // A day without an entry can still be claimed: it pays nothing, but the calendar moves on.
    return 0;
}

// The stored text is in the culture the device had at the claim. After a
// change of culture the other supported cultures are tried before the
// calendar is given up as unreadable.
void DailyRewardScript::readLastClaimTime() {
    PrefsStore& store = PrefsStore::instance();
    const Culture& culture = Device::instance().culture();
    // Without a stored claim the default is the earliest time in the current culture's own format,
    // so it takes the same parsing path as a real one.
    const std::string text = store.getString(keys::LastClaimTime, culture.format(LocalTime::earliest()));
    // The current culture goes first because one date text can be valid in several cultures with
    // different meanings, such as day and month swapped.
    if (auto parsed = culture.parse(text)) {
        lastClaimTime = *parsed;
        return;
    }
    for (const Culture* other : Culture::all()) {
        if (other == &culture) continue;
        if (auto parsed = other->parse(text)) {
            lastClaimTime = *parsed;
            Log::info(fmt::format("DailyRewardScript: LastClaimTime \"{}\" read in the culture \"{}\"", text,
                                  other->name()));
            return;
        }
    }
    Log::warning(fmt::format("DailyRewardScript: LastClaimTime \"{}\" cannot be read; the calendar starts again", text));
    lastClaimTime = LocalTime::earliest();
    currentDay = 0;
}

void DailyRewardScript::InitializeRewards() {
    currentDay = PrefsStore::instance().getInt(keys::CurrentDay, 0);
    if (currentDay < 0) {
        Log::warning(fmt::format("DailyRewardScript: CurrentDay {} is before the calendar; day 0 is current", currentDay));
        currentDay = 0;
    }
    // Must follow the load of currentDay and precede the loop: an unreadable time resets the day
    // to 0, and the loop has to draw that day.
    readLastClaimTime();
    for (std::size_t i = 0; i < rewardButtons.size(); ++i) {
        const auto day = static_cast<std::int32_t>(i);
        Button* button = rewardButtons[i];
        // Days after the current one match neither branch and keep the state the scene gave them.
        if (day < currentDay) {
            show(claimedOf(day));
            hide(lockOf(day));
            setInteractable(button, false);
            setShown(button, false);
        } else if (day == currentDay) {
            hide(claimedOf(day));
            hide(lockOf(day));
            // Starts disabled even if the interval is already over; UpdateTimer enables it.
            setInteractable(button, false);
            setShown(button, true);
        }
    }
}

void DailyRewardScript::UpdateTimer() {
    // Reached with no buttons at all or with a stored day past the end of the list, since
    // CollectReward itself wraps to 0 after the last day.
    if (currentDay < 0 || static_cast<std::size_t>(currentDay) >= dayCount()) {
        setText(timerText, "All rewards claimed!");
        return;
    }
    // A clock set back before the last claim would give a negative span; clamped to 0, it shows
    // the full wait.
    const std::int64_t elapsed = std::max<std::int64_t>(0, Device::instance().localNow().micros - lastClaimTime.micros);
    // The interval is in seconds and the clock in microseconds: 86400 becomes 86,400,000,000,
    // which needs 64 bits.
    const auto interval = static_cast<std::int64_t>(std::llround(static_cast<double>(rewardInterval) * 1e6));
    if (elapsed >= interval) {
        hide(lockOf(currentDay));
        setInteractable(rewardButtons[static_cast<std::size_t>(currentDay)], true);
        setText(timerText, "Reward available!");
        return;
    }
    // The parts of a time span: hours without the whole days, seconds truncated.
    const std::int64_t remaining = (interval - elapsed) / LocalTime::kMicrosPerSecond;
    // 3661 seconds left show as 01:01:01, and 90000 seconds, which is 25 hours, as 01:00:00.
    char text[64];
    const auto end = fmt::format_to_n(text, sizeof text, "Next reward in: {:02}:{:02}:{:02}", remaining / 3600 % 24,
                                      remaining / 60 % 60, remaining % 60);
    // format_to_n reports the untruncated length and writes no terminator, so the view's length is
    // capped at the buffer.
    setText(timerText, std::string_view(text, std::min(end.size, sizeof text)));
}

void DailyRewardScript::ClaimSelectedReward() {
    if (currentDay < 0 || static_cast<std::size_t>(currentDay) >= dayCount()) return;
    Button* button = rewardButtons[static_cast<std::size_t>(currentDay)];
    // The interval is not measured again here: the interactable flag, cleared at the start and
    // after each claim, carries UpdateTimer's result.
    if (button && button->interactable) CollectReward(currentDay);
}

// Every key of the claim is written before the one flush, so a crash leaves
// either the whole claim or none of it.
void DailyRewardScript::CollectReward(std::int32_t dayIndex) {
    PrefsStore& store = PrefsStore::instance();
    const std::int32_t reward = rewardOf(dayIndex);
    // The reward goes to two separate stored sums, "TotalCash" here and "Sco" through addToScore.
    addToStoredInt(store, keys::TotalCash, reward);
    addToScore(reward);

    Device& device = Device::instance();
    lastClaimTime = device.localNow();
    store.setString(keys::LastClaimTime, device.culture().format(lastClaimTime));

    show(claimedOf(dayIndex));
    hide(lockOf(dayIndex));
    setInteractable(at(rewardButtons, dayIndex), false);

    // With seven buttons, claiming day 6 gives 7, which is not below dayCount(), so the calendar
    // restarts at 0.
    currentDay = addSaturated(currentDay, 1);
    if (static_cast<std::size_t>(currentDay) < dayCount()) {
        setInteractable(rewardButtons[static_cast<std::size_t>(currentDay)], false);
    } else {
        // The calendar starts again. The start hid the buttons of the days
        // claimed before this session; they come back with it.
        currentDay = 0;
        for (std::size_t i = 0; i < dayCount(); ++i) {
            const auto day = static_cast<std::int32_t>(i);
            hide(claimedOf(day));
            show(lockOf(day));
            setInteractable(rewardButtons[i], false);
            setShown(rewardButtons[i], true);
        }
        // Day 0 is current again, so it loses its lock, but its button stays disabled until a full
        // interval has passed since this claim.
        hide(lockOf(0));
    }
    // Stored only after the wrap, so a finished calendar is saved as day 0 and not as a day past
    // its end.
    store.setInt(keys::CurrentDay, currentDay);
    store.save();
}

// Leaves the flush to the caller, so that CollectReward can save the score together with the rest
// of the claim.
void DailyRewardScript::addToScore(std::int32_t bonus) {
    const std::int32_t total = addToStoredInt(PrefsStore::instance(), keys::Sco, bonus);
    if (main) setText(main->TotalScore, std::to_string(total) + "$");
}

void DailyRewardScript::UpdateTotalScore(std::int32_t bonus) {
    addToScore(bonus);
    PrefsStore::instance().save();
}

}  // namespace vanride
