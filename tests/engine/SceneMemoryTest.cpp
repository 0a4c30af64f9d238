#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include "engine/scene/AddressIndex.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneMemory.h"
#include "platform/Behaviour.h"

namespace vanride {
namespace {

bool aligned(const void* p, std::size_t align) { return reinterpret_cast<std::uintptr_t>(p) % align == 0; }

// Sizes and alignments of every kind, small and larger than a block: each
// piece is aligned as asked, none overlaps another, and all stay writable
// until the memory goes.
TEST(BlockMemory, HandsOutAlignedPiecesThatNeverOverlap) {
    BlockMemory memory;
    struct Piece {
        unsigned char* at;
        std::size_t size;
    };
    std::vector<Piece> pieces;
    const std::pair<std::size_t, std::size_t> asks[] = {{1, 1},  {0, 1},   {24, 8},     {56, 8},   {100, 16},
                                                        {7, 2},  {64, 64}, {3000, 8},   {5, 128},  {200000, 16},
                                                        {16, 4}, {1, 256}, {70000, 64}, {40, 8}};
    for (int round = 0; round < 40; ++round)
        for (auto [size, align] : asks) {
            auto* p = static_cast<unsigned char*>(memory.take(size, align));
            ASSERT_NE(p, nullptr);
            EXPECT_TRUE(aligned(p, align)) << size << " at " << align;
            for (std::size_t i = 0; i < size; ++i) p[i] = static_cast<unsigned char>(pieces.size());
            pieces.push_back({p, size});
        }
    std::vector<Piece> sorted = pieces;
    std::sort(sorted.begin(), sorted.end(), [](const Piece& a, const Piece& b) { return a.at < b.at; });
    for (std::size_t i = 1; i < sorted.size(); ++i)
        EXPECT_LE(sorted[i - 1].at + sorted[i - 1].size, sorted[i].at) << "pieces " << i - 1 << " and " << i;
    for (std::size_t k = 0; k < pieces.size(); ++k)
        for (std::size_t i = 0; i < pieces[k].size; ++i)
            ASSERT_EQ(pieces[k].at[i], static_cast<unsigned char>(k)) << "piece " << k << " was overwritten";
    // Small pieces come from few blocks, not one allocation each.
    EXPECT_LT(memory.blockCount(), pieces.size() / 4);
}

std::vector<int> ended;
class Counted : public Behaviour {
public:
    explicit Counted(int id) : id(id) {}
    ~Counted() override { ended.push_back(id); }
    int id;
};
struct alignas(64) Wide : Component {
    float lanes[16] = {};
};

// The components of a scene sit one after another in its memory, each
// ends once when the scene goes (in the order the objects were made), and
// an over-aligned one is aligned.
TEST(BlockMemory, ASceneKeepsItsComponentsTogetherAndEndsEachOnce) {
    ended.clear();
    std::vector<const void*> at;
    {
        Scene scene("Memory", 0);
        for (int i = 0; i < 300; ++i) {
            SceneObject& o = scene.create("o");
            at.push_back(&o.add<Counted>(i));
            if (i % 7 == 0) {
                EXPECT_TRUE(aligned(&o.add<Wide>(), 64));
            }
        }
        // Where no wide one came between, the next sits right after the
        // last, but where a new block began (a few times in 300).
        const auto step = static_cast<std::ptrdiff_t>((sizeof(Counted) + alignof(Counted) - 1) / alignof(Counted) *
                                                      alignof(Counted));
        std::size_t pairs = 0, apart = 0;
        for (std::size_t i = 1; i < at.size(); ++i) {
            if ((i - 1) % 7 == 0) continue;
            ++pairs;
            if (static_cast<const char*>(at[i]) - static_cast<const char*>(at[i - 1]) != step) ++apart;
        }
        EXPECT_GT(pairs, 200u);
        EXPECT_LE(apart, 8u) << "of " << pairs << " successive components, " << apart << " are not side by side";
        EXPECT_TRUE(ended.empty());
    }
    std::vector<int> order(300);
    for (int i = 0; i < 300; ++i) order[static_cast<std::size_t>(i)] = i;
    EXPECT_EQ(ended, order);
}

}  // namespace
}  // namespace vanride

namespace vanride {
namespace {

// Addresses added in a random mix with repeats (the table grows many
// times): each keeps the number it was first given, an address never added
// is not found, and null is never listed.
TEST(AddressIndex, KeepsTheFirstNumberOfEachAddressAsItGrows) {
    AddressIndex index;
    std::map<const void*, std::uint32_t> expected;
    std::mt19937 random(27);
    std::vector<int> storage(50000);
    for (std::uint32_t i = 0; i < 60000; ++i) {
        const void* key = &storage[random() % storage.size()];
        index.add(key, i);
        expected.emplace(key, i);
        ASSERT_EQ(index.size(), expected.size());
    }
    for (const auto& [key, value] : expected) ASSERT_EQ(index.find(key), value);
    std::size_t absent = 0;
    for (const int& slot : storage)
        if (!expected.contains(&slot)) {
            ++absent;
            EXPECT_FALSE(index.contains(&slot));
        }
    EXPECT_GT(absent, 0u);
    index.add(nullptr, 5);
    EXPECT_EQ(index.find(nullptr), AddressIndex::kNone);
    EXPECT_EQ(index.size(), expected.size());
    EXPECT_EQ(AddressIndex{}.find(&storage[0]), AddressIndex::kNone);
}

}  // namespace
}  // namespace vanride
