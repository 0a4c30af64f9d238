/*
 * Checks that a warning is logged once per key and per Warnings object, and that looking up a
 * published instance returns it, or null with one warning when it is missing. Each test reads the
 * result back from its own world's log.
 */
#include <gtest/gtest.h>

#include "core/Warnings.h"
#include "support/TestWorld.h"

namespace vanride {
namespace {

using test::TestWorld;

// Stands in for a class that publishes itself through a static pointer.
struct Published {
    static Published* instance;
};
Published* Published::instance = nullptr;

TEST(Warnings, AMissingInstanceIsSaidOnceAndTheCallerGetsNull) {
    TestWorld w;
    Warnings warnings;
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(warnings.published(Published::instance, "Relay", "Published.instance", "the panel is left alone."),
                  nullptr);
    const auto lines = w.log().matching("Relay: Published.instance is missing; the panel is left alone.");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].level, LogLevel::Warning);
}

TEST(Warnings, APresentInstanceIsReturnedWithoutAWord) {
    TestWorld w;
    Published present;
    Published::instance = &present;
    Warnings warnings;
    EXPECT_EQ(warnings.published(Published::instance, "Relay", "Published.instance", "skipped"), &present);
    // Cleared because the pointer is static and the object it points to is local to this test.
    Published::instance = nullptr;
    EXPECT_TRUE(w.log().containing("is missing").empty());
}

TEST(Warnings, EachKeyIsSaidOnceAndEachOwnerKeepsItsOwn) {
    TestWorld w;
    Warnings a, b;
    a.once("x", "first x");
    a.once("x", "second x");
    a.once("y", "first y");
    b.once("x", "first x");
    // One line comes from each owner; the repeat under a's key adds none.
    EXPECT_EQ(w.log().matching("first x").size(), 2u);
    EXPECT_FALSE(w.log().contains("second x"));
    EXPECT_TRUE(w.log().contains("first y"));
    // first() answers true once for a key, then false.
    EXPECT_TRUE(a.first("z"));
    EXPECT_FALSE(a.first("z"));
}

}  // namespace
}  // namespace vanride
