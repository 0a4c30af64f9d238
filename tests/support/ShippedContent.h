#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <string>

#include "engine/content/ClassRegistry.h"
#include "engine/scene/Scene.h"
#include "support/TestWorld.h"

namespace vanride::test {

// Puts the menu's choices that outlive every scene (the level to play, the
// driver and the van on show) back where a fresh start of the game has them.
void resetGameGlobals();

// Registers the game's classes and the shipped content's scenes (none is
// loaded); false, with the loader's lines in the log, when they do not load.
bool addShippedContent(ClassRegistry& classes, TestWorld& world);

// A test world with the game's classes and every scene of the shipped
// content registered, and the menu's app-wide choices as a fresh start has
// them before the test and again after it. `Base` is ::testing::Test, or
// ::testing::TestWithParam<T> for a table of cases:
//
//     class LevelTest : public test::ShippedContentFixture<::testing::TestWithParam<Level>> {};
//     TEST_P(LevelTest, X) {
//         MainMenu::levelNo = GetParam().levelNo;
//         ASSERT_TRUE(w.engine().scenes().loadNow(kGameplayIndex));
//     }
template <class Base = ::testing::Test>
class ShippedContentFixture : public Base {
protected:
    // The scenes' build indices in the shipped content.
    static constexpr int kMenuIndex = 1;
    static constexpr int kGameplayIndex = 2;

    ClassRegistry classes;  // declared first: the scenes built from it go before it
    TestWorld w;

    void SetUp() override {
        resetGameGlobals();
        ASSERT_TRUE(addShippedContent(classes, w));
    }
    void TearDown() override { resetGameGlobals(); }

    // The object at `path` of the loaded scene; a failure of the test and
    // null when there is none.
    SceneObject* find(const std::string& path) {
        SceneObject* o = w.scene().find(path);
        EXPECT_NE(o, nullptr) << path;
        return o;
    }
    // Whether it is on screen (active in the scene).
    bool shown(const std::string& path) {
        SceneObject* o = find(path);
        return o && o->activeInHierarchy();
    }
    // Which children of `path` are active, as "0100".
    std::string pattern(const std::string& path) {
        std::string s;
        if (SceneObject* parent = find(path))
            for (std::size_t i = 0; i < parent->childCount(); ++i) s += parent->child(i)->activeSelf() ? '1' : '0';
        return s;
    }
};

using ShippedContentTest = ShippedContentFixture<>;

}  // namespace vanride::test
