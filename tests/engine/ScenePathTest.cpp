#include <gtest/gtest.h>

#include "support/TestWorld.h"

namespace vanride {
namespace {

using test::TestWorld;

// Paths resolve to the first object of each name in sibling order, through
// moves and removals, also among roots of the same name.
TEST(ScenePaths, TheFirstOfEachNameInSiblingOrderThroughMovesAndRemovals) {
    TestWorld w;
    SceneObject& ui = w.object("UI");
    SceneObject& panelA = w.object("Panel", &ui);
    SceneObject& panelB = w.object("Panel", &ui);
    SceneObject& button = w.object("Button", &panelB);
    EXPECT_EQ(w.scene().find("UI/Panel"), &panelA);
    EXPECT_EQ(ui.findChild("Panel"), &panelA);
    // The first Panel has no Button: the path goes on only from the first.
    EXPECT_EQ(w.scene().find("UI/Panel/Button"), nullptr);
    EXPECT_EQ(panelB.find("Button"), &button);

    // Moving the first away makes the second the first.
    SceneObject& other = w.object("Other");
    panelA.setParent(&other);
    EXPECT_EQ(w.scene().find("UI/Panel"), &panelB);
    EXPECT_EQ(w.scene().find("UI/Panel/Button"), &button);
    EXPECT_EQ(w.scene().find("Other/Panel"), &panelA);
    // Moving it back puts it last.
    panelA.setParent(&ui);
    EXPECT_EQ(w.scene().find("UI/Panel"), &panelB);
    EXPECT_EQ(w.scene().find("Other/Panel"), nullptr);

    // A removed object is gone from every path.
    panelB.remove();
    w.frame();
    EXPECT_EQ(w.scene().find("UI/Panel"), &panelA);
    EXPECT_EQ(w.scene().find("UI/Panel/Button"), nullptr);
    panelA.remove();
    w.frame();
    EXPECT_EQ(w.scene().find("UI/Panel"), nullptr);
    EXPECT_EQ(ui.findChild("Panel"), nullptr);
}

TEST(ScenePaths, RootsOfTheSameNameAreTriedInOrder) {
    TestWorld w;
    SceneObject& first = w.object("Level");
    SceneObject& second = w.object("Level");
    SceneObject& van = w.object("Van", &second);
    EXPECT_EQ(w.scene().find("Level"), &first);
    EXPECT_EQ(w.scene().find("Level/Van"), &van);
    SceneObject& nearer = w.object("Van", &first);
    EXPECT_EQ(w.scene().find("Level/Van"), &nearer);
    first.setParent(&second);  // no longer a root
    EXPECT_EQ(w.scene().find("Level"), &second);
    EXPECT_EQ(w.scene().find("Level/Level/Van"), &nearer);
    EXPECT_EQ(w.scene().find("Nothing/Van"), nullptr);
}

}  // namespace
}  // namespace vanride
