// Crash trials of the player's store: a child process saves generation
// after generation and is killed with SIGKILL, at each I/O call of an open
// and a save in turn and at random moments. After every kill the file must
// pass SQLite's full integrity check and open to exactly the last generation
// the child reported as saved, or the one after it (saved, not yet
// reported): never a mix of two, never a value that was not saved.
//
// scripts/test runs 300 trials; VANRIDE_CRASH_TRIALS=1000 (or any number)
// runs more:
//   VANRIDE_CRASH_TRIALS=1000 ctest --preset default -R StoreCrashTrial
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <bit>
#include <cstdlib>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <variant>

#include "PrefsTestSupport.h"
#include "StoreGenerations.h"
#include "engine/store/SqlitePrefsStore.h"

namespace vanride {
namespace {

namespace fs = std::filesystem;
using test::PrefsLogLines;
using test::PrefsTempDir;

// --- A VFS in front of SQLite's own that counts every I/O call and kills
// the process at the chosen one, before the call is made.

long ioCalls = 0;
long killAtCall = 0;  // 0: never
sqlite3_vfs* realVfs = nullptr;

void countCall() {
    if (++ioCalls == killAtCall) ::kill(::getpid(), SIGKILL);
}

struct TrialFile {
    sqlite3_file base;
    sqlite3_file* real;  // follows this struct in the same allocation
};

sqlite3_file* realOf(sqlite3_file* file) { return reinterpret_cast<TrialFile*>(file)->real; }

int trialClose(sqlite3_file* f) { return realOf(f)->pMethods->xClose(realOf(f)); }
int trialRead(sqlite3_file* f, void* out, int amount, sqlite3_int64 offset) {
    countCall();
    return realOf(f)->pMethods->xRead(realOf(f), out, amount, offset);
}
int trialWrite(sqlite3_file* f, const void* data, int amount, sqlite3_int64 offset) {
    countCall();
    return realOf(f)->pMethods->xWrite(realOf(f), data, amount, offset);
}
int trialTruncate(sqlite3_file* f, sqlite3_int64 size) {
    countCall();
    return realOf(f)->pMethods->xTruncate(realOf(f), size);
}
int trialSync(sqlite3_file* f, int flags) {
    countCall();
    return realOf(f)->pMethods->xSync(realOf(f), flags);
}
int trialFileSize(sqlite3_file* f, sqlite3_int64* size) { return realOf(f)->pMethods->xFileSize(realOf(f), size); }
int trialLock(sqlite3_file* f, int level) {
    countCall();
    return realOf(f)->pMethods->xLock(realOf(f), level);
}
int trialUnlock(sqlite3_file* f, int level) {
    countCall();
    return realOf(f)->pMethods->xUnlock(realOf(f), level);
}
int trialCheckReservedLock(sqlite3_file* f, int* out) {
    return realOf(f)->pMethods->xCheckReservedLock(realOf(f), out);
}
int trialFileControl(sqlite3_file* f, int op, void* arg) {
    return realOf(f)->pMethods->xFileControl(realOf(f), op, arg);
}
int trialSectorSize(sqlite3_file* f) { return realOf(f)->pMethods->xSectorSize(realOf(f)); }
int trialDeviceCharacteristics(sqlite3_file* f) { return realOf(f)->pMethods->xDeviceCharacteristics(realOf(f)); }

// Version 1: no shared memory and no memory mapping, which the store's
// rollback journal does not use.
const sqlite3_io_methods trialMethods = {
    1,
    trialClose,
    trialRead,
    trialWrite,
    trialTruncate,
    trialSync,
    trialFileSize,
    trialLock,
    trialUnlock,
    trialCheckReservedLock,
    trialFileControl,
    trialSectorSize,
    trialDeviceCharacteristics,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
};

int trialOpen(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags, int* outFlags) {
    countCall();
    auto* trial = reinterpret_cast<TrialFile*>(file);
    trial->real = reinterpret_cast<sqlite3_file*>(trial + 1);
    int rc = realVfs->xOpen(realVfs, name, trial->real, flags, outFlags);
    trial->base.pMethods = trial->real->pMethods ? &trialMethods : nullptr;
    return rc;
}

int trialDelete(sqlite3_vfs*, const char* name, int syncDir) {
    countCall();
    return realVfs->xDelete(realVfs, name, syncDir);
}

int trialAccess(sqlite3_vfs*, const char* name, int flags, int* out) {
    return realVfs->xAccess(realVfs, name, flags, out);
}

int trialFullPathname(sqlite3_vfs*, const char* name, int size, char* out) {
    return realVfs->xFullPathname(realVfs, name, size, out);
}

// Makes the counting VFS the default one, so the store's open uses it.
void installTrialVfs() {
    static sqlite3_vfs vfs;
    realVfs = sqlite3_vfs_find(nullptr);
    vfs = *realVfs;
    vfs.iVersion = 1;
    vfs.zName = "vanride-crash-trial";
    vfs.szOsFile = static_cast<int>(sizeof(TrialFile)) + realVfs->szOsFile;
    vfs.pNext = nullptr;
    vfs.xOpen = trialOpen;
    vfs.xDelete = trialDelete;
    vfs.xAccess = trialAccess;
    vfs.xFullPathname = trialFullPathname;
    sqlite3_vfs_register(&vfs, 1);
}

// --- The generations: what the store holds after generation g was saved
// (StoreGenerations.h).

using State = test::StoreState;
using test::contents;
using test::same;
using test::stateOf;
using test::writeGeneration;

// --- The child.

constexpr std::int32_t kOpened = -1;  // report: the open is done
constexpr std::int32_t kIdle = -2;    // report: unsaved writes are done

struct Report {
    std::int32_t what;
    std::int64_t calls;
};

[[noreturn]] void runChild(const fs::path& file, long killAt, int generations, int reports) {
    installTrialVfs();
    Log::setConsole(false);
    killAtCall = killAt;
    auto send = [reports](std::int32_t what) {
        Report r{what, ioCalls};
        if (::write(reports, &r, sizeof r) != sizeof r) ::_exit(4);
    };
    auto store = SqlitePrefsStore::open(file);
    if (!dynamic_cast<SqlitePrefsStore*>(store.get())) ::_exit(2);
    send(kOpened);
    int g = store->getInt("Generation");
    for (int n = 0; n < generations; ++n) {
        ++g;
        writeGeneration(*store, g);
        if (!store->save()) ::_exit(3);
        send(g);
    }
    // Written, never saved: none of it may reach the file.
    store->setInt("Generation", -7);
    store->setString("Unsaved", std::string(5000, 'u'));
    store->deleteKey("Count1");
    send(kIdle);
    for (;;) ::pause();
}

struct Outcome {
    int lastReported = 0;  // the last generation reported as saved
    std::int64_t callsAfterOpen = 0;
    std::int64_t callsAfterFirstSave = 0;
    bool killed = false;
    int exitCode = 0;
};

// Runs one child from the file's generation `start`. It kills itself at
// I/O call `killAt` (0: never); the parent kills it after `killAfterReports`
// generations were reported (negative: only once it is idle).
Outcome trial(const fs::path& file, int start, long killAt, int generations, int killAfterReports) {
    int pipeEnds[2];
    EXPECT_EQ(::pipe(pipeEnds), 0);
    pid_t pid = ::fork();
    if (pid == 0) {
        ::close(pipeEnds[0]);
        runChild(file, killAt, generations, pipeEnds[1]);
    }
    ::close(pipeEnds[1]);
    Outcome out;
    out.lastReported = start;
    int saves = 0;
    bool sentKill = false;
    Report r{};
    auto take = [&](const Report& report) {
        if (report.what == kOpened) {
            out.callsAfterOpen = report.calls;
        } else if (report.what > 0) {
            out.lastReported = report.what;
            if (++saves == 1) out.callsAfterFirstSave = report.calls;
        }
    };
    while (!sentKill && ::read(pipeEnds[0], &r, sizeof r) == sizeof r) {
        take(r);
        if (r.what == kIdle || (killAfterReports >= 0 && r.what > 0 && saves >= killAfterReports) ||
            (killAfterReports == 0 && r.what == kOpened)) {
            ::kill(pid, SIGKILL);
            sentKill = true;
        }
    }
    int status = 0;
    EXPECT_EQ(::waitpid(pid, &status, 0), pid);
    // What the child reported before it died still counts.
    while (::read(pipeEnds[0], &r, sizeof r) == sizeof r) take(r);
    ::close(pipeEnds[0]);
    out.killed = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
    out.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return out;
}

void copyIfThere(const fs::path& from, const fs::path& to) {
    std::error_code ec;
    fs::remove(to, ec);
    if (fs::exists(from)) fs::copy_file(from, to, fs::copy_options::overwrite_existing);
}

std::string integrityOf(const fs::path& file) {
    sqlite3* db = nullptr;
    std::string out;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
        sqlite3_stmt* check = nullptr;
        if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &check, nullptr) == SQLITE_OK) {
            while (sqlite3_step(check) == SQLITE_ROW) {
                const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(check, 0));
                out += (out.empty() ? "" : " | ") + std::string(text ? text : "");
            }
        } else {
            out = sqlite3_errmsg(db);
        }
        sqlite3_finalize(check);
    } else {
        out = "cannot open";
    }
    sqlite3_close_v2(db);
    return out;
}

int trialCount() {
    const char* text = std::getenv("VANRIDE_CRASH_TRIALS");
    int n = text ? std::atoi(text) : 0;
    return n > 0 ? n : 300;
}

class StoreCrashTrial : public ::testing::Test {
protected:
    // Looks at a copy of the killed child's file (with its journal, which
    // the next child then finds and rolls back itself), and returns the
    // generation the copy holds.
    int check(const Outcome& outcome, const std::string& what) {
        SCOPED_TRACE(what);
        EXPECT_TRUE(outcome.killed) << "the child stopped by itself with " << outcome.exitCode;
        fs::path copy = dir_ / "copy.sqlite";
        copyIfThere(file_, copy);
        copyIfThere(fs::path(file_.string() + "-journal"), fs::path(copy.string() + "-journal"));
        if (!fs::exists(copy)) {
            // Killed before the file was created.
            EXPECT_EQ(outcome.lastReported, 0);
            return 0;
        }
        EXPECT_EQ(integrityOf(copy), "ok");
        log_.clear();
        State held;
        {
            auto store = SqlitePrefsStore::open(copy);
            EXPECT_NE(dynamic_cast<SqlitePrefsStore*>(store.get()), nullptr);
            held = contents(*store);
        }
        EXPECT_TRUE(log_.errors().empty()) << log_.errors().front();
        int g = 0;
        if (auto it = held.find("Generation"); it != held.end() && std::holds_alternative<std::int32_t>(it->second))
            g = std::get<std::int32_t>(it->second);
        EXPECT_TRUE(g == outcome.lastReported || g == outcome.lastReported + 1)
            << "the file holds generation " << g << ", the child reported " << outcome.lastReported;
        EXPECT_TRUE(same(held, stateOf(g))) << "generation " << g << " is not exactly as saved";
        return g;
    }

    PrefsLogLines log_;
    PrefsTempDir dir_;
    fs::path file_ = dir_ / "prefs.sqlite";
};

TEST_F(StoreCrashTrial, AKilledSaveKeepsTheLastReportedGenerationOrTheNextNeverAMix) {
    const int trials = trialCount();
    // A first child that is only killed once idle: how many I/O calls an
    // open and a save of this store take.
    Outcome first = trial(file_, 0, 0, 2, -1);
    int generation = check(first, "calibration");
    ASSERT_EQ(generation, 2);
    ASSERT_GT(first.callsAfterFirstSave, first.callsAfterOpen);
    ASSERT_GT(first.callsAfterOpen, 0);
    const long perOpenAndSave = static_cast<long>(first.callsAfterFirstSave);

    std::mt19937 random(20261223);
    int done = 1;
    int reached = 0;  // trials whose file moved on by a generation
    // Each I/O call of an open and a save in turn, then random moments.
    for (long call = 1; done < trials && call <= perOpenAndSave; ++call, ++done) {
        Outcome o = trial(file_, generation, call, 1, -1);
        int g = check(o, "killed at I/O call " + std::to_string(call));
        reached += g > generation;
        generation = g;
        if (HasFailure()) return;
    }
    for (; done < trials; ++done) {
        bool selfKill = random() % 2 == 0;
        int generations = 1 + static_cast<int>(random() % 4);
        long call = selfKill ? 1 + static_cast<long>(random() % static_cast<unsigned long>(perOpenAndSave * generations)) : 0;
        int after = selfKill ? -1 : static_cast<int>(random() % static_cast<unsigned>(generations + 1));
        Outcome o = trial(file_, generation, call, generations, after);
        int g = check(o, selfKill ? "killed at I/O call " + std::to_string(call) + " of " + std::to_string(generations) + " saves"
                                  : "killed after " + std::to_string(after) + " of " + std::to_string(generations) + " saves");
        reached += g > generation;
        generation = g;
        if (HasFailure()) return;
    }
    // The trials did reach into saves, not only opens.
    EXPECT_GT(reached, trials / 4);
    EXPECT_GT(generation, trials / 4);
}

}  // namespace
}  // namespace vanride
