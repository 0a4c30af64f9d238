// What the game ships stays small enough for a phone: every file of the
// content folder together, and each kind of asset the generators make.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>

namespace vanride {
namespace {

namespace fs = std::filesystem;

constexpr std::uintmax_t kMiB = 1024 * 1024;
constexpr std::uintmax_t kContentBudget = 60 * kMiB;

struct Sizes {
    std::uintmax_t total = 0;
    std::map<std::string, std::uintmax_t> byKind;  // by file name extension
    int files = 0;
};

Sizes sizesOf(const fs::path& dir) {
    Sizes s;
    for (const auto& entry : fs::recursive_directory_iterator(dir)) {
        if (!entry.is_regular_file()) continue;
        const std::uintmax_t n = entry.file_size();
        s.total += n;
        s.byKind[entry.path().extension().string()] += n;
        ++s.files;
    }
    return s;
}

TEST(ContentBudget, TheShippedContentFitsItsBudget) {
    const Sizes s = sizesOf(VANRIDE_CONTENT_DIR);
    // The walk found the game: scenes, textures, meshes and sounds.
    ASSERT_GT(s.files, 50);
    for (const char* kind : {".json", ".png", ".obj", ".ogg"}) EXPECT_GT(s.byKind.count(kind), 0u) << kind;
    EXPECT_LE(s.total, kContentBudget) << "content is " << s.total / kMiB << " MiB";
    std::printf("content: %d files, %.1f MiB", s.files, static_cast<double>(s.total) / static_cast<double>(kMiB));
    for (const auto& [kind, n] : s.byKind) std::printf(", %s %.1f", kind.c_str(), static_cast<double>(n) / static_cast<double>(kMiB));
    std::printf("\n");
}

// The walk itself: it counts what lies in folders below folders, and
// nothing twice.
TEST(ContentBudget, TheSizeWalkCountsEveryFileOnce) {
    const fs::path dir = fs::temp_directory_path() / ("vanride-budget-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
    fs::remove_all(dir);
    fs::create_directories(dir / "a" / "b");
    auto write = [](const fs::path& p, std::size_t n) {
        FILE* f = std::fopen(p.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        const std::string bytes(n, 'x');
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    };
    write(dir / "one.png", 1000);
    write(dir / "a" / "two.json", 250);
    write(dir / "a" / "b" / "three.png", 24);
    const Sizes s = sizesOf(dir);
    EXPECT_EQ(s.files, 3);
    EXPECT_EQ(s.total, 1274u);
    EXPECT_EQ(s.byKind.at(".png"), 1024u);
    EXPECT_EQ(s.byKind.at(".json"), 250u);
    fs::remove_all(dir);
}

}  // namespace
}  // namespace vanride
