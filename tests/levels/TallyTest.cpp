// The completion panel's sums count up on the game's clock to what the
// store holds.
#include <gtest/gtest.h>

#include "core/PrefsKeys.h"
#include "levels/LevelAward.h"
#include "levels/LevelTally.h"
#include "platform/TextLabel.h"
#include "support/TestWorld.h"

namespace vanride {
namespace {

// Checks the counting curve by itself and then the completion panel around it. payLevelAward
// writes the new sums to the store at once; a LevelTally on the label's panel then moves the shown
// pay up from 0 and the balance from its old value, and without one the label gets the pay
// directly.
TEST(LevelTally, CountsInWholeStepsAndEndsOnTheSum) {
    struct Case {
        int from, to;
        double elapsed;
        int shown;
    };
    // Three quarters of 500 is 375, so 1200 shows 1575 going up and 1700 shows 1325 going down. At
    // 1.4999 s the value is a hair short and shows 499, so the sum appears only when the time is
    // up. Times before the start or past the end hold at either sum.
    const Case cases[] = {
        {0, 500, 0, 0},        {0, 500, 0.75, 375},    // eased: three quarters at half time
        {0, 500, 1.4999, 499}, {0, 500, 1.5, 500},     {0, 500, 9, 500},
        {1200, 1700, 0.75, 1575}, {1700, 1200, 0.75, 1325},  // down as well as up
        {0, 500, -1, 0},       {3, 3, 0.2, 3},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LevelTally::countedValue(c.from, c.to, c.elapsed, 1.5), c.shown)
            << c.from << " to " << c.to << " at " << c.elapsed;
    EXPECT_EQ(LevelTally::countedValue(0, 500, 0, 0), 500);  // no time: the sum at once
}

class Tally : public ::testing::Test {
protected:
    Tally() {
        panel = &w.object("CompletePanel");
        // payLevelAward receives only this label, so the label has to sit below the panel that
        // carries the tally.
        paid = &w.object("MissionScore", panel).add<TextLabel>();
        balance = &w.object("Balance", panel).add<TextLabel>();
        tally = &panel->add<LevelTally>();
        tally->paid = paid;
        tally->balance = balance;
        tally->seconds = 1.5f;
    }
    test::TestWorld w;
    SceneObject* panel;
    TextLabel* paid;
    TextLabel* balance;
    LevelTally* tally;
};

TEST_F(Tally, ThePayAndTheNewBalanceCountUpFromTheOldOneToTheStore) {
    w.prefs().setInt(keys::TotalCash, 1200);
    // Time passes before the payment to show that the count starts from the payment and not from
    // the start of the scene.
    w.runFor(0.5);
    const double paidAt = w.time();
    payLevelAward(paid);
    EXPECT_EQ(paid->text, "0");
    EXPECT_EQ(balance->text, "Your balance: 1200");
    // The store has the sums at once; the panel catches up.
    EXPECT_EQ(w.prefs().getInt(keys::TotalCash, 0), 1700);
    EXPECT_EQ(w.prefs().getInt(keys::LevelCash, 0), kLevelAward);

    w.runUntil(paidAt + 0.75);
    // Uses the clock's actual time, since runUntil may stop slightly past the requested moment.
    EXPECT_EQ(paid->text, LevelTally::paidText(LevelTally::countedValue(0, 500, w.time() - paidAt, 1.5)));
    const int midway = std::stoi(balance->text.substr(balance->text.rfind(' ') + 1));
    EXPECT_GT(midway, 1200);
    EXPECT_LT(midway, 1700);
    w.runUntil(paidAt + 1.2);  // settling, not there yet
    EXPECT_NE(balance->text, "Your balance: 1700");
    w.runUntil(paidAt + 1.52);
    EXPECT_EQ(paid->text, std::to_string(w.prefs().getInt(keys::LevelCash, 0)));
    EXPECT_EQ(balance->text, "Your balance: " + std::to_string(w.prefs().getInt(keys::TotalCash, 0)));
    w.runFor(2);
    EXPECT_EQ(balance->text, "Your balance: 1700");  // and stays
}

// Only 47 are left below the largest 32-bit int, so a pay of 500 has to stop at 2147483647 instead
// of wrapping to a negative balance.
TEST_F(Tally, ABalanceAtTheTopOfTheCountStaysThere) {
    w.prefs().setInt(keys::TotalCash, 2147483600);
    payLevelAward(paid);
    w.runFor(2);
    EXPECT_EQ(balance->text, "Your balance: " + std::to_string(w.prefs().getInt(keys::TotalCash, 0)));
    EXPECT_EQ(w.prefs().getInt(keys::TotalCash, 0), 2147483647);
}

TEST_F(Tally, WithoutATallyOnItsPanelTheScoreShowsThePay) {
    SceneObject& bare = w.object("Score");
    auto& score = bare.add<TextLabel>();
    payLevelAward(&score);
    EXPECT_EQ(score.text, "500");
}

}  // namespace
}  // namespace vanride
