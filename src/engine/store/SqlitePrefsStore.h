#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "engine/store/PrefsStoreCore.h"
#include "engine/store/PrefsValues.h"

struct sqlite3;
struct sqlite3_stmt;

namespace vanride {

// The player's store in one SQLite file. Every value is kept in memory, so
// reads never touch the disk and writes are visible at once; save() writes
// the keys changed since the last successful save in one durable
// transaction, and destroying the store (closing the app) saves too.
class SqlitePrefsStore : public PrefsStoreCore {
public:
    // Opens or creates the store at `file`, creating its folders. Every file
    // that is there is checked before anything is written to it, in one read
    // transaction: every page (SQLite's quick check), and the key index
    // against the keys as they load. A file that cannot be read as a store
    // is moved aside to "<name>.corrupt-<UTC time>" and a fresh store starts
    // in its place; when no file can be used at all the game still gets a
    // store, one in memory. Either way one error line says what happened.
    // Never fails.
    static std::unique_ptr<PrefsStoreCore> open(const std::filesystem::path& file);

    SqlitePrefsStore(const SqlitePrefsStore&) = delete;
    SqlitePrefsStore& operator=(const SqlitePrefsStore&) = delete;
    ~SqlitePrefsStore() override;

    const Value* find(std::string_view key) const override { return findPref(values_, key); }
    void put(std::string_view key, Value value) override;
    void erase(std::string_view key) override;
    bool save() override;
    std::vector<PrefsEntry> entries() const override { return prefsEntries(values_); }

    const std::filesystem::path& file() const { return file_; }

    struct CloseDatabase {
        void operator()(sqlite3* db) const;
    };
    struct FinalizeStatement {
        void operator()(sqlite3_stmt* statement) const;
    };
    using Database = std::unique_ptr<sqlite3, CloseDatabase>;
    using Statement = std::unique_ptr<sqlite3_stmt, FinalizeStatement>;
    using Values = PrefsValues;

private:
    SqlitePrefsStore(std::filesystem::path file, Database db, Statement upsert, Statement remove,
                     Values values);

    bool commit(std::string& error);

    std::filesystem::path file_;
    // Declared before the statements so that they are finalized first.
    Database db_;
    Statement upsert_;
    Statement remove_;
    Values values_;
    // Keys written or deleted since the last successful save.
    std::set<std::string, std::less<>> dirty_;
};

}  // namespace vanride
