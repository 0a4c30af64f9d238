// Power cuts of the player's store. A shim between SQLite and the system
// records every file call the store makes in its folder (SQLite's table of
// system calls for open, write, truncate and unlink; fdatasync and fsync
// interposed in this program). The record is then replayed, and before each
// call in turn the folder is rebuilt as a power cut at that moment leaves
// it: each file as of its last sync, the folder's entries as of the folder's
// last sync. The store opened on that folder must hold every save that had
// returned, exactly, or the save that was in flight: never less.
//
// scripts/test replays at least 1000 cut points; VANRIDE_POWER_CUTS=20000
// (or any number) replays more:
//   VANRIDE_POWER_CUTS=20000 ctest --preset default -R StorePowerCut
#include <dlfcn.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "PrefsTestSupport.h"
#include "StoreGenerations.h"
#include "engine/store/SqlitePrefsStore.h"

namespace vanride {
namespace {

namespace fs = std::filesystem;
using test::PrefsLogLines;
using test::PrefsTempDir;

// --- The record: what reached the system, in order.

struct FileCall {
    enum class Kind { Create, Write, Truncate, SyncFile, SyncFolder, Unlink, Returned };
    Kind kind = Kind::Returned;
    int file = -1;  // the file's identity (an inode of the model)
    std::string name;
    std::int64_t offset = 0;  // where a write starts; the size a truncate leaves
    std::string bytes;
    int generation = 0;  // Returned: the save of this generation returned true

    static FileCall of(Kind kind, int file = -1, std::string name = {}, std::int64_t offset = 0) {
        FileCall call;
        call.kind = kind;
        call.file = file;
        call.name = std::move(name);
        call.offset = offset;
        return call;
    }
};

struct Recorder {
    bool on = false;
    std::string folder;
    std::vector<FileCall> calls;
    std::map<std::string, int> names;  // the folder's entries now, by name
    std::map<int, int> descriptors;    // open descriptor to file; kFolder for the folder
    int files = 0;

    static constexpr int kFolder = -1;

    std::optional<std::string> nameInFolder(const char* path) const {
        fs::path p(path);
        if (p.parent_path().string() != folder) return std::nullopt;
        return p.filename().string();
    }
    void push(FileCall call) {
        if (on) calls.push_back(std::move(call));
    }
};

Recorder recorder;

template <class F>
F realCall(const char* name) {
    sqlite3_vfs* vfs = sqlite3_vfs_find("unix");
    return reinterpret_cast<F>(vfs->xGetSystemCall(vfs, name));
}

using OpenFn = int (*)(const char*, int, int);
using CloseFn = int (*)(int);
using WriteFn = ssize_t (*)(int, const void*, size_t);
using PwriteFn = ssize_t (*)(int, const void*, size_t, off_t);
using TruncateFn = int (*)(int, off_t);
using UnlinkFn = int (*)(const char*);
using SyncFn = int (*)(int);

OpenFn realOpen = nullptr;
CloseFn realClose = nullptr;
WriteFn realWrite = nullptr;
PwriteFn realPwrite = nullptr;
TruncateFn realTruncate = nullptr;
UnlinkFn realUnlink = nullptr;

const int* fileOf(int fd) {
    auto it = recorder.descriptors.find(fd);
    return it == recorder.descriptors.end() ? nullptr : &it->second;
}

int shimOpen(const char* path, int flags, int mode) {
    int fd = realOpen(path, flags, mode);
    if (fd < 0 || !recorder.on) return fd;
    if (fs::path(path).string() == recorder.folder) {
        recorder.descriptors[fd] = Recorder::kFolder;
        return fd;
    }
    auto name = recorder.nameInFolder(path);
    if (!name) return fd;
    auto it = recorder.names.find(*name);
    int file;
    if (it == recorder.names.end()) {
        file = recorder.files++;
        recorder.names[*name] = file;
        recorder.push(FileCall::of(FileCall::Kind::Create, file, *name));
    } else {
        file = it->second;
        if (flags & O_TRUNC) recorder.push(FileCall::of(FileCall::Kind::Truncate, file, *name, 0));
    }
    recorder.descriptors[fd] = file;
    return fd;
}

int shimClose(int fd) {
    recorder.descriptors.erase(fd);
    return realClose(fd);
}

void recordWrite(int fd, const void* data, ssize_t written, off_t offset) {
    const int* file = fileOf(fd);
    if (!file || *file == Recorder::kFolder || written <= 0) return;
    FileCall call = FileCall::of(FileCall::Kind::Write, *file);
    call.offset = offset;
    call.bytes.assign(static_cast<const char*>(data), static_cast<std::size_t>(written));
    recorder.push(std::move(call));
}

ssize_t shimWrite(int fd, const void* data, size_t size) {
    off_t at = ::lseek(fd, 0, SEEK_CUR);
    ssize_t written = realWrite(fd, data, size);
    recordWrite(fd, data, written, at);
    return written;
}

ssize_t shimPwrite(int fd, const void* data, size_t size, off_t offset) {
    ssize_t written = realPwrite(fd, data, size, offset);
    recordWrite(fd, data, written, offset);
    return written;
}

int shimTruncate(int fd, off_t size) {
    int rc = realTruncate(fd, size);
    const int* file = fileOf(fd);
    if (rc == 0 && file && *file != Recorder::kFolder) recorder.push(FileCall::of(FileCall::Kind::Truncate, *file, {}, size));
    return rc;
}

int shimUnlink(const char* path) {
    int rc = realUnlink(path);
    auto name = recorder.on ? recorder.nameInFolder(path) : std::nullopt;
    if (rc == 0 && name) {
        recorder.names.erase(*name);
        recorder.push(FileCall::of(FileCall::Kind::Unlink, -1, *name));
    }
    return rc;
}

void recordSync(int fd) {
    if (!recorder.on) return;
    const int* file = fileOf(fd);
    if (!file) return;
    if (*file == Recorder::kFolder) recorder.push(FileCall::of(FileCall::Kind::SyncFolder));
    else recorder.push(FileCall::of(FileCall::Kind::SyncFile, *file));
}

}  // namespace
}  // namespace vanride

// SQLite syncs with fdatasync (or fsync) directly, not through its table of
// system calls: both are interposed here and pass on to the C library's.
extern "C" int fdatasync(int fd) {
    static auto real = reinterpret_cast<int (*)(int)>(::dlsym(RTLD_NEXT, "fdatasync"));
    int rc = real(fd);
    if (rc == 0) vanride::recordSync(fd);
    return rc;
}

extern "C" int fsync(int fd) {
    static auto real = reinterpret_cast<int (*)(int)>(::dlsym(RTLD_NEXT, "fsync"));
    int rc = real(fd);
    if (rc == 0) vanride::recordSync(fd);
    return rc;
}

namespace vanride {
namespace {

// Records the file calls in `folder`, which starts empty, while `run` runs.
std::vector<FileCall> record(const fs::path& folder, const std::function<void()>& run) {
    EXPECT_TRUE(fs::is_empty(folder));
    sqlite3_vfs* vfs = sqlite3_vfs_find("unix");
    realOpen = realCall<OpenFn>("open");
    realClose = realCall<CloseFn>("close");
    realWrite = realCall<WriteFn>("write");
    realPwrite = realCall<PwriteFn>("pwrite64");
    realTruncate = realCall<TruncateFn>("ftruncate");
    realUnlink = realCall<UnlinkFn>("unlink");
    recorder = Recorder{};
    // As SQLite names it: its full path, links resolved.
    recorder.folder = fs::canonical(folder).string();
    auto set = [vfs](const char* name, auto fn) {
        EXPECT_EQ(vfs->xSetSystemCall(vfs, name, reinterpret_cast<sqlite3_syscall_ptr>(fn)), SQLITE_OK) << name;
    };
    set("open", shimOpen);
    set("close", shimClose);
    set("write", shimWrite);
    set("pwrite64", shimPwrite);
    set("ftruncate", shimTruncate);
    set("unlink", shimUnlink);
    recorder.on = true;
    run();
    recorder.on = false;
    vfs->xSetSystemCall(vfs, nullptr, nullptr);  // every call back to the system's
    return std::move(recorder.calls);
}

void returned(int generation) {
    FileCall call = FileCall::of(FileCall::Kind::Returned);
    call.generation = generation;
    recorder.push(std::move(call));
}

// --- The folder as the disk holds it: what a power cut keeps.

class DiskModel {
public:

    void apply(const FileCall& call) {
        switch (call.kind) {
            case FileCall::Kind::Create:
                if (static_cast<std::size_t>(call.file) >= files_.size()) files_.resize(call.file + 1);
                now_[call.name] = call.file;
                break;
            case FileCall::Kind::Write: {
                std::string& bytes = files_[call.file].now;
                auto end = static_cast<std::size_t>(call.offset) + call.bytes.size();
                if (bytes.size() < end) bytes.resize(end, '\0');
                bytes.replace(static_cast<std::size_t>(call.offset), call.bytes.size(), call.bytes);
                break;
            }
            case FileCall::Kind::Truncate: files_[call.file].now.resize(static_cast<std::size_t>(call.offset), '\0'); break;
            case FileCall::Kind::SyncFile: files_[call.file].synced = files_[call.file].now; break;
            case FileCall::Kind::SyncFolder: synced_ = now_; break;
            case FileCall::Kind::Unlink: now_.erase(call.name); break;
            case FileCall::Kind::Returned: break;
        }
    }

    // Writes the folder a power cut now would leave into `folder`.
    void afterPowerCut(const fs::path& folder) const {
        fs::remove_all(folder);
        fs::create_directories(folder);
        for (const auto& [name, file] : synced_) test::writeBytes(folder / name, files_[file].synced);
    }

private:
    struct File {
        std::string now;
        std::string synced;
    };
    std::map<std::string, int> now_;
    std::map<std::string, int> synced_;
    std::vector<File> files_;
};

// What the folder after a cut holds: the generation, or why it holds none.
struct Found {
    std::optional<int> generation;
    std::string fault;
};
using Reader = std::function<Found(const fs::path& folder)>;

struct Replay {
    int cuts = 0;
    int lost = 0;  // cuts after which a save that had returned was missing
    int cutsAfterASave = 0;
    std::string firstFault;
};

// Cuts the power before every file call in turn, and after the last.
Replay replay(const std::vector<FileCall>& calls, const fs::path& scratch, const Reader& read) {
    Replay out;
    DiskModel disk;
    int lastReturned = 0;
    auto cut = [&](std::size_t at) {
        ++out.cuts;
        out.cutsAfterASave += lastReturned > 0;
        disk.afterPowerCut(scratch);
        Found found = read(scratch);
        std::string fault = found.fault;
        if (fault.empty() && *found.generation < lastReturned) {
            ++out.lost;
            fault = "holds generation " + std::to_string(*found.generation);
        } else if (fault.empty() && *found.generation > lastReturned + 1) {
            fault = "holds generation " + std::to_string(*found.generation) + ", which was never saved";
        }
        if (!fault.empty() && out.firstFault.empty())
            out.firstFault = "cut before file call " + std::to_string(at) + " of " + std::to_string(calls.size()) +
                             ", after generation " + std::to_string(lastReturned) + " was saved: " + fault;
    };
    for (std::size_t i = 0; i < calls.size(); ++i) {
        if (calls[i].kind == FileCall::Kind::Returned) {
            lastReturned = calls[i].generation;
            continue;
        }
        cut(i);
        disk.apply(calls[i]);
    }
    cut(calls.size());
    return out;
}

int cutsWanted() {
    const char* text = std::getenv("VANRIDE_POWER_CUTS");
    int n = text ? std::atoi(text) : 0;
    return n > 0 ? n : 1000;
}

std::size_t fileCalls(const std::vector<FileCall>& calls) {
    std::size_t n = 0;
    for (const auto& c : calls) n += c.kind != FileCall::Kind::Returned;
    return n;
}

std::size_t countOf(const std::vector<FileCall>& calls, FileCall::Kind kind) {
    std::size_t n = 0;
    for (const auto& c : calls) n += c.kind == kind;
    return n;
}

class StorePowerCut : public ::testing::Test {
protected:
    // Plays `save` (one generation a call, true when it returned as saved)
    // until the record holds the wanted number of cut points.
    std::vector<FileCall> recordSaves(const std::function<bool(int)>& save, const std::function<void()>& reopen) {
        const std::size_t wanted = static_cast<std::size_t>(cutsWanted());
        return record(dir_.path(), [&] {
            int g = 0;
            // A few sessions: the store is closed and opened again between them.
            while (fileCalls(recorder.calls) < wanted) {
                reopen();
                for (int n = 0; n < 12 && fileCalls(recorder.calls) < wanted; ++n) {
                    ++g;
                    if (!save(g)) {
                        ADD_FAILURE() << "the save of generation " << g << " failed";
                        return;
                    }
                    returned(g);
                }
            }
        });
    }

    PrefsLogLines log_;
    PrefsTempDir dir_;
    PrefsTempDir scratchDir_;
    fs::path scratch_ = scratchDir_ / "cut";
};

TEST_F(StorePowerCut, EverySaveThatReturnedSurvivesACutAtAnyFileCall) {
    std::unique_ptr<PrefsStore> store;
    const fs::path file = dir_ / "prefs.sqlite";
    auto calls = recordSaves(
        [&](int g) {
            test::writeGeneration(*store, g);
            return store->save();
        },
        [&] {
            store.reset();
            store = SqlitePrefsStore::open(file);
            EXPECT_NE(dynamic_cast<SqlitePrefsStore*>(store.get()), nullptr);
        });
    store.reset();
    ASSERT_FALSE(HasFailure());
    ASSERT_TRUE(log_.errors().empty()) << log_.errors().front();
    // The shim saw the store's syncs of its files and of the folder.
    ASSERT_GT(countOf(calls, FileCall::Kind::SyncFile), 0u) << "no fdatasync reached the shim";
    ASSERT_GT(countOf(calls, FileCall::Kind::SyncFolder), 0u) << "the folder was never synced";
    ASSERT_GT(countOf(calls, FileCall::Kind::Unlink), 0u) << "no journal was deleted";

    Replay result = replay(calls, scratch_, [&](const fs::path& folder) {
        log_.clear();
        Found found;
        test::StoreState held;
        {
            auto reopened = SqlitePrefsStore::open(folder / "prefs.sqlite");
            if (!dynamic_cast<SqlitePrefsStore*>(reopened.get())) found.fault = "the store did not open from its file";
            held = test::contents(*reopened);
        }
        if (!log_.errors().empty()) found.fault = log_.errors().front();
        int g = test::generationOf(held);
        if (found.fault.empty() && !test::same(held, test::stateOf(g)))
            found.fault = "generation " + std::to_string(g) + " is not exactly as saved";
        if (found.fault.empty()) found.generation = g;
        return found;
    });
    std::cout << "power cuts: " << result.cuts << " cut points, " << result.cutsAfterASave
              << " after a save had returned, " << result.lost << " lost a save\n";
    EXPECT_GE(result.cuts, cutsWanted());
    EXPECT_GT(result.cutsAfterASave, result.cuts / 2);
    EXPECT_EQ(result.lost, 0);
    EXPECT_TRUE(result.firstFault.empty()) << result.firstFault;
}

// The shim can tell: a plain SQLite file kept as the store once kept its
// file (rollback journal, synchronous=FULL) loses saves that had returned,
// because the journal's deletion is not synced to the folder.
TEST_F(StorePowerCut, AJournalWhoseDeletionIsNotSyncedLosesSavesThatReturned) {
    sqlite3* db = nullptr;
    const fs::path file = dir_ / "plain.sqlite";
    auto exec = [&db](const std::string& sql) { return sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr); };
    auto calls = recordSaves(
        [&](int g) {
            return exec("BEGIN IMMEDIATE; INSERT OR REPLACE INTO kv VALUES ('Generation', " + std::to_string(g) +
                        "), ('Text', printf('%.*c', " + std::to_string(100 + g * 37 % 3000) + ", 'x')); COMMIT") ==
                   SQLITE_OK;
        },
        [&] {
            sqlite3_close_v2(db);
            ASSERT_EQ(sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr),
                      SQLITE_OK);
            ASSERT_EQ(exec("PRAGMA journal_mode=DELETE; PRAGMA synchronous=FULL;"
                           " CREATE TABLE IF NOT EXISTS kv(k TEXT PRIMARY KEY, v)"),
                      SQLITE_OK);
        });
    sqlite3_close_v2(db);
    ASSERT_FALSE(HasFailure());

    Replay result = replay(calls, scratch_, [](const fs::path& folder) {
        Found found;
        sqlite3* reader = nullptr;
        int g = 0;
        if (sqlite3_open_v2((folder / "plain.sqlite").c_str(), &reader, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
            sqlite3_stmt* q = nullptr;
            if (sqlite3_prepare_v2(reader, "SELECT v FROM kv WHERE k = 'Generation'", -1, &q, nullptr) == SQLITE_OK &&
                sqlite3_step(q) == SQLITE_ROW)
                g = sqlite3_column_int(q, 0);
            sqlite3_finalize(q);
        }
        sqlite3_close_v2(reader);
        found.generation = g;
        return found;
    });
    std::cout << "power cuts of the plain file: " << result.cuts << " cut points, " << result.lost
              << " lost a save\n";
    EXPECT_GT(result.lost, 0);
}

}  // namespace
}  // namespace vanride
