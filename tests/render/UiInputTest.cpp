#include <gtest/gtest.h>

#include "platform/Button.h"
#include "platform/InputField.h"
#include "platform/Slider.h"
#include "platform/UiRect.h"
#include "render/UiInput.h"
#include "support/TestWorld.h"

namespace vanride {
namespace {

struct Screen {
    test::TestWorld world;
    UiInput ui;
    SceneObject& place(const char* name, float x, float y) {
        auto& o = world.object(name);
        auto& r = o.add<UiRect>();
        r.anchor = {0, 0, 0};
        r.pivot = {0, 0, 0};
        r.offset = {x, y, 0};
        r.size = {100, 50, 0};
        return o;
    }
    void refresh() { ui.setWidgets(layoutWidgets(world.scene().roots(), Canvas{})); }
};

TEST(UiInputTest, AClickIsAPressAndAReleaseOnTheSameButton) {
    Screen s;
    int clicks = 0;
    auto& a = s.place("A", 0, 0).add<Button>();
    a.addClickHandler([&] { ++clicks; });
    s.place("B", 200, 0).add<Button>();
    s.refresh();

    s.ui.pointerMoved(50, 25);
    EXPECT_EQ(s.ui.hovered(), &a.object());
    EXPECT_TRUE(s.ui.pointerDown(50, 25));
    EXPECT_EQ(s.ui.pressed(), &a.object());
    EXPECT_EQ(clicks, 0);  // not on the press
    s.ui.pointerUp(60, 30);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(s.ui.pressed(), nullptr);

    // Pressed on A, let go over B: nothing.
    s.ui.pointerDown(50, 25);
    s.ui.pointerUp(250, 25);
    EXPECT_EQ(clicks, 1);
    // A press on empty screen is not the widgets'.
    EXPECT_FALSE(s.ui.pointerDown(600, 600));
}

TEST(UiInputTest, AButtonThatIsNotInteractableTakesNoPressAndNoFocus) {
    Screen s;
    int clicks = 0;
    auto& a = s.place("A", 0, 0).add<Button>();
    a.addClickHandler([&] { ++clicks; });
    a.interactable = false;
    auto& b = s.place("B", 200, 0).add<Button>();
    s.refresh();
    s.ui.pointerDown(50, 25);
    s.ui.pointerUp(50, 25);
    EXPECT_EQ(clicks, 0);
    s.ui.tab(false);
    EXPECT_EQ(s.ui.focused(), &b.object());
}

TEST(UiInputTest, TabMovesBetweenButtonsInScreenOrderAndEnterPressesTheFocusedOne) {
    Screen s;
    std::vector<std::string> pressed;
    for (const char* name : {"One", "Two", "Three"}) {
        auto& b = s.place(name, 0, 0).add<Button>();
        std::string n = name;
        b.addClickHandler([&pressed, n] { pressed.push_back(n); });
    }
    s.refresh();
    s.ui.tab(false);
    s.ui.enter();
    s.ui.tab(false);
    s.ui.tab(false);
    s.ui.enter();
    s.ui.tab(false);  // wraps round to the first
    s.ui.enter();
    s.ui.tab(true);  // and back to the last
    s.ui.enter();
    EXPECT_EQ(pressed, (std::vector<std::string>{"One", "Three", "One", "Three"}));
}

TEST(UiInputTest, ASliderFollowsThePointerWhileHeld) {
    Screen s;
    auto& slider = s.place("Volume", 100, 0).add<Slider>();
    std::vector<float> heard;
    slider.addValueChangedHandler([&](float v) { heard.push_back(v); });
    s.refresh();
    s.ui.pointerDown(125, 25);
    EXPECT_FLOAT_EQ(slider.value(), 0.25f);
    s.ui.pointerMoved(175, 40);
    EXPECT_FLOAT_EQ(slider.value(), 0.75f);
    s.ui.pointerMoved(400, 40);  // past the end: clamped
    EXPECT_FLOAT_EQ(slider.value(), 1.0f);
    s.ui.pointerUp(400, 40);
    s.ui.pointerMoved(100, 40);  // let go: no longer follows
    EXPECT_FLOAT_EQ(slider.value(), 1.0f);
    EXPECT_EQ(heard, (std::vector<float>{0.25f, 0.75f, 1.0f}));
}

TEST(UiInputTest, TypingFillsTheFocusedFieldUpToItsLimitAndEnterSubmits) {
    Screen s;
    auto& field = s.place("Name", 0, 0).add<InputField>();
    field.characterLimit = 5;
    std::vector<std::string> submitted;
    field.addEndEditHandler([&](const std::string& t) { submitted.push_back(t); });
    s.refresh();
    EXPECT_FALSE(s.ui.typed(U'x'));  // nothing is being edited
    s.ui.pointerDown(10, 10);
    s.ui.pointerUp(10, 10);
    ASSERT_TRUE(s.ui.editing());
    for (char32_t c : std::u32string(U"Zoë Q!")) s.ui.typed(c);
    EXPECT_EQ(s.ui.editText(), "Zoë Q");  // five characters, the ë is one
    s.ui.backspace();
    s.ui.backspace();
    EXPECT_EQ(s.ui.editText(), "Zoë");
    EXPECT_TRUE(submitted.empty());
    s.ui.enter();
    EXPECT_FALSE(s.ui.editing());
    EXPECT_EQ(submitted, (std::vector<std::string>{"Zoë"}));
    EXPECT_EQ(field.text, "Zoë");

    // Esc leaves the field without submitting.
    s.ui.pointerDown(10, 10);
    s.ui.typed(U'!');
    EXPECT_TRUE(s.ui.escape());
    EXPECT_EQ(field.text, "Zoë");
    EXPECT_EQ(submitted.size(), 1u);
}

TEST(UiInputTest, AWidgetThatGoesAwayLosesPressAndFocus) {
    Screen s;
    int clicks = 0;
    auto& o = s.place("A", 0, 0);
    o.add<Button>().addClickHandler([&] { ++clicks; });
    s.refresh();
    s.ui.pointerDown(10, 10);
    s.ui.tab(false);
    o.setActive(false);
    s.refresh();
    EXPECT_EQ(s.ui.pressed(), nullptr);
    EXPECT_EQ(s.ui.focused(), nullptr);
    s.ui.pointerUp(10, 10);
    s.ui.enter();
    EXPECT_EQ(clicks, 0);
}

// The field knows when it has the keyboard, so the window can show its
// caret: clicked or tabbed into, it has it; clicked away from, left with
// Esc or hidden with its panel, it has not.
TEST(UiInputTest, AnInputFieldKnowsWhileItHasTheKeyboard) {
    Screen s;
    auto& field = s.place("Name", 0, 0).add<InputField>();
    auto& other = s.place("Other", 300, 0);
    other.add<Button>();
    s.refresh();
    EXPECT_FALSE(field.focused);
    s.ui.pointerDown(10, 10);
    s.ui.pointerUp(10, 10);
    EXPECT_TRUE(field.focused);
    s.refresh();  // the next frame keeps it
    EXPECT_TRUE(field.focused);
    s.ui.pointerDown(310, 10);  // elsewhere
    EXPECT_FALSE(field.focused);
    s.ui.pointerUp(310, 10);
    s.ui.tab(true);  // back from the button to the field
    EXPECT_TRUE(field.focused);
    s.ui.tab(false);
    EXPECT_FALSE(field.focused);
    s.ui.pointerDown(10, 10);
    EXPECT_TRUE(s.ui.escape());
    EXPECT_TRUE(field.focused);  // still focused, no longer typing
    field.object().setActive(false);
    s.refresh();
    EXPECT_FALSE(field.focused);
}

}  // namespace
}  // namespace vanride
