/*
 * Gives preference tests a private folder on disk, raw access to the bytes of files, and a record
 * of what gets logged. PrefsTempDir and PrefsLogLines both work by scope: the constructor sets up,
 * the destructor undoes it, and neither can be copied. The byte helpers open files in binary mode,
 * so newline translation does not alter what a test writes or reads.
 */
#pragma once

#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Log.h"

namespace vanride::test {

// A folder of its own for one test, removed afterwards.
class PrefsTempDir {
public:
    PrefsTempDir() {
        static std::atomic<int> counter{0};
        // The process id keeps parallel test processes apart and the counter keeps the folders of
        // one process apart.
        path_ = std::filesystem::temp_directory_path() /
                ("vanride-prefs-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
    }
    ~PrefsTempDir() {
        std::error_code ec;
        // Entries cannot be removed from a folder whose permissions a test took away. The error
        // code keeps a failure here from throwing out of the destructor.
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all, ec);
        std::filesystem::remove_all(path_, ec);
    }
    PrefsTempDir(const PrefsTempDir&) = delete;
    PrefsTempDir& operator=(const PrefsTempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(std::string_view name) const { return path_ / name; }

    // Every entry of the folder, by name.
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        // The order of iteration is unspecified, so sort before comparing more than one name.
        for (const auto& entry : std::filesystem::directory_iterator(path_))
            out.push_back(entry.path().filename().string());
        return out;
    }

private:
    std::filesystem::path path_;
};

// A file that cannot be opened reads as an empty string, the same as an empty file.
inline std::string readBytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void writeBytes(const std::filesystem::path& file, std::string_view bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Keeps the store's log lines for the test and keeps the console quiet.
class PrefsLogLines : public LogSink {
public:
    struct Line {
        LogLevel level;
        std::string message;
    };
    PrefsLogLines() {
        Log::setConsole(false);
        Log::addSink(this);
    }
    ~PrefsLogLines() override {
        Log::removeSink(this);
        Log::setConsole(true);
    }
    PrefsLogLines(const PrefsLogLines&) = delete;
    PrefsLogLines& operator=(const PrefsLogLines&) = delete;

    void write(LogLevel level, double, std::string_view message) override {
        lines_.push_back({level, std::string(message)});
    }

    std::vector<std::string> errors() const {
        std::vector<std::string> out;
        for (const auto& line : lines_)
            if (line.level == LogLevel::Error) out.push_back(line.message);
        return out;
    }
    const std::vector<Line>& lines() const { return lines_; }
    void clear() { lines_.clear(); }

private:
    std::vector<Line> lines_;
};

}  // namespace vanride::test
