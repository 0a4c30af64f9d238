#include "engine/store/SqlitePrefsStore.h"

#include "engine/store/PrefsValues.h"

#include <fcntl.h>
#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <limits>
#include <mutex>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "engine/store/MemoryPrefsStore.h"
#include "platform/Log.h"

namespace vanride {

namespace fs = std::filesystem;

namespace {

// Marks the file as ours, so that another program's database at our path is
// recognised as foreign instead of being read as an empty store.
constexpr int kApplicationId = 0x56616E52;  // "VanR"
constexpr int kSchemaVersion = 1;

// The kind column on disk. Floats are kept as their IEEE bit pattern in an
// integer: SQLite would turn a NaN into NULL and may fold -0.0 into 0.
constexpr sqlite3_int64 kKindInt = 0;
constexpr sqlite3_int64 kKindFloat = 1;
constexpr sqlite3_int64 kKindString = 2;

// Another copy of the game may hold the file for the moment of its save.
constexpr int kBusyTimeoutMs = 250;

constexpr std::string_view kCreateSchema =
    "CREATE TABLE IF NOT EXISTS prefs("
    " key TEXT NOT NULL PRIMARY KEY,"
    " kind INTEGER NOT NULL CHECK (kind IN (0, 1, 2)),"
    " value NOT NULL)";

// Problems come in two sorts: the file's content is not a store (the file is
// moved aside, its bytes kept for whoever wants to look), or the file cannot
// be used right now (locked, disk error, no permission on the folder), where
// touching it could lose the player's progress and the game runs in memory.
enum class Trouble { None, Corrupt, Unusable, ReadOnly };

struct Attempt {
    Trouble trouble = Trouble::None;
    std::string reason;
    SqlitePrefsStore::Database db;
    SqlitePrefsStore::Statement upsert;
    SqlitePrefsStore::Statement remove;
    SqlitePrefsStore::Values values;
};

Trouble troubleOf(int code) {
    switch (code & 0xff) {
        case SQLITE_NOTADB:
        case SQLITE_CORRUPT: return Trouble::Corrupt;
        default: return Trouble::Unusable;
    }
}

std::string describe(sqlite3* db, int code) {
    const char* message = db ? sqlite3_errmsg(db) : sqlite3_errstr(code);
    return message ? message : sqlite3_errstr(code);
}

bool exec(sqlite3* db, const char* sql, Attempt& attempt) {
    int rc = sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK) return true;
    attempt.trouble = troubleOf(rc);
    attempt.reason = describe(db, rc);
    return false;
}

SqlitePrefsStore::Statement prepare(sqlite3* db, std::string_view sql, Attempt& attempt) {
    sqlite3_stmt* raw = nullptr;
    int rc = sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &raw, nullptr);
    SqlitePrefsStore::Statement statement(raw);
    if (rc != SQLITE_OK) {
        attempt.trouble = troubleOf(rc);
        attempt.reason = describe(db, rc);
        return nullptr;
    }
    return statement;
}

// Runs a query that yields one integer.
std::optional<sqlite3_int64> queryInt(sqlite3* db, std::string_view sql, Attempt& attempt) {
    auto statement = prepare(db, sql, attempt);
    if (!statement) return std::nullopt;
    int rc = sqlite3_step(statement.get());
    if (rc == SQLITE_ROW) return sqlite3_column_int64(statement.get(), 0);
    attempt.trouble = troubleOf(rc == SQLITE_DONE ? SQLITE_CORRUPT : rc);
    attempt.reason = rc == SQLITE_DONE ? std::string("no answer to ") + std::string(sql) : describe(db, rc);
    return std::nullopt;
}

std::string columnText(sqlite3_stmt* statement, int column) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
    int bytes = sqlite3_column_bytes(statement, column);
    return text ? std::string(text, static_cast<std::size_t>(bytes)) : std::string();
}

void fail(Attempt& attempt, Trouble trouble, std::string reason) {
    attempt.trouble = trouble;
    attempt.reason = std::move(reason);
}

// Whether the database holds our table, or is empty and may become ours.
// Returns false with the attempt's trouble set when it is neither.
bool checkSchema(sqlite3* db, Attempt& attempt, bool& empty) {
    // The first read of the file: a file that is no database fails here.
    auto objects = queryInt(db, "SELECT count(*) FROM sqlite_schema", attempt);
    if (!objects) return false;
    auto applicationId = queryInt(db, "PRAGMA application_id", attempt);
    if (!applicationId) return false;
    auto version = queryInt(db, "PRAGMA user_version", attempt);
    if (!version) return false;
    empty = *objects == 0 && *applicationId == 0 && *version == 0;
    if (empty) return true;
    if (*applicationId != kApplicationId) {
        fail(attempt, Trouble::Corrupt, "it is not a vanride store");
        return false;
    }
    if (*version != kSchemaVersion) {
        fail(attempt, Trouble::Corrupt, fmt::format("unknown store version {}", *version));
        return false;
    }
    auto columns = prepare(db, "SELECT name FROM pragma_table_info('prefs') ORDER BY cid", attempt);
    if (!columns) return false;
    std::vector<std::string> names;
    int rc;
    while ((rc = sqlite3_step(columns.get())) == SQLITE_ROW) names.push_back(columnText(columns.get(), 0));
    if (rc != SQLITE_DONE) {
        fail(attempt, troubleOf(rc), describe(db, rc));
        return false;
    }
    if (names != std::vector<std::string>{"key", "kind", "value"}) {
        fail(attempt, Trouble::Corrupt, "its table of keys is missing or has other columns");
        return false;
    }
    return true;
}

// The check of the file's pages that every open runs, on every existing
// file, before anything is written to it: a file whose b-tree pages are
// damaged (a broken header with an empty schema among them) would take the
// next save and lose it at the following start. The quick check walks every
// page; the cross-check of the key index that the full integrity check adds
// is done by loadValues, which reads both anyway.
bool checkPages(sqlite3* db, Attempt& attempt) {
    auto check = prepare(db, "PRAGMA quick_check", attempt);
    if (!check) return false;
    std::vector<std::string> findings;
    int rc;
    while ((rc = sqlite3_step(check.get())) == SQLITE_ROW) findings.push_back(columnText(check.get(), 0));
    if (rc != SQLITE_DONE) {
        fail(attempt, troubleOf(rc), describe(db, rc));
        return false;
    }
    if (findings.size() == 1 && findings.front() == "ok") return true;
    // The first finding starts with the name of the database it is in.
    std::string first = findings.empty() ? std::string("no result") : findings.front();
    constexpr std::string_view kIn = "*** in database ";
    if (auto cut = first.find('\n'); first.starts_with(kIn) && cut != std::string::npos) first.erase(0, cut + 1);
    fail(attempt, Trouble::Corrupt, fmt::format("integrity check failed: {}", first));
    return false;
}

// Reads every key from the table, and every entry of the key index, and
// requires the two to agree: an index that names another row or a key that
// is not there would let a save update the wrong row.
bool loadValues(sqlite3* db, Attempt& attempt) {
    auto rows = prepare(db, "SELECT key, kind, value, rowid FROM prefs NOT INDEXED", attempt);
    if (!rows) return false;
    sqlite3_stmt* row = rows.get();
    // Each key (the map's own copy, which stays put) with its row.
    std::vector<std::pair<std::string_view, sqlite3_int64>> keys;
    keys.reserve(64);
    int rc;
    while ((rc = sqlite3_step(row)) == SQLITE_ROW) {
        bool good = sqlite3_column_type(row, 0) == SQLITE_TEXT && sqlite3_column_type(row, 1) == SQLITE_INTEGER;
        sqlite3_int64 kind = good ? sqlite3_column_int64(row, 1) : -1;
        int valueType = sqlite3_column_type(row, 2);
        sqlite3_int64 number = valueType == SQLITE_INTEGER ? sqlite3_column_int64(row, 2) : 0;
        std::optional<PrefsEntry::ValueType> value;
        if (kind == kKindInt && valueType == SQLITE_INTEGER && number >= std::numeric_limits<std::int32_t>::min() &&
            number <= std::numeric_limits<std::int32_t>::max()) {
            value.emplace(static_cast<std::int32_t>(number));
        } else if (kind == kKindFloat && valueType == SQLITE_INTEGER && number >= 0 &&
                   number <= std::numeric_limits<std::uint32_t>::max()) {
            value.emplace(std::bit_cast<float>(static_cast<std::uint32_t>(number)));
        } else if (kind == kKindString && valueType == SQLITE_TEXT) {
            value.emplace(std::in_place_type<std::string>, columnText(row, 2));
        }
        if (!value) {
            fail(attempt, Trouble::Corrupt, "a key has an impossible kind or value");
            return false;
        }
        auto [at, added] = attempt.values.try_emplace(columnText(row, 0), std::move(*value));
        if (!added) {
            fail(attempt, Trouble::Corrupt, "a key is stored twice");
            return false;
        }
        keys.emplace_back(at->first, sqlite3_column_int64(row, 3));
    }
    if (rc != SQLITE_DONE) {
        fail(attempt, troubleOf(rc), describe(db, rc));
        return false;
    }
    rows.reset();

    // Byte order, as SQLite's binary collation and std::string agree on.
    std::sort(keys.begin(), keys.end());
    Attempt probe;
    auto index = prepare(db, "SELECT key, rowid FROM prefs INDEXED BY sqlite_autoindex_prefs_1 ORDER BY key", probe);
    if (!index) {
        fail(attempt, Trouble::Corrupt, "its key index is missing");
        return false;
    }
    std::size_t at = 0;
    bool agree = true;
    while (agree && (rc = sqlite3_step(index.get())) == SQLITE_ROW) {
        sqlite3_stmt* entry = index.get();
        bool isText = sqlite3_column_type(entry, 0) == SQLITE_TEXT;
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(entry, 0));
        std::string_view key(text ? text : "", static_cast<std::size_t>(sqlite3_column_bytes(entry, 0)));
        agree = at < keys.size() && isText && key == keys[at].first &&
                sqlite3_column_int64(entry, 1) == keys[at].second;
        ++at;
    }
    if (agree && rc != SQLITE_DONE) {
        fail(attempt, troubleOf(rc), describe(db, rc));
        return false;
    }
    if (!agree || at != keys.size()) {
        fail(attempt, Trouble::Corrupt, "its key index does not match its keys");
        return false;
    }
    return true;
}

// Ends the reading transaction of an open, whatever happened in it.
void endRead(sqlite3* db) {
    if (!sqlite3_get_autocommit(db)) sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
}

// Opens the file as a store and reads it whole. `existed` says whether a
// regular file was there before, which decides whether a refusal to open is
// the file's fault (moved aside) or the folder's (left alone).
Attempt openStore(const fs::path& file, bool existed) {
    Attempt attempt;
    sqlite3* raw = nullptr;
    // SQLite's page cache starts with a block of pages made ready for each
    // connection, a few hundred kilobytes touched page by page at the start
    // of every run, for a store of a few pages: without it each page is
    // allocated as it is read. Set once, before SQLite's first use (later it
    // would be refused, and change nothing).
    static std::once_flag pageCache;
    std::call_once(pageCache, [] { sqlite3_config(SQLITE_CONFIG_PAGECACHE, nullptr, 0, 0); });
    // The store lives on the main thread: its connection needs no mutex.
    int rc = sqlite3_open_v2(file.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                             nullptr);
    attempt.db.reset(raw);
    if (rc != SQLITE_OK) {
        int primary = rc & 0xff;
        bool fileAtFault =
            existed && (primary == SQLITE_CANTOPEN || primary == SQLITE_PERM || troubleOf(rc) == Trouble::Corrupt);
        fail(attempt, fileAtFault ? Trouble::Corrupt : Trouble::Unusable, describe(raw, rc));
        return attempt;
    }
    sqlite3* db = attempt.db.get();
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_timeout(db, kBusyTimeoutMs);

    // Everything the open reads is one transaction: one lock, one look at
    // the file's header, one consistent view of the schema, the check and
    // the keys.
    // The table's CHECK on the kind is left to loadValues, which rejects any
    // other kind itself: evaluated by the quick check it would cost more
    // than all the rest of the open. The store's own writes keep it.
    if (!exec(db, "PRAGMA ignore_check_constraints=ON", attempt) || !exec(db, "BEGIN", attempt)) return attempt;
    bool empty = false;
    bool read = checkSchema(db, attempt, empty) && checkPages(db, attempt) && (empty || loadValues(db, attempt));
    endRead(db);
    if (!read || !exec(db, "PRAGMA ignore_check_constraints=OFF", attempt)) return attempt;

    // A save is durable when it returns, through a power cut: the rollback
    // journal stays on, every commit is synced, and EXTRA also syncs the
    // folder once the journal is deleted. Without that last sync the
    // deletion may not reach the disk: after a power cut the journal is
    // back, and the next open rolls the returned save back. The journal mode
    // cannot change inside a transaction, and is set only on a file that
    // passed the checks.
    auto mode = prepare(db, "PRAGMA journal_mode=DELETE", attempt);
    if (!mode) return attempt;
    rc = sqlite3_step(mode.get());
    if (rc != SQLITE_ROW) {
        fail(attempt, troubleOf(rc), describe(db, rc));
        return attempt;
    }
    std::string journal = columnText(mode.get(), 0);
    mode.reset();
    if (journal != "delete") {
        fail(attempt, Trouble::Unusable, fmt::format("the journal cannot be set (it is \"{}\")", journal));
        return attempt;
    }
    if (!exec(db, "PRAGMA synchronous=EXTRA", attempt)) return attempt;

    if (sqlite3_db_readonly(db, "main") == 1) {
        fail(attempt, Trouble::ReadOnly, "the file is read-only");
        return attempt;
    }

    if (empty) {
        std::string create = fmt::format(
            "BEGIN IMMEDIATE; {}; PRAGMA application_id={}; PRAGMA user_version={}; COMMIT", kCreateSchema,
            kApplicationId, kSchemaVersion);
        if (!exec(db, create.c_str(), attempt)) {
            if (!sqlite3_get_autocommit(db)) sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
            return attempt;
        }
    }

    attempt.upsert = prepare(db,
                             "INSERT INTO prefs(key, kind, value) VALUES (?1, ?2, ?3)"
                             " ON CONFLICT(key) DO UPDATE SET kind = excluded.kind, value = excluded.value",
                             attempt);
    if (!attempt.upsert) return attempt;
    attempt.remove = prepare(db, "DELETE FROM prefs WHERE key = ?1", attempt);
    return attempt;
}

std::string utcStamp() {
    std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    std::array<char, 32> text{};
    std::strftime(text.data(), text.size(), "%Y%m%d-%H%M%S", &utc);
    return text.data();
}

fs::path withSuffix(const fs::path& file, std::string_view suffix) {
    fs::path out = file;
    out += std::string(suffix);
    return out;
}

bool taken(const fs::path& file) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(file, ec));
}

// Renames without ever replacing a file that appeared in the meantime.
int renameNoReplace(const fs::path& from, const fs::path& to) {
#ifdef __EMSCRIPTEN__
    // A browser page's files are its own: nothing else can make one between
    // the check of `taken` and this rename.
    return std::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
#else
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
    int error = errno;
    if (error != EINVAL && error != ENOSYS) return error;
    // The file system cannot refuse to replace; `taken` was checked just before.
    return std::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
#endif
}

// Moves the file to "<name>.corrupt-<stamp>[-n]". Its journal needs no
// care: SQLite has already rolled back or dropped it while reading the file,
// and a fresh, empty store ignores any that is left.
std::optional<fs::path> moveAside(const fs::path& file, std::string& error) {
    fs::path base = withSuffix(file, ".corrupt-" + utcStamp());
    for (int n = 0; n < 1000; ++n) {
        fs::path aside = n == 0 ? base : withSuffix(base, fmt::format("-{}", n));
        if (taken(aside)) continue;
        int rc = renameNoReplace(file, aside);
        if (rc == EEXIST) continue;
        if (rc != 0) {
            error = std::strerror(rc);
            return std::nullopt;
        }
        return aside;
    }
    error = "every name for the moved file is taken";
    return std::nullopt;
}

bool sameValue(const PrefsEntry::ValueType& a, const PrefsEntry::ValueType& b) {
    if (a.index() != b.index()) return false;
    if (const float* x = std::get_if<float>(&a))
        return std::bit_cast<std::uint32_t>(*x) == std::bit_cast<std::uint32_t>(std::get<float>(b));
    return a == b;
}

std::unique_ptr<PrefsStoreCore> inMemory(const fs::path& file, std::string_view why) {
    Log::error(fmt::format("Prefs store \"{}\" {}; progress of this run is kept in memory only", file.string(), why));
    return std::make_unique<MemoryPrefsStore>();
}

}  // namespace

void SqlitePrefsStore::CloseDatabase::operator()(sqlite3* db) const { sqlite3_close_v2(db); }

void SqlitePrefsStore::FinalizeStatement::operator()(sqlite3_stmt* statement) const {
    sqlite3_finalize(statement);
}

std::unique_ptr<PrefsStoreCore> SqlitePrefsStore::open(const fs::path& file) {
    std::error_code ec;
    if (file.has_parent_path()) {
        fs::create_directories(file.parent_path(), ec);
        if (ec) return inMemory(file, fmt::format("cannot be created ({}: {})", file.parent_path().string(), ec.message()));
    }
    auto status = fs::status(file, ec);
    bool existed = fs::exists(status);
    if (existed && !fs::is_regular_file(status)) return inMemory(file, "cannot be opened (it is not a regular file)");

    Attempt attempt = openStore(file, existed);
    auto make = [&file](Attempt& a) {
        return std::unique_ptr<PrefsStoreCore>(new SqlitePrefsStore(file, std::move(a.db), std::move(a.upsert),
                                                                std::move(a.remove), std::move(a.values)));
    };
    switch (attempt.trouble) {
        case Trouble::None: return make(attempt);
        case Trouble::Unusable: return inMemory(file, fmt::format("cannot be opened ({})", attempt.reason));
        case Trouble::ReadOnly: {
            // The progress is still shown and played on; nothing is written over it.
            Log::error(fmt::format("Prefs store \"{}\" cannot be written ({}); progress of this run is kept in "
                                   "memory only",
                                   file.string(), attempt.reason));
            auto store = std::make_unique<MemoryPrefsStore>();
            for (auto& [key, value] : attempt.values) store->put(key, std::move(value));
            return store;
        }
        case Trouble::Corrupt: break;
    }

    // The file must be closed before it moves, or SQLite would keep writing
    // to the moved file.
    std::string reason = std::move(attempt.reason);
    attempt.upsert.reset();
    attempt.remove.reset();
    attempt.db.reset();
    std::string moveError;
    auto aside = moveAside(file, moveError);
    if (!aside)
        return inMemory(file, fmt::format("is unreadable ({}) and could not be moved aside ({})", reason, moveError));

    Attempt fresh = openStore(file, false);
    if (fresh.trouble != Trouble::None) {
        return inMemory(file, fmt::format("was unreadable ({}) and was moved to \"{}\", but a fresh store cannot be "
                                          "created ({})",
                                          reason, aside->string(), fresh.reason));
    }
    Log::error(fmt::format("Prefs store \"{}\" was unreadable ({}); moved it to \"{}\" and started a fresh store",
                           file.string(), reason, aside->string()));
    return make(fresh);
}

SqlitePrefsStore::SqlitePrefsStore(fs::path file, Database db, Statement upsert, Statement remove, Values values)
    : file_(std::move(file)),
      db_(std::move(db)),
      upsert_(std::move(upsert)),
      remove_(std::move(remove)),
      values_(std::move(values)) {}

SqlitePrefsStore::~SqlitePrefsStore() {
    // Closing the app keeps everything written, as a platform store does.
    save();
}

void SqlitePrefsStore::put(std::string_view key, Value value) {
    // The same value again (the same kind, a float to the bit) changes
    // nothing: a run that only writes back what it read saves nothing.
    if (auto held = values_.find(key); held != values_.end() && sameValue(held->second, value)) return;
    auto [it, inserted] = values_.insert_or_assign(std::string(key), std::move(value));
    (void)inserted;
    dirty_.insert(it->first);
}

void SqlitePrefsStore::erase(std::string_view key) {
    auto it = values_.find(key);
    if (it == values_.end()) return;
    dirty_.insert(it->first);
    values_.erase(it);
}

bool SqlitePrefsStore::save() {
    if (dirty_.empty()) return true;
    std::string error;
    if (commit(error)) {
        dirty_.clear();
        return true;
    }
    Log::error(fmt::format("Prefs store \"{}\" could not be saved ({}); the changes stay in memory and the next "
                           "save tries again",
                           file_.string(), error));
    return false;
}

bool SqlitePrefsStore::commit(std::string& error) {
    sqlite3* db = db_.get();
    auto failed = [&](int rc) {
        error = describe(db, rc);
        if (!sqlite3_get_autocommit(db)) sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        return false;
    };
    // IMMEDIATE takes the write lock up front, so a busy file fails here
    // rather than halfway through the keys.
    int rc = sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) return failed(rc);

    for (const std::string& key : dirty_) {
        auto it = values_.find(key);
        sqlite3_stmt* statement = it == values_.end() ? remove_.get() : upsert_.get();
        sqlite3_bind_text64(statement, 1, key.data(), key.size(), SQLITE_STATIC, SQLITE_UTF8);
        if (it != values_.end()) {
            std::visit(
                [statement](const auto& v) {
                    using V = std::decay_t<decltype(v)>;
                    if constexpr (std::is_same_v<V, std::int32_t>) {
                        sqlite3_bind_int64(statement, 2, kKindInt);
                        sqlite3_bind_int64(statement, 3, v);
                    } else if constexpr (std::is_same_v<V, float>) {
                        sqlite3_bind_int64(statement, 2, kKindFloat);
                        sqlite3_bind_int64(statement, 3, std::bit_cast<std::uint32_t>(v));
                    } else {
                        sqlite3_bind_int64(statement, 2, kKindString);
                        sqlite3_bind_text64(statement, 3, v.data(), v.size(), SQLITE_STATIC, SQLITE_UTF8);
                    }
                },
                it->second);
        }
        rc = sqlite3_step(statement);
        sqlite3_reset(statement);
        sqlite3_clear_bindings(statement);
        if (rc != SQLITE_DONE) return failed(rc);
    }

    rc = sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) return failed(rc);
    return true;
}

}  // namespace vanride
