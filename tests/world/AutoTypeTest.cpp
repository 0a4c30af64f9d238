#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/TextLabel.h"
#include "support/TestWorld.h"
#include "world/autoType.h"

namespace vanride {
namespace {

using test::TestWorld;

constexpr double kStep = 0.02;  // a little over one 1/60 s frame

class AutoTypeTest : public ::testing::Test {
protected:
    TestWorld w;
    SceneObject* holder = nullptr;
    TextLabel* label = nullptr;
    autoType* typer = nullptr;
    double t0 = 0;  // when the typing began

    // A text widget with `text` and an autoType on it, shown at the current time.
    void show(const std::string& text, bool withTarget = true) {
        w.frame();
        holder = &w.object("Tip", nullptr, false);
        label = &holder->add<TextLabel>();
        label->text = text;
        typer = &holder->add<autoType>();
        if (withTarget) typer->targetTextComponent = label;
        t0 = w.time();
        holder->setActive(true);
    }
    void at(double seconds) { w.runUntil(t0 + seconds); }
};

TEST_F(AutoTypeTest, ThreeLettersOverFiveSeconds) {
    show("abc");
    EXPECT_EQ(typer->word, "abc");
    EXPECT_EQ(label->text, "a");  // the first at once
    at(5.0 / 3 - kStep);
    EXPECT_EQ(label->text, "a");
    at(5.0 / 3 + kStep);
    EXPECT_EQ(label->text, "ab");
    at(10.0 / 3 - kStep);
    EXPECT_EQ(label->text, "ab");
    at(10.0 / 3 + kStep);
    EXPECT_EQ(label->text, "abc");
    at(5 - kStep);
    EXPECT_EQ(typer->runningSequenceCount(), 1u);  // waiting after the last letter
    at(5 + kStep);
    EXPECT_EQ(typer->runningSequenceCount(), 0u);
    EXPECT_EQ(label->text, "abc");
}

TEST_F(AutoTypeTest, SlowFramesGiveOneLetterAFrameThenTheRestAtOnce) {
    show("abcdefghij");  // half a second a letter
    EXPECT_EQ(label->text, "a");
    const std::vector<std::string> afterFrame{"ab", "abc", "abcd", "abcde", "abcdefghij"};
    for (const auto& expected : afterFrame) {
        w.engine().frame(1.2, 1.2);  // every frame slower than the wait
        EXPECT_EQ(label->text, expected) << "at " << w.time() - t0 << " s";
    }
    EXPECT_EQ(typer->runningSequenceCount(), 0u);
}

TEST_F(AutoTypeTest, HidingHalfwayShowsTheWholeText) {
    show("abcdef");
    at(2.6);
    ASSERT_EQ(label->text, "abcd");
    holder->setActive(false);
    EXPECT_EQ(label->text, "abcdef");
    at(8);
    EXPECT_EQ(label->text, "abcdef");
}

TEST_F(AutoTypeTest, DisablingTheBehaviourHalfwayShowsTheWholeTextOnce) {
    show("abcdef");
    at(2.6);
    ASSERT_EQ(label->text, "abcd");
    typer->setEnabled(false);
    EXPECT_EQ(label->text, "abcdef");
    at(8);  // no typing on behind the whole text
    EXPECT_EQ(label->text, "abcdef");
    EXPECT_EQ(typer->runningSequenceCount(), 0u);
}

TEST_F(AutoTypeTest, ShowingAgainTypesAnew) {
    show("abc");
    at(1);
    holder->setActive(false);
    w.frame();
    const double again = w.time();
    holder->setActive(true);
    EXPECT_EQ(label->text, "a");
    w.runUntil(again + 5.0 / 3 + kStep);
    EXPECT_EQ(label->text, "ab");
}

TEST_F(AutoTypeTest, StepsOverWholeLettersAndTimesByLetters) {
    // Three letters in five bytes: an accented letter is never shown half-written,
    // and the second letter comes after a third of the time, not a fifth.
    show("\xC3\x9Cn\xC3\xAB");  // "Ünë"
    EXPECT_EQ(label->text, "\xC3\x9C");
    at(1.2);
    EXPECT_EQ(label->text, "\xC3\x9C");
    at(5.0 / 3 + kStep);
    EXPECT_EQ(label->text, "\xC3\x9Cn");
    at(10.0 / 3 + kStep);
    EXPECT_EQ(label->text, "\xC3\x9Cn\xC3\xAB");
}

TEST(AutoTypeLetters, CountsCodePointsAndStrayBytes) {
    struct Case {
        std::string text;
        std::size_t letters;
    };
    const std::vector<Case> cases{
        {"", 0},
        {"abc", 3},
        {"\xE2\x82\xAC\xF0\x9F\x98\x80" "a", 3},  // euro sign, a four-byte emoji, a
        {"a\xFF" "b", 3},                           // a stray byte is a letter of its own
        {"x\xE2\x82", 3},                           // a cut-off letter: its bytes one by one
        {"\xC3" "A", 2},                            // a lead byte without its continuation
    };
    for (const auto& c : cases) EXPECT_EQ(autoType::letterCount(c.text), c.letters) << c.text;
}

TEST_F(AutoTypeTest, WithoutTargetLogsTheErrorAndDisablingDoesNothing) {
    show("abc", false);
    EXPECT_TRUE(w.log().contains("Target Text component is not assigned!"));
    EXPECT_EQ(label->text, "abc");
    EXPECT_EQ(typer->runningSequenceCount(), 0u);
    holder->setActive(false);
    EXPECT_EQ(label->text, "abc");
}

TEST_F(AutoTypeTest, EmptyTextLogsTheErrorAndStaysEmpty) {
    show("");
    EXPECT_TRUE(w.log().contains("Target text is empty!"));
    at(6);
    EXPECT_EQ(label->text, "");
    holder->setActive(false);
    EXPECT_EQ(label->text, "");
}

}  // namespace
}  // namespace vanride
