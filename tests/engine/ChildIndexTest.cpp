#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "engine/scene/ChildIndex.h"

namespace vanride {
namespace {

// Stand-ins for objects: the index only compares and hashes their addresses.
SceneObject* fake(std::size_t i) { return reinterpret_cast<SceneObject*>(0x1000 + 64 * i); }

TEST(ChildIndex, AddCountsAndKeepsTheFirst) {
    ChildIndex index;
    const std::string wheel = "Wheel", door = "Door";
    EXPECT_EQ(index.find(nullptr, wheel).count, 0u);
    EXPECT_EQ(index.find(nullptr, wheel).first, nullptr);
    index.add(fake(0), wheel, fake(1));
    index.add(fake(0), wheel, fake(2));
    index.add(fake(9), wheel, fake(3));  // another parent's Wheel
    index.add(fake(0), door, fake(4));
    EXPECT_EQ(index.size(), 3u);
    EXPECT_EQ(index.find(fake(0), wheel).first, fake(1));
    EXPECT_EQ(index.find(fake(0), wheel).count, 2u);
    EXPECT_EQ(index.find(fake(9), wheel).first, fake(3));
    EXPECT_EQ(index.find(fake(0), door).count, 1u);
    EXPECT_EQ(index.find(fake(0), "Doo").count, 0u);
    index.erase(fake(0), wheel);
    EXPECT_EQ(index.find(fake(0), wheel).count, 0u);
    EXPECT_EQ(index.find(fake(9), wheel).first, fake(3));
    EXPECT_EQ(index.size(), 2u);
    index.erase(fake(0), wheel);  // not there: nothing changes
    EXPECT_EQ(index.size(), 2u);
}

// Many keys added and erased in a random mix (the table grows several times
// and erasing shifts probe runs back) read the same as a plain map.
TEST(ChildIndex, AgreesWithAMapThroughGrowthAndErasure) {
    std::vector<std::string> names;
    for (int i = 0; i < 3000; ++i) names.push_back("o" + std::to_string(i % 1500) + (i < 1500 ? "" : "/long name past eight bytes"));
    ChildIndex index;
    std::map<std::pair<SceneObject*, std::string>, std::pair<SceneObject*, std::size_t>> model;
    std::mt19937 random(27);
    for (int step = 0; step < 60000; ++step) {
        SceneObject* parent = random() % 4 == 0 ? nullptr : fake(random() % 7);
        const std::string& name = names[random() % names.size()];
        const auto key = std::make_pair(parent, name);
        if (random() % 3 != 0) {
            SceneObject* child = fake(100 + static_cast<std::size_t>(step));
            index.add(parent, name, child);
            auto& m = model[key];
            if (m.second++ == 0) m.first = child;
        } else if (auto it = model.find(key); it != model.end()) {
            if (ChildIndex::Named* e = index.entry(parent, name); e && e->count > 1) {
                --e->count;
                --it->second.second;
            } else {
                index.erase(parent, name);
                model.erase(it);
            }
        } else {
            EXPECT_EQ(index.entry(parent, name), nullptr);
        }
        if (step % 5000 == 0 || step == 59999) {
            ASSERT_EQ(index.size(), model.size()) << "at step " << step;
            for (const auto& [k, v] : model) {
                const auto found = index.find(k.first, k.second);
                ASSERT_EQ(found.first, v.first) << k.second;
                ASSERT_EQ(found.count, v.second) << k.second;
            }
        }
    }
    // Every key gone leaves an empty index that still finds nothing.
    for (const auto& [k, v] : model) index.erase(k.first, k.second);
    EXPECT_EQ(index.size(), 0u);
    for (const auto& name : names) EXPECT_EQ(index.find(nullptr, name).count, 0u);
}

// Long runs of adds between reads, as a scene's load makes them (put in the
// table together and in the order of their slots): the first child of each
// name is still the first added, counts add up, through tables of every
// size, and erasing between the runs keeps them right.
TEST(ChildIndex, RunsOfAddsReadAsTheyWereMade) {
    ChildIndex index;
    std::map<std::pair<SceneObject*, std::string>, std::pair<SceneObject*, std::size_t>> model;
    std::mt19937 random(99);
    std::deque<std::string> names;  // the index keeps views of them, as of objects' names
    std::size_t made = 0;
    for (std::size_t run : {700u, 3000u, 600u, 40000u, 513u, 9000u}) {
        for (std::size_t i = 0; i < run; ++i) {
            // A few names many times over, and many names once.
            SceneObject* parent = random() % 3 == 0 ? nullptr : fake(random() % 5);
            const std::string& name = names.emplace_back(random() % 4 == 0 ? "Wheel" + std::to_string(random() % 9)
                                                       : "o" + std::to_string(made) + (made % 2 ? "" : " of a long name"));
            SceneObject* child = fake(1000 + made++);
            index.add(parent, name, child);
            auto& m = model[{parent, name}];
            if (m.second++ == 0) m.first = child;
        }
        ASSERT_EQ(index.size(), model.size()) << "after a run of " << run;
        for (const auto& [k, v] : model) {
            const auto found = index.find(k.first, k.second);
            ASSERT_EQ(found.first, v.first) << k.second;
            ASSERT_EQ(found.count, v.second) << k.second;
        }
        // Some keys go before the next run.
        for (auto it = model.begin(); it != model.end();)
            if (random() % 5 == 0) {
                index.erase(it->first.first, it->first.second);
                it = model.erase(it);
            } else {
                ++it;
            }
    }
    EXPECT_EQ(index.find(fake(9), "Wheel1").count, 0u);
}

}  // namespace
}  // namespace vanride
