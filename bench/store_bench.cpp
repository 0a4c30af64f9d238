// What opening the player's store costs at every start, and what each way of
// checking the file costs: SQLite's full integrity check against the quick
// check of the pages with the store's own cross-check of its key index.
#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "engine/store/SqlitePrefsStore.h"
#include "platform/Log.h"

namespace vanride {
namespace {

namespace fs = std::filesystem;

// The bench's store files, removed when it ends.
struct BenchFiles {
    std::vector<fs::path> files;
    ~BenchFiles() {
        std::error_code ec;
        for (const auto& f : files) fs::remove(f, ec);
    }
};
BenchFiles benchFiles;

// A store of `keys` keys of all three kinds, written once per size.
fs::path storeOf(int keys) {
    fs::path file = fs::temp_directory_path() / fmt::format("vanride-store-bench-{}-{}.sqlite", ::getpid(), keys);
    if (fs::exists(file)) return file;
    benchFiles.files.push_back(file);
    Log::setConsole(false);
    auto store = SqlitePrefsStore::open(file);
    for (int i = 0; i < keys; ++i) {
        switch (i % 3) {
            case 0: store->setInt(fmt::format("Character{}", i), i); break;
            case 1: store->setFloat(fmt::format("Volume{}", i), static_cast<float>(i) / 7.0f); break;
            default: store->setString(fmt::format("Name{}", i), fmt::format("Player number {}", i)); break;
        }
    }
    store->save();
    Log::setConsole(true);
    return file;
}

// Repeated runs report their fastest too: the least disturbed by the machine.
double fastest(const std::vector<double>& runs) { return *std::min_element(runs.begin(), runs.end()); }

// The store's own open, end to end: checks, every key read, statements ready.
void BM_StoreOpen(benchmark::State& state) {
    fs::path file = storeOf(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        auto store = SqlitePrefsStore::open(file);
        benchmark::DoNotOptimize(store.get());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_StoreOpen)->Arg(10)->Arg(1000)->Unit(benchmark::kMicrosecond)->ComputeStatistics("min", fastest);

// Runs `queries` on a fresh connection to the store, as an open would (read
// and write, one transaction), stepping through every row; the first
// query's first row must be "ok".
void runOnFreshConnection(benchmark::State& state, std::initializer_list<const char*> setup,
                          std::initializer_list<const char*> queries) {
    fs::path file = storeOf(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        sqlite3* db = nullptr;
        sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
        for (const char* sql : setup) sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        bool ok = true;
        bool first = true;
        for (const char* sql : queries) {
            sqlite3_stmt* statement = nullptr;
            sqlite3_prepare_v2(db, sql, -1, &statement, nullptr);
            bool firstRow = true;
            while (sqlite3_step(statement) == SQLITE_ROW) {
                const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
                if (first && firstRow) ok = text && std::string_view(text) == "ok";
                benchmark::DoNotOptimize(text);
                firstRow = false;
            }
            sqlite3_finalize(statement);
            first = false;
        }
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close_v2(db);
        if (!ok) state.SkipWithError("the check failed");
    }
}

// SQLite's full check, as every open of a non-empty store ran it before:
// every page, every row's CHECK, every row looked up in the key index.
void BM_StoreFullIntegrityCheck(benchmark::State& state) {
    runOnFreshConnection(state, {}, {"PRAGMA integrity_check"});
}
BENCHMARK(BM_StoreFullIntegrityCheck)->Arg(10)->Arg(1000)->Unit(benchmark::kMicrosecond)->ComputeStatistics("min", fastest);

// What the open checks now, on every existing file: every page (the quick
// check, which catches a damaged first page of an empty-looking file), and
// the key index read once in order beside the table. The kinds that the
// CHECK would test are tested while the keys load.
void BM_StoreQuickCheckAndIndexScan(benchmark::State& state) {
    runOnFreshConnection(state, {"PRAGMA ignore_check_constraints=ON"},
                         {"PRAGMA quick_check",
                          "SELECT key, rowid FROM prefs INDEXED BY sqlite_autoindex_prefs_1 ORDER BY key"});
}
BENCHMARK(BM_StoreQuickCheckAndIndexScan)->Arg(10)->Arg(1000)->Unit(benchmark::kMicrosecond)->ComputeStatistics("min", fastest);

}  // namespace
}  // namespace vanride

BENCHMARK_MAIN();
