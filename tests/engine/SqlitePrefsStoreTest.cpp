/*
 * Checks the preferences store that keeps its keys in a SQLite file: when writes reach the file,
 * what survives a killed process, and what happens to a file or path that cannot be used. A
 * typical test opens a store in a temporary folder, writes, saves or closes it, then opens the
 * file again and compares values, file names and logged errors. Closing a store commits its
 * pending writes, so tests reset it before they look at the bytes. RawDatabase works beside the
 * store to lock, inspect or alter the file. When no file store is possible, open returns one in
 * memory.
 */
#include "engine/store/SqlitePrefsStore.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <functional>
#include <string>

#include "PrefsTestSupport.h"
#include "engine/store/MemoryPrefsStore.h"

namespace vanride {
namespace {

namespace fs = std::filesystem;
using test::PrefsLogLines;
using test::PrefsTempDir;
using test::readBytes;
using test::writeBytes;

// A second, plain connection to the file, to look at it or get in its way.
class RawDatabase {
public:
    // May create the file, which the case of a foreign database needs. The check is an EXPECT
    // because ASSERT returns from its function and cannot be used in a constructor.
    explicit RawDatabase(const fs::path& file) {
        EXPECT_EQ(sqlite3_open_v2(file.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr),
                  SQLITE_OK);
    }
    // Closing also rolls back a transaction that is still open, so a lock taken through this
    // connection does not outlive the object.
    ~RawDatabase() { sqlite3_close_v2(db_); }
    // Two copies would close the same connection twice.
    RawDatabase(const RawDatabase&) = delete;
    RawDatabase& operator=(const RawDatabase&) = delete;

    void exec(const std::string& sql) {
        // SQLite allocates the message on failure and leaves the pointer null on success;
        // sqlite3_free accepts both.
        char* error = nullptr;
        EXPECT_EQ(sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK) << sql << ": "
                                                                                         << (error ? error : "");
        sqlite3_free(error);
    }
    // Returns the first column of the rows as text, so numbers come back as strings such as "0",
    // and a NULL value as "".
    std::vector<std::string> column(const std::string& sql) {
        std::vector<std::string> out;
        sqlite3_stmt* statement = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(db_, sql.c_str(), -1, &statement, nullptr), SQLITE_OK) << sql;
        // The statement stays null when it could not be prepared; the loop is then skipped and
        // finalizing null does nothing.
        while (statement && sqlite3_step(statement) == SQLITE_ROW) {
            // The text belongs to the statement and is gone after the next step, so it is copied
            // into the list.
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
            out.emplace_back(text ? text : "");
        }
        sqlite3_finalize(statement);
        return out;
    }

private:
    sqlite3* db_ = nullptr;
};

// "prefs.sqlite.corrupt-yyyymmdd-hhmmss", with "-n" when `counted`.
bool isAsideName(std::string_view name, bool counted) {
    constexpr std::string_view prefix = "prefs.sqlite.corrupt-";
    if (!name.starts_with(prefix)) return false;
    name.remove_prefix(prefix.size());
    // Takes `count` digits off the front of the name. The lambdas share `name` by reference, so
    // each successful call leaves the next one to look at what remains.
    auto digits = [&name](std::size_t count) {
        if (name.size() < count) return false;
        for (std::size_t i = 0; i < count; ++i)
            if (name[i] < '0' || name[i] > '9') return false;
        name.remove_prefix(count);
        return true;
    };
    auto dash = [&name] {
        if (name.empty() || name[0] != '-') return false;
        name.remove_prefix(1);
        return true;
    };
    if (!digits(8) || !dash() || !digits(6)) return false;
    // Without a counter nothing may follow the time, so a name ending in "-1" is refused here and
    // accepted when `counted` is set.
    if (!counted) return name.empty();
    // A dash with no digit after it is not a counter; one or more digits are, so both "-2" and
    // "-12" pass.
    if (!dash() || name.empty()) return false;
    while (!name.empty())
        if (!digits(1)) return false;
    return true;
}

// open gives back a base pointer for the file store as well as for its fallback in memory; the
// cast tells them apart, and gives false for null.
bool isFileStore(const PrefsStore* store) { return dynamic_cast<const SqlitePrefsStore*>(store) != nullptr; }

class SqlitePrefsStoreTest : public ::testing::Test {
protected:
    std::unique_ptr<PrefsStore> open() { return SqlitePrefsStore::open(file_); }

    PrefsLogLines log_;
    PrefsTempDir dir_;
    // Built from dir_, so it has to be declared after it.
    fs::path file_ = dir_ / "prefs.sqlite";
};

TEST_F(SqlitePrefsStoreTest, WritesAreVisibleAtOnceButReachTheFileOnlyOnSave) {
    auto store = open();
    ASSERT_TRUE(isFileStore(store.get()));
    store->setInt("TotalCash", 500);
    store->setString("PlayerName", "Ann");
    EXPECT_EQ(store->getInt("TotalCash"), 500);
    EXPECT_EQ(store->getString("PlayerName"), "Ann");

    // Another reader of the file sees the last save, not the writes in memory.
    EXPECT_FALSE(open()->hasKey("TotalCash"));
    // The first store stayed open while another one read the file, so an idle store holds no lock
    // that keeps others out.
    ASSERT_TRUE(store->save());
    auto other = open();
    EXPECT_EQ(other->getInt("TotalCash"), 500);
    EXPECT_EQ(other->getString("PlayerName"), "Ann");
    EXPECT_TRUE(log_.errors().empty());
}

TEST_F(SqlitePrefsStoreTest, CreatesItsFoldersAndStartsEmpty) {
    fs::path deep = dir_ / "a" / "b" / "prefs.sqlite";
    auto store = SqlitePrefsStore::open(deep);
    ASSERT_TRUE(isFileStore(store.get()));
    // The file is there right after opening, before a save.
    EXPECT_TRUE(fs::is_regular_file(deep));
    EXPECT_TRUE(store->entries().empty());
    EXPECT_TRUE(log_.errors().empty());
}

TEST_F(SqlitePrefsStoreTest, AnEmptyFileBecomesAStore) {
    writeBytes(file_, "");
    auto store = open();
    ASSERT_TRUE(isFileStore(store.get()));
    store->setInt("Levels0", 1);
    // Closes the store, which writes the pending key, so that the next line reads it from the
    // file.
    store.reset();
    EXPECT_EQ(open()->getInt("Levels0"), 1);
    EXPECT_TRUE(log_.errors().empty());
    // The empty file was taken as a new database, not as a broken one: nothing was moved aside and
    // no journal was left behind.
    EXPECT_EQ(dir_.names(), std::vector<std::string>{"prefs.sqlite"});
}

TEST_F(SqlitePrefsStoreTest, ClosingCommitsWithoutAnExplicitSave) {
    {
        auto store = open();
        store->setInt("TotalCash", 2500);
        store->setInt("Character3", 1);
        store->setFloat("MusicVolume", 0.5f);
        ASSERT_TRUE(store->save());
        // Written after the last save, kept by closing the app.
        store->setInt("TotalCash", 3000);
        store->deleteKey("Character3");
        store->setString("LastClaimTime", "1/2/2026 10:00:00 AM");
    }
    // One change, one removal and one new key were pending at the close; the checks below cover
    // all three, and the volume from the earlier save.
    auto store = open();
    EXPECT_EQ(store->getInt("TotalCash"), 3000);
    EXPECT_FALSE(store->hasKey("Character3"));
    EXPECT_EQ(store->getFloat("MusicVolume"), 0.5f);
    EXPECT_EQ(store->getString("LastClaimTime"), "1/2/2026 10:00:00 AM");
    EXPECT_TRUE(log_.errors().empty());
}

// The file's change counter (header bytes 24 to 27): every committed write
// raises it.
std::string changeCounter(const fs::path& file) { return readBytes(file).substr(24, 4); }

TEST_F(SqlitePrefsStoreTest, WritingBackWhatItHoldsSavesNothingButAnyOtherValueIsSaved) {
    {
        auto store = open();
        store->setInt("TotalCash", 2500);
        store->setFloat("MusicVolume", 0.0f);
        store->setString("PlayerName", "Ann");
        ASSERT_TRUE(store->save());
    }
    const std::string saved = changeCounter(file_);
    {
        // A start that reads its keys and writes the same values back has
        // nothing to save: not even while another copy of the game holds
        // the file for a write of its own, which a save would wait for.
        auto store = open();
        RawDatabase other(file_);
        // Takes SQLite's write lock but still lets others read, so a save that tried to write
        // would fail here. The true result shows that none was attempted.
        other.exec("BEGIN IMMEDIATE");
        store->setInt("TotalCash", 2500);
        store->setFloat("MusicVolume", 0.0f);
        store->setString("PlayerName", "Ann");
        EXPECT_TRUE(store->save());
        EXPECT_TRUE(log_.errors().empty());
        other.exec("ROLLBACK");
    }
    EXPECT_EQ(changeCounter(file_), saved);
    // Another kind, another string, and -0 over 0 are changes.
    const std::vector<std::function<void(PrefsStore&)>> changes = {
        [](PrefsStore& s) { s.setFloat("TotalCash", 2500.0f); },
        [](PrefsStore& s) { s.setString("PlayerName", "Anne"); },
        [](PrefsStore& s) { s.setFloat("MusicVolume", -0.0f); },
    };
    // Each change gets a store of its own, opened and closed around it, so an unchanged counter
    // points to the one change that was missed.
    for (std::size_t i = 0; i < changes.size(); ++i) {
        SCOPED_TRACE(i);
        const std::string before = changeCounter(file_);
        {
            auto store = open();
            changes[i](*store);
        }
        EXPECT_NE(changeCounter(file_), before);
    }
    auto store = open();
    EXPECT_EQ(store->getFloat("TotalCash"), 2500.0f);
    // A key holds one kind at a time: after setFloat the integer is gone, and the default given
    // here comes back.
    EXPECT_EQ(store->getInt("TotalCash", -1), -1);
    EXPECT_EQ(store->getString("PlayerName"), "Anne");
    // -0 and 0 compare equal, so the sign bit is checked. The default of 1 has none, so a missing
    // key would fail too.
    EXPECT_TRUE(std::signbit(store->getFloat("MusicVolume", 1.0f)));
    EXPECT_TRUE(log_.errors().empty());
}

// Runs `child` in a forked process that ends without closing anything, as a
// killed app would; returns its exit status.
int runInChild(const std::function<int()>& child) {
    pid_t pid = ::fork();
    // _exit skips destructors of static objects and exit handlers. It also keeps the child from
    // returning into gtest and running the remaining tests a second time.
    if (pid == 0) ::_exit(child());
    int status = 0;
    EXPECT_EQ(::waitpid(pid, &status, 0), pid);
    // Keeps the two ways to end apart: a normal end gives the exit status, a signal gives 100 plus
    // its number, so SIGKILL (9) gives 109.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 100 + WTERMSIG(status);
}

TEST_F(SqlitePrefsStoreTest, AnAppThatDiesKeepsExactlyWhatItSaved) {
    int status = runInChild([&] {
        auto store = open();
        // The child reports through its exit status, as a failed check in the forked process would
        // not reach the parent's results: 2 for no file store, 3 for a failed save.
        if (!isFileStore(store.get())) return 2;
        store->setInt("TotalCash", 500);
        store->setInt("Levels1", 1);
        store->setString("PlayerName", "Ann");
        store->setFloat("SoundVolume", 0.25f);
        if (!store->save()) return 3;
        // Made after the save and lost with the process: the parent has to find 500 rather than
        // 1000, the name still there, and no LevelCash.
        store->setInt("TotalCash", 1000);
        store->setInt("LevelCash", 500);
        store->deleteKey("PlayerName");
        store->setFloat("SoundVolume", 0.75f);
        // The store is never destroyed: the process ends here.
        store.release();
        return 0;
    });
    ASSERT_EQ(status, 0);

    auto store = open();
    ASSERT_TRUE(isFileStore(store.get()));
    EXPECT_EQ(store->getInt("TotalCash"), 500);
    EXPECT_EQ(store->getInt("Levels1"), 1);
    EXPECT_EQ(store->getString("PlayerName"), "Ann");
    EXPECT_EQ(store->getFloat("SoundVolume"), 0.25f);
    EXPECT_FALSE(store->hasKey("LevelCash"));
    // TotalCash, Levels1, PlayerName and SoundVolume: the four keys of the save and nothing more.
    EXPECT_EQ(store->entries().size(), 4u);
    EXPECT_TRUE(log_.errors().empty());
}

TEST_F(SqlitePrefsStoreTest, AKilledAppNeverLeavesAHalfSave) {
    // The child reports the number of a save through this pipe once the save has returned, so the
    // parent knows what must be in the file after the kill.
    int acks[2];
    ASSERT_EQ(::pipe(acks), 0);
    pid_t pid = ::fork();
    if (pid == 0) {
        ::close(acks[0]);
        auto store = open();
        for (std::int32_t i = 1;; ++i) {
            // Both keys change in every save, so a half save would show.
            store->setInt("Counter", i);
            // The number followed by i % 3000 letters, so save 3 writes "3xxx". The length changes
            // from save to save, and the text can be rebuilt from the counter alone.
            store->setString("Mirror", std::to_string(i) + std::string(static_cast<std::size_t>(i % 3000), 'x'));
            if (!store->save()) ::_exit(3);
            if (::write(acks[1], &i, sizeof i) != sizeof i) ::_exit(4);
        }
    }
    ::close(acks[1]);
    // The parent has closed its own writing end, so a read returns 0 once the child is gone and
    // its reports are used up, instead of blocking for ever.
    std::int32_t acked = 0;
    std::int32_t value = 0;
    while (acked < 40 && ::read(acks[0], &value, sizeof value) == sizeof value) acked = value;
    ::kill(pid, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    // The child loops until it is killed; an exit of its own means a failed save (3) or a failed
    // report (4).
    ASSERT_TRUE(WIFSIGNALED(status)) << "the saving child stopped by itself with " << WEXITSTATUS(status);
    while (::read(acks[0], &value, sizeof value) == sizeof value) acked = value;
    ::close(acks[0]);

    auto store = open();
    ASSERT_TRUE(isFileStore(store.get()));
    std::int32_t counter = store->getInt("Counter");
    // The kill can fall between a save and its report, so the file may be one ahead: after report
    // 57 it holds 57 or 58. Less than 57 would be a save that reported success and was lost.
    EXPECT_GE(counter, acked);
    EXPECT_LE(counter, acked + 1);
    // Rebuilt from the counter that was read; a text from another save would show that the two
    // keys were not written together.
    EXPECT_EQ(store->getString("Mirror"),
              std::to_string(counter) + std::string(static_cast<std::size_t>(counter % 3000), 'x'));
    EXPECT_TRUE(log_.errors().empty());
}

TEST_F(SqlitePrefsStoreTest, KeysAndTextThatLookLikeSqlRoundTrip) {
    // Keys with quotes, wildcards and parameter marks come back unchanged if they are passed as
    // data and not put into the SQL text. The key with a zero byte gives its length of 10, as it
    // would otherwise end after "nul".
    const std::vector<std::string> keys = {
        "Robert'); DROP TABLE prefs;--",
        "\"quoted\"",
        "'",
        "?1",
        "key with spaces",
        "%_*",
        "x' OR '1'='1",
        std::string("nul\0inside", 10),
        "",
    };
    {
        auto store = open();
        for (std::size_t i = 0; i < keys.size(); ++i) {
            // The number is the position plus one, so two keys that were mixed up or cut to the
            // same text would show.
            store->setInt(keys[i], static_cast<std::int32_t>(i) + 1);
            store->setString(keys[i] + "#text", keys[i]);
        }
        ASSERT_TRUE(store->save());
    }
    auto store = open();
    ASSERT_TRUE(isFileStore(store.get()));
    EXPECT_EQ(store->entries().size(), 2 * keys.size());
    for (std::size_t i = 0; i < keys.size(); ++i) {
        SCOPED_TRACE(keys[i]);
        EXPECT_EQ(store->getInt(keys[i]), static_cast<std::int32_t>(i) + 1);
        EXPECT_EQ(store->getString(keys[i] + "#text"), keys[i]);
    }
    store.reset();
    RawDatabase raw(file_);
    // prefs is still the one table, so no key ran as a statement.
    EXPECT_EQ(raw.column("SELECT name FROM sqlite_schema WHERE type = 'table'"), std::vector<std::string>{"prefs"});
    EXPECT_TRUE(log_.errors().empty());
}

TEST_F(SqlitePrefsStoreTest, AFailedSaveKeepsTheWritesAndTheNextSaveTriesAgain) {
    auto store = open();
    store->setInt("Sco", 10);
    ASSERT_TRUE(store->save());
    store->setInt("Sco", 40);
    store->setInt("CurrentDay", 3);
    {
        // Another process holds the file for longer than the store waits.
        RawDatabase other(file_);
        // The exclusive lock keeps out writers, so the save gives up after its wait and returns
        // false.
        other.exec("BEGIN EXCLUSIVE");
        EXPECT_FALSE(store->save());
        auto errors = log_.errors();
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_NE(errors[0].find(file_.string()), std::string::npos) << errors[0];
        EXPECT_EQ(store->getInt("Sco"), 40);
        EXPECT_EQ(store->getInt("CurrentDay"), 3);
        other.exec("ROLLBACK");
    }
    log_.clear();
    // Nothing was set in between: the failed save left both writes pending, and this one carries
    // them to the file.
    EXPECT_TRUE(store->save());
    EXPECT_TRUE(log_.errors().empty());
    store.reset();
    auto again = open();
    EXPECT_EQ(again->getInt("Sco"), 40);
    EXPECT_EQ(again->getInt("CurrentDay"), 3);
}

TEST_F(SqlitePrefsStoreTest, AFileLockedByAnotherProcessIsLeftAlone) {
    {
        auto store = open();
        store->setInt("TotalCash", 700);
    }
    std::string before = readBytes(file_);
    RawDatabase other(file_);
    // Keeps others from reading too, so the store cannot tell what the file holds. A locked file
    // must not be treated like a broken one, which would be moved away while its owner uses it.
    other.exec("BEGIN EXCLUSIVE");
    auto store = open();
    ASSERT_NE(store, nullptr);
    EXPECT_FALSE(isFileStore(store.get()));
    EXPECT_EQ(log_.errors().size(), 1u);
    store->setInt("TotalCash", 1);
    // True from the store in memory, which has no file to write. The value of 1 is gone when the
    // store is closed.
    EXPECT_TRUE(store->save());
    other.exec("ROLLBACK");
    // The lock is already released here, so closing would be free to write; the bytes below show
    // that it does not.
    store.reset();
    EXPECT_EQ(readBytes(file_), before);
    EXPECT_EQ(dir_.names(), std::vector<std::string>{"prefs.sqlite"});
    EXPECT_EQ(open()->getInt("TotalCash"), 700);
}

// --- Files that are not a store ---

// Our own store file, then changed behind its back.
void storeThenTamper(const fs::path& file, const std::string& sql) {
    {
        // The store is closed at the end of this block, which commits the two keys before the
        // second connection changes them.
        auto store = SqlitePrefsStore::open(file);
        store->setInt("TotalCash", 500);
        store->setString("PlayerName", "Ann");
    }
    RawDatabase raw(file);
    // Lets this connection write values that a CHECK in the table would refuse. The setting is not
    // kept in the file, so the store finds the bad value with its own rules in force.
    raw.exec("PRAGMA ignore_check_constraints = ON");
    raw.exec(sql);
}

// Flips a key inside the key index, so the table and its index disagree.
void corruptTheIndex(const fs::path& file) {
    {
        auto store = SqlitePrefsStore::open(file);
        // Nine keys of twelve characters, "KeyAAAAAAAA1" to "KeyAAAAAAAA9", few enough for the
        // index to fit in its root page, which is where the search below looks.
        for (int i = 1; i <= 9; ++i) store->setInt("Key" + std::string(8, 'A') + std::to_string(i), i);
    }
    std::string root;
    std::string pageSize;
    {
        RawDatabase raw(file);
        // SQLite gives this kind of name to the index that it makes by itself for a primary key or
        // a unique column.
        auto roots = raw.column("SELECT rootpage FROM sqlite_schema WHERE name = 'sqlite_autoindex_prefs_1'");
        ASSERT_EQ(roots.size(), 1u);
        root = roots[0];
        pageSize = raw.column("PRAGMA page_size").at(0);
    }
    std::string bytes = readBytes(file);
    std::size_t size = std::stoul(pageSize);
    // Pages are numbered from 1, so root page 3 with pages of 4096 bytes begins at byte 8192.
    std::size_t begin = (std::stoul(root) - 1) * size;
    // The same text is in the table's page as well; the search begins at the index page, so that
    // the copy in the index is changed.
    std::size_t at = bytes.find("KeyAAAAAAAA5", begin);
    // Also fails when nothing was found, because npos is larger than any offset in the file.
    ASSERT_LT(at, begin + size);
    // The digit is the last of the twelve characters, at offset 11. The index now lists
    // "KeyAAAAAAAA0", which has no row in the table, while row 5 has no entry.
    bytes[at + 11] = '0';
    writeBytes(file, bytes);
}

// A 106-byte file: a SQLite header for 512-byte pages, an empty schema
// (application id 0, user version 0), and a first page cut short, so that
// its free space is misreported ("Fragmentation of 256 bytes reported as 0
// on page 1"). It reads as an empty database but fails every check.
std::string damagedEmptyStore() {
    std::string bytes(100, '\0');
    // Writes big-endian, as the SQLite header requires, whatever the machine uses: 3040001 is
    // 0x002E6301 and becomes the bytes 00 2E 63 01.
    auto put32 = [&bytes](std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) bytes[at + static_cast<std::size_t>(i)] = static_cast<char>(v >> (24 - 8 * i));
    };
    // The length is given because the magic includes its closing zero byte: 15 characters and the
    // zero make 16.
    const std::string_view magic("SQLite format 3\0", 16);
    bytes.replace(0, magic.size(), magic);
    bytes[16] = 0x02;  // page size 512, big-endian
    bytes[17] = 0x00;
    bytes[18] = 1;  // rollback journal for writes and reads
    bytes[19] = 1;
    bytes[21] = 64;  // payload fractions
    bytes[22] = 32;
    bytes[23] = 32;
    put32(24, 1);        // change counter
    put32(28, 1);        // pages
    put32(44, 4);        // schema format
    put32(56, 1);        // UTF-8
    put32(92, 1);        // valid for change 1
    put32(96, 3040001);  // written by
    // The first page's b-tree header, cut off inside its cell content start.
    bytes += std::string("\x0d\x00\x00\x00\x00\x01", 6);
    return bytes;
}

// `make` writes one kind of bad file to the path that it is given; `name` becomes the end of the
// test's name.
struct CorruptCase {
    const char* name;
    std::function<void(const fs::path&)> make;
};

// gtest finds this function through the type's namespace and prints the case by its name rather
// than as raw bytes.
void PrintTo(const CorruptCase& c, std::ostream* out) { *out << c.name; }

class SqlitePrefsCorruptFile : public ::testing::TestWithParam<CorruptCase> {
protected:
    PrefsLogLines log_;
    PrefsTempDir dir_;
    fs::path file_ = dir_ / "prefs.sqlite";
};

TEST_P(SqlitePrefsCorruptFile, IsMovedAsideAndAFreshStoreStarts) {
    GetParam().make(file_);
    // A failed ASSERT inside `make` returns from that helper alone, so the test has to look for it
    // before it goes on with a half-made file.
    if (HasFatalFailure()) return;
    std::string bytes = readBytes(file_);
    ASSERT_FALSE(bytes.empty());

    auto store = SqlitePrefsStore::open(file_);
    ASSERT_TRUE(isFileStore(store.get()));
    EXPECT_TRUE(store->entries().empty());

    // The moved file keeps every byte, under the name that the error gives.
    auto names = dir_.names();
    ASSERT_EQ(names.size(), 2u);
    // Two files are in the folder, the fresh store and the moved one; the one that does not carry
    // the store's name is the moved one.
    std::string aside = names[0] == "prefs.sqlite" ? names[1] : names[0];
    // No counter is expected, since no earlier file in the new folder could have taken the name.
    EXPECT_TRUE(isAsideName(aside, false)) << aside;
    EXPECT_EQ(readBytes(dir_ / aside), bytes);
    auto errors = log_.errors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find('"' + file_.string() + '"'), std::string::npos) << errors[0];
    EXPECT_NE(errors[0].find('"' + (dir_ / aside).string() + '"'), std::string::npos) << errors[0];
    // The error is the whole log: starting the fresh store adds no line of its own.
    EXPECT_EQ(log_.lines().size(), 1u);

    // The fresh store is a working file store.
    store->setInt("Levels0", 1);
    ASSERT_TRUE(store->save());
    store.reset();
    log_.clear();
    auto again = SqlitePrefsStore::open(file_);
    ASSERT_TRUE(isFileStore(again.get()));
    EXPECT_EQ(again->getInt("Levels0"), 1);
    EXPECT_TRUE(log_.errors().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Files, SqlitePrefsCorruptFile,
    ::testing::Values(
        CorruptCase{"Garbage",
                    [](const fs::path& f) {
                        std::string bytes;
                        // A fixed pattern that begins with 7, 138, 18 and so has no SQLite header;
                        // being the same in each run, it makes a failure repeatable.
                        for (int i = 0; i < 4096; ++i) bytes.push_back(static_cast<char>((i * 131 + 7) % 251));
                        writeBytes(f, bytes);
                    }},
        CorruptCase{"ShortText", [](const fs::path& f) { writeBytes(f, "TotalCash=500\n"); }},
        CorruptCase{"ForeignDatabase",
                    [](const fs::path& f) {
                        RawDatabase raw(f);
                        // A sound database, but of another program. It is kept whole under the new
                        // name, and no prefs table is added to it.
                        raw.exec("CREATE TABLE scores(name TEXT, points INTEGER); INSERT INTO scores VALUES('a', 1)");
                    }},
        CorruptCase{"OurTableWithOtherColumns",
                    [](const fs::path& f) {
                        // The values are still fine here; the extra column alone makes the table
                        // one that the store does not take as its own.
                        storeThenTamper(f, "ALTER TABLE prefs ADD COLUMN extra");
                    }},
        CorruptCase{"ImpossibleKind", [](const fs::path& f) { storeThenTamper(f, "UPDATE prefs SET kind = 7"); }},
        CorruptCase{"IntegerThatIsText",
                    [](const fs::path& f) {
                        storeThenTamper(f, "UPDATE prefs SET value = 'lots' WHERE key = 'TotalCash'");
                    }},
        CorruptCase{"IntegerBeyond32Bits",
                    [](const fs::path& f) {
                        // SQLite integers have 64 bits, so the file itself is in order. The
                        // store's integers end at 2147483647, and the value must be refused rather
                        // than cut down to 32 bits.
                        storeThenTamper(f, "UPDATE prefs SET value = 5000000000 WHERE key = 'TotalCash'");
                    }},
        CorruptCase{"StringThatIsANumber",
                    [](const fs::path& f) {
                        storeThenTamper(f, "UPDATE prefs SET value = 12 WHERE key = 'PlayerName'");
                    }},
        CorruptCase{"BrokenIndex", corruptTheIndex},
        CorruptCase{"DamagedHeaderEmptySchema", [](const fs::path& f) { writeBytes(f, damagedEmptyStore()); }}),
    [](const auto& info) { return std::string(info.param.name); });

// A file that reads as an empty database is checked like any other before
// the store writes to it; otherwise its first save reports success and the
// next start, whose check fails, moves the progress aside.
TEST_F(SqlitePrefsStoreTest, ADamagedFileWithAnEmptySchemaIsMovedAsideBeforeTheFirstWrite) {
    const std::string bytes = damagedEmptyStore();
    ASSERT_EQ(bytes.size(), 106u);
    writeBytes(file_, bytes);
    {
        RawDatabase raw(file_);
        // These four checks show that the file is what the test needs: three answers look like a
        // new, empty database, and the integrity check alone tells that it is damaged.
        EXPECT_EQ(raw.column("PRAGMA application_id"), std::vector<std::string>{"0"});
        EXPECT_EQ(raw.column("PRAGMA user_version"), std::vector<std::string>{"0"});
        EXPECT_EQ(raw.column("SELECT count(*) FROM sqlite_schema"), std::vector<std::string>{"0"});
        EXPECT_NE(raw.column("PRAGMA integrity_check"), std::vector<std::string>{"ok"});
    }

    auto store = open();
    ASSERT_TRUE(isFileStore(store.get()));
    auto errors = log_.errors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("integrity check failed: Fragmentation of 256 bytes reported as 0 on page 1"),
              std::string::npos)
        << errors[0];
    // The report of the check is logged without a line break, so one failure stays one line.
    EXPECT_EQ(errors[0].find('\n'), std::string::npos) << errors[0];
    std::vector<std::string> asides;
    for (const auto& name : dir_.names())
        if (isAsideName(name, false)) asides.push_back(name);
    ASSERT_EQ(asides.size(), 1u);
    EXPECT_EQ(readBytes(dir_ / asides[0]), bytes);

    store->setInt("TotalCash", 500);
    store->setString("PlayerName", "Ann");
    ASSERT_TRUE(store->save());
    store.reset();
    log_.clear();

    // The save that reported success is there at the next start.
    auto again = open();
    ASSERT_TRUE(isFileStore(again.get()));
    EXPECT_EQ(again->getInt("TotalCash"), 500);
    EXPECT_EQ(again->getString("PlayerName"), "Ann");
    EXPECT_TRUE(log_.errors().empty());
    // The store and the file moved earlier: the second start found a file that passes its check
    // and moved nothing.
    EXPECT_EQ(dir_.names().size(), 2u);
}

TEST_F(SqlitePrefsStoreTest, AMovedFileNeverReplacesAnEarlierOne) {
    // Names for this second and the next ones are taken already.
    std::time_t now = std::time(nullptr);
    std::vector<fs::path> earlier;
    // Takes the names for this second and the two after it, so the moves below meet a taken name
    // even if the clock ticks on meanwhile. The stamps are in UTC, as the test expects those of
    // the store to be.
    for (int s = 0; s < 3; ++s) {
        std::time_t t = now + s;
        std::tm utc{};
        gmtime_r(&t, &utc);
        char stamp[32];
        std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &utc);
        earlier.push_back(dir_ / ("prefs.sqlite.corrupt-" + std::string(stamp)));
        writeBytes(earlier.back(), "earlier " + std::to_string(s));
    }
    writeBytes(file_, "garbage, the first");
    // The store returned here is closed at the end of the statement, so the file can be
    // overwritten for the second round.
    ASSERT_TRUE(isFileStore(open().get()));
    writeBytes(file_, "garbage, the second");
    auto second = open();
    ASSERT_TRUE(isFileStore(second.get()));

    for (int s = 0; s < 3; ++s) EXPECT_EQ(readBytes(earlier[static_cast<std::size_t>(s)]), "earlier " + std::to_string(s));
    std::vector<std::string> moved;
    // With the plain names taken, both moved files must carry a counter; the three earlier files
    // have none and are left out.
    for (const auto& name : dir_.names())
        if (isAsideName(name, true)) moved.push_back(name);
    ASSERT_EQ(moved.size(), 2u);
    std::vector<std::string> contents = {readBytes(dir_ / moved[0]), readBytes(dir_ / moved[1])};
    // The names need not sort in the order of the moves, so the contents are compared sorted.
    std::sort(contents.begin(), contents.end());
    EXPECT_EQ(contents, (std::vector<std::string>{"garbage, the first", "garbage, the second"}));
    EXPECT_EQ(log_.errors().size(), 2u);
}

// --- Paths that cannot hold a store: the game goes on in memory ---

struct UnusableCase {
    // `make` prepares the folder and returns the path to open.
    const char* name;
    std::function<fs::path(const PrefsTempDir&)> make;
};

void PrintTo(const UnusableCase& c, std::ostream* out) { *out << c.name; }

class SqlitePrefsUnusablePath : public ::testing::TestWithParam<UnusableCase> {
protected:
    PrefsLogLines log_;
    PrefsTempDir dir_;
};

TEST_P(SqlitePrefsUnusablePath, FallsBackToMemoryWithOneErrorLine) {
    fs::path file = GetParam().make(dir_);
    // Listed after `make`, so that the comparison at the end shows what the store itself added,
    // renamed or removed.
    auto before = dir_.names();
    auto store = SqlitePrefsStore::open(file);
    ASSERT_NE(store, nullptr);
    EXPECT_NE(dynamic_cast<MemoryPrefsStore*>(store.get()), nullptr);
    auto errors = log_.errors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find(file.string()), std::string::npos) << errors[0];

    store->setInt("TotalCash", 500);
    EXPECT_EQ(store->getInt("TotalCash"), 500);
    EXPECT_TRUE(store->save());
    store.reset();
    EXPECT_EQ(dir_.names(), before);
    // Still the one from opening: writes, a save and the close in memory report nothing further.
    EXPECT_EQ(log_.errors().size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Paths, SqlitePrefsUnusablePath,
    ::testing::Values(UnusableCase{"IsAFolder",
                                   [](const PrefsTempDir& d) {
                                       // The folder holds something, so it could not simply be
                                       // replaced by a file.
                                       fs::create_directories(d / "prefs.sqlite" / "inside");
                                       return d / "prefs.sqlite";
                                   }},
                      UnusableCase{"FolderIsAFile",
                                   [](const PrefsTempDir& d) {
                                       // A plain file stands where the parent folder should be, so
                                       // that folder cannot be created.
                                       writeBytes(d / "vanride", "a file");
                                       return d / "vanride" / "prefs.sqlite";
                                   }}),
    [](const auto& info) { return std::string(info.param.name); });

// File permissions do not bind the superuser, so these run only for a
// plain user: run tests_engine under an unprivileged account to cover them.
class SqlitePrefsPermissions : public ::testing::Test {
protected:
    void SetUp() override {
        if (::geteuid() == 0) GTEST_SKIP() << "file permissions do not bind the superuser";
    }
    void TearDown() override {
        // Gives the folder its rights back, as it could not be emptied and deleted without them.
        // This runs before dir_ is destroyed, and the error code keeps a failure from throwing.
        std::error_code ec;
        fs::permissions(dir_.path(), fs::perms::owner_all, ec);
    }
    void storeCash(std::int32_t cash) {
        auto store = SqlitePrefsStore::open(file_);
        store->setInt("TotalCash", cash);
    }

    PrefsLogLines log_;
    PrefsTempDir dir_;
    fs::path file_ = dir_ / "prefs.sqlite";
};

TEST_F(SqlitePrefsPermissions, AReadOnlyFileIsPlayedOnInMemoryAndLeftUntouched) {
    storeCash(900);
    std::string before = readBytes(file_);
    fs::permissions(file_, fs::perms::owner_read);
    auto store = SqlitePrefsStore::open(file_);
    EXPECT_FALSE(isFileStore(store.get()));
    // The file can be read though not written, so its values are carried over into the store in
    // memory and the player keeps the progress for this run.
    EXPECT_EQ(store->getInt("TotalCash"), 900);
    EXPECT_EQ(log_.errors().size(), 1u);
    store->setInt("TotalCash", 1);
    EXPECT_TRUE(store->save());
    store.reset();
    EXPECT_EQ(readBytes(file_), before);
    EXPECT_EQ(dir_.names(), std::vector<std::string>{"prefs.sqlite"});
}

TEST_F(SqlitePrefsPermissions, AnUnreadableFileIsMovedAside) {
    storeCash(900);
    std::string before = readBytes(file_);
    // Without the right to read, the store cannot carry the values over as it does for a read-only
    // file. Renaming needs rights on the folder and not on the file, so the move still works.
    fs::permissions(file_, fs::perms::none);
    auto store = SqlitePrefsStore::open(file_);
    EXPECT_TRUE(isFileStore(store.get()));
    EXPECT_TRUE(store->entries().empty());
    ASSERT_EQ(log_.errors().size(), 1u);
    auto names = dir_.names();
    ASSERT_EQ(names.size(), 2u);
    std::string aside = names[0] == "prefs.sqlite" ? names[1] : names[0];
    // The moved file kept its empty permissions, so reading has to be allowed before its bytes can
    // be compared.
    fs::permissions(dir_ / aside, fs::perms::owner_read);
    EXPECT_EQ(readBytes(dir_ / aside), before);
}

TEST_F(SqlitePrefsPermissions, ACorruptFileInAReadOnlyFolderStaysAndTheGameGoesOn) {
    writeBytes(file_, "not a database");
    // Reading and entering the folder stay possible, but adding, renaming and deleting files do
    // not, so the broken file cannot be moved aside. It has to be written before this line.
    fs::permissions(dir_.path(), fs::perms::owner_read | fs::perms::owner_exec);
    auto store = SqlitePrefsStore::open(file_);
    ASSERT_NE(store, nullptr);
    EXPECT_FALSE(isFileStore(store.get()));
    auto errors = log_.errors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find(file_.string()), std::string::npos) << errors[0];
    store->setInt("Levels0", 1);
    EXPECT_EQ(store->getInt("Levels0"), 1);
    EXPECT_EQ(readBytes(file_), "not a database");
    EXPECT_EQ(dir_.names(), std::vector<std::string>{"prefs.sqlite"});
}

TEST_F(SqlitePrefsPermissions, NoFileInAReadOnlyFolderRunsInMemory) {
    fs::permissions(dir_.path(), fs::perms::owner_read | fs::perms::owner_exec);
    auto store = SqlitePrefsStore::open(file_);
    ASSERT_NE(store, nullptr);
    EXPECT_FALSE(isFileStore(store.get()));
    EXPECT_EQ(log_.errors().size(), 1u);
    store->setInt("Levels0", 1);
    EXPECT_TRUE(store->save());
    // Both the file and a place to put it are missing, so nothing may appear in the folder, not
    // even after a save that returns true.
    EXPECT_TRUE(dir_.names().empty());
}

TEST_F(SqlitePrefsPermissions, AGoodFileInAReadOnlyFolderKeepsItsProgressAndReportsEachFailedSave) {
    storeCash(900);
    std::string before = readBytes(file_);
    // The file itself stays writable, so the store opens it as usual. Saving fails because SQLite
    // cannot create its journal beside it.
    fs::permissions(dir_.path(), fs::perms::owner_read | fs::perms::owner_exec);
    auto store = SqlitePrefsStore::open(file_);
    EXPECT_EQ(store->getInt("TotalCash"), 900);
    EXPECT_TRUE(log_.errors().empty());
    store->setInt("TotalCash", 1400);
    EXPECT_FALSE(store->save());
    // The write is still pending after the first failure, so this save tries again and logs a
    // second error.
    EXPECT_FALSE(store->save());
    EXPECT_EQ(store->getInt("TotalCash"), 1400);
    EXPECT_EQ(log_.errors().size(), 2u);

    // Once the folder can be written again the same store catches up.
    fs::permissions(dir_.path(), fs::perms::owner_all);
    // No key is set again: the 1400 kept since the first failed save is what gets written.
    EXPECT_TRUE(store->save());
    EXPECT_EQ(log_.errors().size(), 2u);
    store.reset();
    EXPECT_NE(readBytes(file_), before);
    EXPECT_EQ(SqlitePrefsStore::open(file_)->getInt("TotalCash"), 1400);
}

}  // namespace
}  // namespace vanride
