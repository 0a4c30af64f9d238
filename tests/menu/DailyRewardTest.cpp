// The daily reward calendar: due days, claims, the countdown, the wrap after
// the last day, and stored values it cannot use as they are.
#include <chrono>
#include <climits>

#include "MenuFixture.h"
#include "core/PrefsKeys.h"
#include "menu/DailyRewardScript.h"
#include "platform/Culture.h"

namespace vanride::test {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::system_clock;

// 23 December 2026, 10:00:00 UTC; the device's clock is on UTC.
const Clock::time_point kMorning = Clock::from_time_t(1798020000);

// A store that remembers what each save committed.
class RecordingStore : public MemoryPrefsStore {
public:
    // One element for each save, in order, so a test can look at what an early save held and not
    // only at the state after the last one.
    std::vector<std::vector<PrefsEntry>> committed;
    bool save() override {
        // The copy is taken before the base class saves, so it holds just what the store had when
        // this save was asked for.
        committed.push_back(entries());
        return MemoryPrefsStore::save();
    }
};

// build() only makes the scene and runs no frame. A test therefore writes its stored values first,
// calls build(), changes fields if it needs to, and then runs w.frame() so the script starts with
// all of that in place. Index n in each list is day n.
class DailyRewardTest : public MenuTest {
protected:
    // The default reward list in build() has this many entries; a test that passes a shorter list
    // does so to check the days without a reward.
    static constexpr int kDays = 7;
    DailyRewardScript* daily = nullptr;
    std::vector<Button*> buttons;
    // The script gets copies of these lists, so they still hold all seven objects when a test
    // shortens the script's own list.
    std::vector<SceneObject*> lockObjects, claimedObjects;
    TextLabel* timer = nullptr;

    void SetUp() override {
        MenuTest::SetUp();
        // With no offset, local time equals UTC, so a claim at kMorning is stored as 10:00:00 on
        // any machine that runs the test.
        Device::instance().setUtcOffsetOverride(0);
        Device::instance().setFixedNow(kMorning);
    }
    // Moves the clock and then runs one frame, because the label and the buttons are brought up to
    // date by a frame and not by the change of clock.
    void at(Clock::time_point t) {
        Device::instance().setFixedNow(t);
        w.frame();
    }

    // The calendar as the designer saves it: every lock shown, every claimed
    // image hidden, every button shown and not interactable.
    DailyRewardScript& build(std::vector<std::int32_t> rewards = {100, 200, 300, 400, 500, 600, 700},
                             bool withMenu = true) {
        // The menu has to exist before the script is wired, since main takes the pointer that
        // buildMenu() sets. Without it main stays null, which the script must accept.
        if (withMenu) buildMenu();
        SceneObject& panel = w.object("DailyRewardPanel");
        daily = &panel.add<DailyRewardScript>();
        daily->main = withMenu ? menu : nullptr;
        for (int d = 0; d < kDays; ++d) {
            SceneObject& day = w.object("Day" + std::to_string(d), &panel);
            Button& b = day.add<Button>();
            // Starts every button closed, so each '1' that interactable() reports was set by the
            // script.
            b.interactable = false;
            buttons.push_back(&b);
            lockObjects.push_back(&w.object("Lock", &day));
            claimedObjects.push_back(&w.object("Claimed", &day, false));
        }
        daily->rewardButtons = buttons;
        daily->lockImages = lockObjects;
        daily->claimedImages = claimedObjects;
        timer = &w.object("Timer").add<TextLabel>();
        daily->timerText = timer;
        daily->coinRewards = std::move(rewards);
        return *daily;
    }
    // Gives the buttons' objects to pattern(), which shows whether a day is visible. That is
    // separate from interactable(), since a day can be visible and still not be open for a claim.
    std::vector<SceneObject*> buttonObjects() {
        std::vector<SceneObject*> out;
        for (auto* b : buttons) out.push_back(&b->object());
        return out;
    }
    // One digit for each day with day 0 on the left: "0100000" means that only day 1 can be
    // claimed.
    std::string interactable() {
        std::string s;
        for (auto* b : buttons) s += b->interactable ? '1' : '0';
        return s;
    }
    // The stored text of a claim at `t`; the clock stays in the morning.
    std::string stamp(Clock::time_point t) {
        // The text takes the form of the culture set at the time of the call, so a test that wants
        // another form must set that culture first.
        Device::instance().setFixedNow(t);
        std::string text = Device::instance().culture().format(Device::instance().localNow());
        // The clock goes back to kMorning and not to its earlier value, so call this before at()
        // moves the time.
        Device::instance().setFixedNow(kMorning);
        return text;
    }
};

// With neither a day nor a claim time stored, day 0 is current and there is nothing to wait for.
// Only its lock opens; the six later days keep theirs.
TEST_F(DailyRewardTest, EmptyStoreMakesTheFirstDayDueAtOnce) {
    build();
    w.frame();
    EXPECT_EQ(timer->text, "Reward available!");
    EXPECT_EQ(interactable(), "1000000");
    EXPECT_EQ(pattern(lockObjects), "0111111");
    EXPECT_EQ(pattern(claimedObjects), "0000000");
    EXPECT_EQ(daily->currentDay, 0);
}

// The two sums are separate: TotalCash goes from 40 to 140, while Sco was not stored and so
// becomes 100.
TEST_F(DailyRewardTest, ClaimingDayZeroPaysStampsAndCountsDownFromTheFullDay) {
    w.prefs().setInt("TotalCash", 40);
    build();
    w.frame();
    daily->ClaimSelectedReward();
    EXPECT_EQ(w.prefs().getInt("TotalCash", 0), 140);
    EXPECT_EQ(w.prefs().getInt("Sco", 0), 100);
    EXPECT_EQ(w.prefs().getInt("CurrentDay", -1), 1);
    EXPECT_EQ(w.prefs().getString("LastClaimTime"), "12/23/2026 10:00:00");
    EXPECT_EQ(pattern(claimedObjects), "1000000");
    // Read before another frame runs: the claim itself closes the button, so a second press in the
    // same frame finds nothing open.
    EXPECT_EQ(interactable(), "0000000");

    // 23:59:59.5 remain here, and the label cuts the half second off instead of rounding up to
    // 24:00:00.
    at(kMorning + 500ms);
    EXPECT_EQ(timer->text, "Next reward in: 23:59:59");
    // 24:00:00 less 01:01:01 leaves 22:58:59, which makes hours, minutes and seconds all borrow.
    at(kMorning + 1h + 1min + 1s);
    EXPECT_EQ(timer->text, "Next reward in: 22:58:59");
    at(kMorning + 24h - 1s);
    EXPECT_EQ(timer->text, "Next reward in: 00:00:01");
    EXPECT_EQ(interactable(), "0000000");
    // The limit is inclusive: one second earlier the day was closed, and at exactly 24 hours it is
    // due.
    at(kMorning + 24h);
    EXPECT_EQ(timer->text, "Reward available!");
    EXPECT_EQ(interactable(), "0100000");
    EXPECT_FALSE(lockObjects[1]->activeSelf());
}

TEST_F(DailyRewardTest, CountdownRewritesItsLabelInPlace) {
    w.prefs().setInt("CurrentDay", 1);
    w.prefs().setString("LastClaimTime", stamp(kMorning));
    build();
    at(kMorning + 10s);
    ASSERT_EQ(timer->text, "Next reward in: 23:59:50");
    // Taken once the countdown has been written, so the string already has its room. Both texts
    // are 24 characters long, so the second fits without growing.
    const char* buffer = timer->text.data();
    at(kMorning + 11s);
    EXPECT_EQ(timer->text, "Next reward in: 23:59:49");
    EXPECT_EQ(timer->text.data(), buffer);  // a frame of the countdown allocates no new text
}

// The claim method checks the time itself and does not rely on the button being closed. Two of the
// 24 hours have passed, so 22 remain. Days 0 and 1 are put away and marked as claimed, while days
// 2 to 6 stay visible.
TEST_F(DailyRewardTest, ClaimBeforeTheDayIsDueDoesNothing) {
    w.prefs().setInt("CurrentDay", 2);
    w.prefs().setString("LastClaimTime", stamp(kMorning - 2h));
    build();
    w.frame();
    daily->ClaimSelectedReward();
    EXPECT_EQ(w.prefs().getInt("CurrentDay", -1), 2);
    // Asks for the key and not its value, so even a written zero would fail.
    EXPECT_FALSE(w.prefs().hasKey("TotalCash"));
    EXPECT_EQ(timer->text, "Next reward in: 22:00:00");
    EXPECT_EQ(pattern(buttonObjects()), "0011111");
    EXPECT_EQ(pattern(claimedObjects), "1100000");
}

// The clock stands five hours before the stored claim, where a plain subtraction would give 29
// hours to wait. The label reads all zeros and the button stays closed, so zeros on the label do
// not by themselves mean that a reward is due.
TEST_F(DailyRewardTest, ClockSetBackShowsTheFullIntervalAsNoHours) {
    w.prefs().setInt("CurrentDay", 1);
    w.prefs().setString("LastClaimTime", stamp(kMorning));
    build();
    at(kMorning - 5h);
    EXPECT_EQ(timer->text, "Next reward in: 00:00:00");
    EXPECT_EQ(interactable(), "0000000");
}

// After a claim the label shows Sco, here 100 and then 100 + 200, followed by the sign.
TEST_F(DailyRewardTest, MenuLabelShowsTheRunningSumWithTheSign) {
    build();
    w.frame();
    daily->ClaimSelectedReward();
    EXPECT_EQ(totalScore->text, "100$");
    at(kMorning + 24h);
    daily->ClaimSelectedReward();
    EXPECT_EQ(totalScore->text, "300$");
    EXPECT_EQ(w.prefs().getInt("Sco", 0), 300);
    EXPECT_EQ(w.prefs().getInt("TotalCash", 0), 300);
}

// With main null there is no label to write, but the stored sum must not depend on that.
TEST_F(DailyRewardTest, WithoutTheMenuTheSumIsStillStored) {
    build({100, 200, 300, 400, 500, 600, 700}, false);
    w.frame();
    daily->ClaimSelectedReward();
    EXPECT_EQ(w.prefs().getInt("Sco", 0), 100);
}

// Claiming day 6 stores 0 and not 7, since 7 would be read as a calendar that is used up. The
// claimed marks go and all the buttons come back, but day 0 still has to wait its 24 hours.
TEST_F(DailyRewardTest, LastDayWrapsAndShowsEveryButton) {
    w.prefs().setInt("CurrentDay", 6);
    w.prefs().setString("LastClaimTime", stamp(kMorning - 25h));
    build();
    w.frame();
    EXPECT_EQ(pattern(buttonObjects()), "0000001");  // the days claimed before are put away
    daily->ClaimSelectedReward();
    EXPECT_EQ(w.prefs().getInt("CurrentDay", -1), 0);
    EXPECT_EQ(w.prefs().getInt("TotalCash", 0), 700);
    EXPECT_EQ(pattern(claimedObjects), "0000000");
    // Day 0 loses its lock at the wrap although it is not due yet; until then only the closed
    // button holds it back.
    EXPECT_EQ(pattern(lockObjects), "0111111");
    EXPECT_EQ(pattern(buttonObjects()), "1111111");
    at(kMorning + 24h - 1s);
    EXPECT_EQ(interactable(), "0000000");
    at(kMorning + 24h);
    EXPECT_EQ(interactable(), "1000000");
    daily->ClaimSelectedReward();
    EXPECT_EQ(w.prefs().getInt("CurrentDay", -1), 1);
    // The second round pays again from the start of the list: 700 + 100.
    EXPECT_EQ(w.prefs().getInt("TotalCash", 0), 800);
}

// Days run from 0 to 6, so 9 has no button, lock or reward to use as an index. Nothing is paid and
// the stored 9 is left as it is.
TEST_F(DailyRewardTest, StoredDayBeyondTheCalendarShowsEverythingClaimed) {
    w.prefs().setInt("CurrentDay", 9);
    build();
    w.frame();
    EXPECT_EQ(timer->text, "All rewards claimed!");
    EXPECT_EQ(pattern(claimedObjects), "1111111");
    EXPECT_EQ(pattern(lockObjects), "0000000");
    daily->ClaimSelectedReward();
    EXPECT_FALSE(w.prefs().hasKey("TotalCash"));
    EXPECT_EQ(w.prefs().getInt("CurrentDay", 0), 9);
}

// A negative day must not reach the lists as an index. It counts as day 0, and the next claim
// replaces the stored -3 with 1.
TEST_F(DailyRewardTest, NegativeStoredDayStartsAtTheFirstDay) {
    w.prefs().setInt("CurrentDay", -3);
    build();
    w.frame();
    EXPECT_EQ(daily->currentDay, 0);
    EXPECT_TRUE(w.log().contains("DailyRewardScript: CurrentDay -3 is before the calendar; day 0 is current"));
    EXPECT_EQ(timer->text, "Reward available!");
    daily->ClaimSelectedReward();
    EXPECT_EQ(w.prefs().getInt("CurrentDay", -1), 1);
    EXPECT_EQ(w.prefs().getInt("TotalCash", 0), 100);
}

// Without a readable time nobody can tell when day 3 is due, so the progress is given up and day 0
// is due at once.
TEST_F(DailyRewardTest, UnreadableClaimTimeStartsTheCalendarAgain) {
    w.prefs().setInt("CurrentDay", 3);
    w.prefs().setString("LastClaimTime", "yesterday-ish");
    build();
    w.frame();
    EXPECT_EQ(daily->currentDay, 0);
    EXPECT_EQ(timer->text, "Reward available!");
    EXPECT_EQ(interactable(), "1000000");
    EXPECT_EQ(w.log().matching("DailyRewardScript: LastClaimTime \"yesterday-ish\" cannot be read; the calendar starts again")
                  .size(),
              1u);
    daily->ClaimSelectedReward();
    EXPECT_EQ(w.prefs().getInt("CurrentDay", -1), 1);
    EXPECT_EQ(w.prefs().getString("LastClaimTime"), "12/23/2026 10:00:00");
}

TEST_F(DailyRewardTest, ChangedCultureStillReadsTheClaimTime) {
    // Claimed on day 2 under a German device, which then went invariant.
    Device::instance().setCulture(*Culture::find("de-DE"));
    // Must run while the German culture is set, as that is what gives the stored text its
    // day-first form.
    w.prefs().setString("LastClaimTime", stamp(kMorning - 3h));
    ASSERT_EQ(w.prefs().getString("LastClaimTime"), "23.12.2026 07:00:00");
    w.prefs().setInt("CurrentDay", 3);
    Device::instance().setCulture(Culture::invariant());
    build();
    w.frame();
    EXPECT_EQ(daily->currentDay, 3);
    EXPECT_EQ(timer->text, "Next reward in: 21:00:00");
    EXPECT_EQ(interactable(), "0000000");
    // The claim was at 07:00, so 21 hours after 10:00 is exactly 24 hours after it. Day 3 is due
    // and pays 400.
    at(kMorning + 21h);
    daily->ClaimSelectedReward();
    EXPECT_EQ(w.prefs().getInt("TotalCash", 0), 400);
    // The next claim stores the device's current form.
    EXPECT_EQ(w.prefs().getString("LastClaimTime"), "12/24/2026 07:00:00");
}

// The first save after the claim must already hold the money, the new day and the claim time
// together. If they were spread over several saves, a stop in between could keep the coins and
// leave the same day open to be claimed again.
TEST_F(DailyRewardTest, ClaimCommitsEveryKeyInItsFirstSave) {
    RecordingStore store;
    store.setInt("TotalCash", 5);
    // Swapped in before build(), so the menu and the script both work on the recording store from
    // their first frame.
    PrefsStore::setInstance(&store);
    build();
    w.frame();
    const std::size_t before = store.committed.size();  // the menu's own start flush
    daily->ClaimSelectedReward();
    ASSERT_GT(store.committed.size(), before);
    const auto& first = store.committed[before];
    // A missing key comes back as the text "absent", which equals none of the expected values, so
    // the check fails and shows which key was left out.
    auto value = [&](const std::string& key) -> PrefsEntry::ValueType {
        for (const auto& e : first)
            if (e.key == key) return e.value;
        return std::string("absent");
    };
    EXPECT_EQ(value("TotalCash"), PrefsEntry::ValueType(std::int32_t{105}));
    EXPECT_EQ(value("Sco"), PrefsEntry::ValueType(std::int32_t{100}));
    EXPECT_EQ(value("CurrentDay"), PrefsEntry::ValueType(std::int32_t{1}));
    EXPECT_EQ(value("LastClaimTime"), PrefsEntry::ValueType(std::string("12/23/2026 10:00:00")));
    // The store is a local object and ends with this test, so the shared pointer must be back on
    // the fixture's store before then.
    PrefsStore::setInstance(&w.prefs());
}

// Adding 100 would pass the top of int in both sums, by 90 and by 50. Signed overflow is undefined
// in C++, so each sum has to stop at INT_MAX.
TEST_F(DailyRewardTest, SumsStopAtTheTopOfTheirRange) {
    w.prefs().setInt("TotalCash", INT_MAX - 10);
    w.prefs().setInt("Sco", INT_MAX - 50);
    build();
    w.frame();
    daily->ClaimSelectedReward();
    EXPECT_EQ(w.prefs().getInt("TotalCash", 0), INT_MAX);
    EXPECT_EQ(w.prefs().getInt("Sco", 0), INT_MAX);
    EXPECT_EQ(totalScore->text, std::to_string(INT_MAX) + "$");
}

// Days 5 and 6 lie past the three rewards. Both claims still go through and move the day on, from
// 5 to 6 and then round to 0, but they add nothing.
TEST_F(DailyRewardTest, ShortRewardListPaysNothingPastItsEndAndSaysSoOnce) {
    w.prefs().setInt("CurrentDay", 5);
    w.prefs().setString("LastClaimTime", stamp(kMorning - 30h));
    build({100, 200, 300});
    // Shortened before the first frame, so the script meets the short list when it starts.
    daily->lockImages.resize(4);
    w.frame();
    daily->ClaimSelectedReward();
    at(kMorning + 24h);
    daily->ClaimSelectedReward();
    // The default is -1, so 0 shows that the key was written with an empty sum and not left out.
    EXPECT_EQ(w.prefs().getInt("TotalCash", -1), 0);
    EXPECT_EQ(w.prefs().getInt("CurrentDay", -1), 0);
    EXPECT_EQ(w.log().matching("DailyRewardScript: coinRewards has 3 entries for 7 days; the days past its end go without")
                  .size(),
              1u);
    EXPECT_EQ(w.log().containing("DailyRewardScript: lockImages has 4 entries").size(), 1u);
}

}  // namespace
}  // namespace vanride::test
