/*
 * Runs one set of tests against both the in-memory and the SQLite preferences store, then checks
 * the save counter and the switching of the global store. Each parameterized test gets a fresh
 * store from its StoreMaker, writes through it, and usually reads again through reopened(), which
 * for SQLite means a save, a close and a new open of the same file. That way a value that lives
 * only in memory is told apart from one that reached the disk.
 */
#include "platform/PrefsStore.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>

#include "PrefsTestSupport.h"
#include "engine/store/MemoryPrefsStore.h"
#include "engine/store/SqlitePrefsStore.h"

namespace vanride {
namespace {

using test::PrefsLogLines;
using test::PrefsTempDir;

// Both stores keep the same promises; the file store is checked before and
// after it has been saved and opened again.
struct StoreMaker {
    // Serves as the test name suffix, so it may hold only letters, digits and underscores, and it
    // also decides in reopened() whether the store is closed and opened again.
    std::string name;
    std::function<std::unique_ptr<PrefsStore>(const PrefsTempDir&)> make;
};

class PrefsStoreContract : public ::testing::TestWithParam<StoreMaker> {
protected:
    void SetUp() override { store_ = GetParam().make(dir_); }

    // The file store saved, closed and opened again; the memory store as it is.
    PrefsStore& reopened() {
        // Matches the name given in kSqlite; if the two drift apart, the file round trip is
        // skipped and the tests still pass.
        if (GetParam().name == "Sqlite") {
            EXPECT_TRUE(store_->save());
            // The old store is destroyed before the file is opened again, so two stores never hold
            // it at once. References taken from store_ or from an earlier reopened() dangle after
            // this for SQLite.
            store_.reset();
            store_ = SqlitePrefsStore::open(dir_ / "prefs.sqlite");
        }
        return *store_;
    }

    PrefsLogLines log_;
    PrefsTempDir dir_;
    // Declared last and so destroyed first: the store goes away before the folder helper and the
    // log helper do.
    std::unique_ptr<PrefsStore> store_;
};

// GoogleTest finds this overload by argument lookup and prints the name for a parameter instead of
// its raw bytes.
void PrintTo(const StoreMaker& maker, std::ostream* out) { *out << maker.name; }

const StoreMaker kMemory{"Memory", [](const PrefsTempDir&) { return std::make_unique<MemoryPrefsStore>(); }};
// The file name has to be the one reopened() uses, or the second open would look at a different
// file.
const StoreMaker kSqlite{"Sqlite",
                         [](const PrefsTempDir& dir) { return SqlitePrefsStore::open(dir / "prefs.sqlite"); }};

struct KindCase {
    const char* key;
    PrefsEntry::ValueType value;
};

// Fallbacks that no case writes, so a read that falls back is told apart
// from a read of a stored value.
constexpr std::int32_t kIntFallback = -77;
constexpr float kFloatFallback = 7.25f;
constexpr std::string_view kStringFallback = "fallback";

// Picks the setter from the alternative the variant holds at run time. The last branch takes
// whatever is neither int32 nor float, so a new alternative would end up at setString.
void write(PrefsStore& store, const std::string& key, const PrefsEntry::ValueType& value) {
    std::visit(
        [&](const auto& v) {
            using V = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<V, std::int32_t>) store.setInt(key, v);
            else if constexpr (std::is_same_v<V, float>) store.setFloat(key, v);
            else store.setString(key, v);
        },
        value);
}

const std::vector<KindCase>& kindCases() {
    // Keys must stay distinct, since the number of entries is compared with the number of cases.
    // The explicit length 3 in the last case keeps the NUL and the "b" after it; built from the
    // literal alone, the string would be just "a".
    static const std::vector<KindCase> cases = {
        {"TotalCash", std::int32_t{1500}},
        {"Zero", std::int32_t{0}},
        {"Lowest", std::numeric_limits<std::int32_t>::min()},
        {"Highest", std::numeric_limits<std::int32_t>::max()},
        {"SoundVolume", 0.35f},
        {"NegativeZero", -0.0f},
        {"Tiny", std::numeric_limits<float>::denorm_min()},
        {"Infinite", -std::numeric_limits<float>::infinity()},
        {"PlayerName", std::string("Ann")},
        {"Empty", std::string()},
        {"Unicode", std::string("Zo\xC3\xAB \xE2\x82\xAC 5")},
        {"WithNul", std::string("a\0b", 3)},
    };
    return cases;
}

void expectReadsOnlyAsItsKind(const PrefsStore& store, const KindCase& c) {
    SCOPED_TRACE(c.key);
    // A fatal failure here leaves only this helper, so the caller's loop goes on with the next
    // case.
    ASSERT_TRUE(store.hasKey(c.key));
    if (const auto* i = std::get_if<std::int32_t>(&c.value)) {
        EXPECT_EQ(store.getInt(c.key, kIntFallback), *i);
        EXPECT_EQ(store.getFloat(c.key, kFloatFallback), kFloatFallback);
        EXPECT_EQ(store.getString(c.key, kStringFallback), kStringFallback);
    } else if (const auto* f = std::get_if<float>(&c.value)) {
        EXPECT_EQ(store.getInt(c.key, kIntFallback), kIntFallback);
        float read = store.getFloat(c.key, kFloatFallback);
        // Compared as bits because -0.0f == 0.0f is true: a lost sign would pass a plain
        // comparison, but 0x80000000 and 0x00000000 differ.
        EXPECT_EQ(std::bit_cast<std::uint32_t>(read), std::bit_cast<std::uint32_t>(*f)) << read;
        EXPECT_EQ(store.getString(c.key, kStringFallback), kStringFallback);
    } else {
        EXPECT_EQ(store.getInt(c.key, kIntFallback), kIntFallback);
        EXPECT_EQ(store.getFloat(c.key, kFloatFallback), kFloatFallback);
        EXPECT_EQ(store.getString(c.key, kStringFallback), std::get<std::string>(c.value));
    }
}

TEST_P(PrefsStoreContract, EveryKindReadsBackAndOtherKindsGiveTheFallback) {
    for (const auto& c : kindCases()) write(*store_, c.key, c.value);
    for (const auto& c : kindCases()) expectReadsOnlyAsItsKind(*store_, c);
    PrefsStore& again = reopened();
    for (const auto& c : kindCases()) expectReadsOnlyAsItsKind(again, c);
    EXPECT_EQ(again.entries().size(), kindCases().size());
    EXPECT_TRUE(log_.errors().empty());
}

TEST_P(PrefsStoreContract, NotANumberKeepsItsBits) {
    // A NaN is unequal even to itself, so only its bits can be compared. The low bits 0x123 show
    // whether the payload survives, not merely that some NaN came back. The fallback 1.0f has the
    // bits 0x3F800000 and could not pass by accident.
    const float nan = std::bit_cast<float>(std::uint32_t{0x7FC00123});
    store_->setFloat("Odd", nan);
    PrefsStore& again = reopened();
    EXPECT_EQ(std::bit_cast<std::uint32_t>(again.getFloat("Odd", 1.0f)), 0x7FC00123u);
}

TEST_P(PrefsStoreContract, AbsentKeysGiveTheFallbackOrTheZeroDefault) {
    EXPECT_FALSE(store_->hasKey("Levels0"));
    EXPECT_EQ(store_->getInt("Levels0", kIntFallback), kIntFallback);
    EXPECT_EQ(store_->getInt("Levels0"), 0);
    EXPECT_EQ(store_->getFloat("MusicVolume", kFloatFallback), kFloatFallback);
    EXPECT_EQ(store_->getFloat("MusicVolume"), 0.0f);
    EXPECT_EQ(store_->getString("PlayerGender", "Male"), "Male");
    EXPECT_EQ(store_->getString("PlayerGender"), "");
    // Still empty after all these reads: asking for an absent key must not create it, even when a
    // fallback is given.
    EXPECT_TRUE(store_->entries().empty());
}

TEST_P(PrefsStoreContract, WritingAnotherKindReplacesTheKey) {
    store_->setInt("SelectedWeather", 2);
    store_->setString("SelectedWeather", "Snow");
    EXPECT_EQ(store_->getInt("SelectedWeather", kIntFallback), kIntFallback);
    store_->setFloat("SelectedWeather", 1.5f);
    EXPECT_EQ(store_->getString("SelectedWeather", kStringFallback), kStringFallback);

    PrefsStore& again = reopened();
    auto entries = again.entries();
    // One entry, not three: the int and string written earlier must leave no row behind under the
    // same key. The check is fatal because entries[0] is read next.
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].key, "SelectedWeather");
    EXPECT_EQ(entries[0].kind(), PrefsKind::Float);
    EXPECT_EQ(again.getFloat("SelectedWeather"), 1.5f);
}

TEST_P(PrefsStoreContract, LaterWritesWin) {
    store_->setInt("TotalCash", 500);
    store_->setInt("TotalCash", 1000);
    EXPECT_EQ(store_->getInt("TotalCash"), 1000);
    EXPECT_EQ(reopened().getInt("TotalCash"), 1000);
}

// Covers three kinds of delete: Levels2 goes before any save, Levels1 goes after it was saved, so
// the removal itself has to reach the file, and a key that never existed is a harmless no-op.
TEST_P(PrefsStoreContract, DeletedKeysAreGone) {
    store_->setInt("Levels1", 1);
    store_->setInt("Levels2", 1);
    store_->setString("PlayerName", "Ann");
    store_->deleteKey("Levels2");  // never saved
    PrefsStore& saved = reopened();
    saved.deleteKey("Levels1");  // saved before
    saved.deleteKey("NeverWritten");
    EXPECT_FALSE(saved.hasKey("Levels1"));
    EXPECT_EQ(saved.getInt("Levels1", kIntFallback), kIntFallback);

    // For SQLite this destroys the store that saved refers to, so saved must not be used below.
    PrefsStore& again = reopened();
    EXPECT_FALSE(again.hasKey("Levels1"));
    EXPECT_FALSE(again.hasKey("Levels2"));
    EXPECT_FALSE(again.hasKey("NeverWritten"));
    EXPECT_EQ(again.getString("PlayerName"), "Ann");
    EXPECT_EQ(again.entries().size(), 1u);
}

TEST_P(PrefsStoreContract, EntriesAreSortedByKey) {
    store_->setInt("b", 1);
    store_->setString("B", "x");
    store_->setFloat("a", 2.0f);
    store_->setInt("\xC3\xA9", 3);  // sorts after every ASCII key
    store_->setInt("Levels10", 1);
    store_->setInt("Levels2", 1);
    std::vector<std::string> keys;
    for (const auto& e : reopened().entries()) keys.push_back(e.key);
    // Plain byte order: "B" (0x42) comes before "a" (0x61), and "Levels10" before "Levels2"
    // because '1' is less than '2'. Bytes count as unsigned; as signed values, 0xC3 would sort
    // first.
    EXPECT_EQ(keys, (std::vector<std::string>{"B", "Levels10", "Levels2", "a", "b", "\xC3\xA9"}));
}

TEST_P(PrefsStoreContract, SaveSucceedsEvenWithNothingToSave) {
    EXPECT_TRUE(store_->save());
    store_->setInt("Sco", 30);
    EXPECT_TRUE(store_->save());
    // A second save with no write in between must succeed as well and leave the value alone.
    EXPECT_TRUE(store_->save());
    EXPECT_EQ(store_->getInt("Sco"), 30);
    EXPECT_TRUE(log_.errors().empty());
}

INSTANTIATE_TEST_SUITE_P(Stores, PrefsStoreContract, ::testing::Values(kMemory, kSqlite),
                         [](const auto& info) { return info.param.name; });

// Each call to save() counts, even though nothing was written.
TEST(MemoryPrefsStore, CountsSaves) {
    MemoryPrefsStore store;
    EXPECT_EQ(store.saveCount(), 0);
    store.save();
    store.save();
    EXPECT_EQ(store.saveCount(), 2);
}

// The app's store: an in-memory one until the app installs its own.
TEST(PrefsStoreInstance, DefaultsToMemoryAndNullRestoresIt) {
    // Kept as a reference so that its address can be compared later, to show that the very same
    // store comes back.
    PrefsStore& fallback = PrefsStore::instance();
    fallback.setInt("PrefsStoreInstanceTest", 11);

    MemoryPrefsStore mine;
    PrefsStore::setInstance(&mine);
    EXPECT_EQ(&PrefsStore::instance(), &mine);
    PrefsStore::instance().setInt("PrefsStoreInstanceTest", 22);
    EXPECT_EQ(mine.getInt("PrefsStoreInstanceTest"), 22);

    // Done before mine leaves scope, since the installed pointer would otherwise outlive the
    // object. The 11 read afterwards shows that the write of 22 went to mine alone.
    PrefsStore::setInstance(nullptr);
    EXPECT_EQ(&PrefsStore::instance(), &fallback);
    EXPECT_EQ(PrefsStore::instance().getInt("PrefsStoreInstanceTest"), 11);
    EXPECT_TRUE(PrefsStore::instance().save());
    // The default store outlives this test, so the key is removed to keep it from showing up in
    // others.
    PrefsStore::instance().deleteKey("PrefsStoreInstanceTest");
}

}  // namespace
}  // namespace vanride
