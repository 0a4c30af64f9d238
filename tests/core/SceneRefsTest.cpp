/*
 * Checks the small helpers through which game code touches references set in a scene: null does
 * nothing, a real object changes state, and a list lookup outside its range yields null. The null
 * cases need no world, because no object is involved.
 */
#include <gtest/gtest.h>

#include <vector>

#include "core/SceneRefs.h"
#include "support/TestWorld.h"

namespace vanride {
namespace {

using test::TestWorld;

// A reference the designer left empty costs the effect, never the game.
TEST(SceneRefs, AnEmptyReferenceIsPassedOver) {
    // The casts choose an overload: a bare nullptr would fit both the SceneObject and the Button
    // version.
    show(static_cast<SceneObject*>(nullptr));
    hide(static_cast<SceneObject*>(nullptr));
    setShown(static_cast<SceneObject*>(nullptr), true);
    setShown(static_cast<Button*>(nullptr), true);
    play(nullptr);
    stop(nullptr);
    setText(nullptr, "x");
    setInteractable(nullptr, false);
    EXPECT_FALSE(shown(nullptr));
}

TEST(SceneRefs, ASetReferenceIsShownHiddenPlayedAndStopped) {
    TestWorld w;
    SceneObject& panel = w.object("Panel", nullptr, false);
    show(&panel);
    EXPECT_TRUE(panel.activeSelf());
    EXPECT_TRUE(shown(&panel));
    hide(&panel);
    EXPECT_FALSE(panel.activeSelf());
    setShown(&panel, true);
    EXPECT_TRUE(panel.activeSelf());

    auto& cue = w.object("Cue").add<AudioSource>();
    play(&cue);
    EXPECT_TRUE(cue.isPlaying());
    EXPECT_EQ(cue.playCount(), 1);
    stop(&cue);
    EXPECT_FALSE(cue.isPlaying());

    auto& button = w.object("Btn").add<Button>();
    // Hiding a button deactivates the object that carries it, while setInteractable changes only
    // the button's own flag.
    setShown(&button, false);
    EXPECT_FALSE(button.object().activeSelf());
    setInteractable(&button, false);
    EXPECT_FALSE(button.interactable);

    auto& label = w.object("Label").add<TextLabel>();
    setText(&label, "500");
    EXPECT_EQ(label.text, "500");
}

// With two entries, 0 and 1 are valid and entry 1 is itself null; 2 is the first index past the
// end, and -1 must not wrap to a huge unsigned one.
TEST(SceneRefs, AnIndexOutsideADesignerListIsNull) {
    TestWorld w;
    std::vector<SceneObject*> items{&w.object("A"), nullptr};
    EXPECT_EQ(at(items, 0), items[0]);
    EXPECT_EQ(at(items, 1), nullptr);
    EXPECT_EQ(at(items, 2), nullptr);
    EXPECT_EQ(at(items, -1), nullptr);
}

}  // namespace
}  // namespace vanride
