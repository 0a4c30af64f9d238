// Fuzz target: one file found where the player's store lives. The store
// opens it (or moves it aside), every key is read, keys of all three kinds
// are written and one is deleted, and the store saves. A save that reported
// success must read back at the next start: the reopened store is a file
// store that says nothing is wrong and holds exactly what was saved. Any
// other outcome aborts, which the fuzzer reports.
#include <unistd.h>

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "engine/store/SqlitePrefsStore.h"
#include "platform/Log.h"

namespace fs = std::filesystem;

namespace {

// Counts error lines, and keeps the console quiet.
struct ErrorCount : vanride::LogSink {
    int errors = 0;
    ErrorCount() {
        vanride::Log::setConsole(false);
        vanride::Log::addSink(this);
    }
    ~ErrorCount() override { vanride::Log::removeSink(this); }
    ErrorCount(const ErrorCount&) = delete;
    ErrorCount& operator=(const ErrorCount&) = delete;
    void write(vanride::LogLevel level, double, std::string_view) override {
        if (level == vanride::LogLevel::Error) ++errors;
    }
};

struct Setup {
    ErrorCount log;
    fs::path dir;
    Setup() {
        // A save syncs the file; memory-backed folders make that cheap.
        fs::path base = fs::exists("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
        dir = base / ("vanride-store-fuzz-" + std::to_string(::getpid()));
        std::error_code ec;
        fs::remove_all(dir, ec);
        fs::create_directories(dir);
    }
    ~Setup() {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
};

Setup& setup() {
    static Setup s;
    return s;
}

void clearFolder(const fs::path& dir) {
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(dir, ec)) fs::remove_all(entry.path(), ec);
}

bool sameEntries(const std::vector<vanride::PrefsEntry>& a, const std::vector<vanride::PrefsEntry>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i].key != b[i].key || a[i].value.index() != b[i].value.index()) return false;
        if (const auto* f = std::get_if<float>(&a[i].value)) {
            if (std::bit_cast<std::uint32_t>(*f) != std::bit_cast<std::uint32_t>(std::get<float>(b[i].value)))
                return false;
        } else if (a[i].value != b[i].value) {
            return false;
        }
    }
    return true;
}

[[noreturn]] void finding(const char* what) {
    std::fprintf(stderr, "store fuzz: %s\n", what);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Setup& s = setup();
    clearFolder(s.dir);
    const fs::path file = s.dir / "prefs.sqlite";
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }

    std::vector<vanride::PrefsEntry> saved;
    {
        auto store = vanride::SqlitePrefsStore::open(file);
        if (!store) finding("open gave no store");
        bool onFile = dynamic_cast<vanride::SqlitePrefsStore*>(store.get()) != nullptr;
        // Every key reads as its own kind and falls back as the others.
        std::string firstKey;
        for (const auto& e : store->entries()) {
            if (firstKey.empty()) firstKey = e.key;
            if (!store->hasKey(e.key)) finding("a listed key is not there");
            (void)store->getInt(e.key, 1);
            (void)store->getFloat(e.key, 1);
            (void)store->getString(e.key, "x");
        }
        store->setInt("TotalCash", 1500);
        store->setFloat("MusicVolume", 0.25f);
        store->setString("PlayerName", std::string(3000, 'n'));
        store->setString(std::string("Odd\0Key", 7), "");
        if (!firstKey.empty() && firstKey != "TotalCash" && firstKey != "MusicVolume" && firstKey != "PlayerName")
            store->deleteKey(firstKey);
        bool reported = store->save();
        if (!onFile || !reported) return 0;
        saved = store->entries();
    }

    // The next start.
    int errorsBefore = s.log.errors;
    auto again = vanride::SqlitePrefsStore::open(file);
    if (!dynamic_cast<vanride::SqlitePrefsStore*>(again.get())) finding("a saved store did not open as a file");
    if (s.log.errors != errorsBefore) finding("a saved store was reported broken at the next start");
    if (!sameEntries(again->entries(), saved)) finding("a saved store read back other keys");
    return 0;
}
