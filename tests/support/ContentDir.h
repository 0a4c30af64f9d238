/*
 * Names the folder after the running test and the process id, so test processes running side by
 * side keep apart. It must be built inside a running test, because current_test_info() is null
 * outside one.
 */
#pragma once

#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

namespace vanride {

// A content folder of the test's own under the temporary folder, removed
// afterwards.
class ContentDir {
public:
    ContentDir() {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir_ = std::filesystem::temp_directory_path() /
               (std::string("vanride-content-") + info->test_suite_name() + "-" + info->name() + "-" +
                std::to_string(::getpid()));
        // Clears what an earlier run with the same name and process id may have left.
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
    }
    ~ContentDir() {
        // With an error code a failed removal does not throw out of the destructor.
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    // A copy would delete the folder while the other still used it.
    ContentDir(const ContentDir&) = delete;
    ContentDir& operator=(const ContentDir&) = delete;

    const std::filesystem::path& path() const { return dir_; }
    // "<folder>/<file>", as messages name the file.
    std::string label(const std::string& file) const { return dir_.filename().string() + "/" + file; }
    void write(const std::string& file, const std::string& text) const {
        // An ofstream makes no folders, so those in a name like "a/b.json" come first.
        std::filesystem::create_directories((dir_ / file).parent_path());
        std::ofstream(dir_ / file, std::ios::binary) << text;
    }

private:
    std::filesystem::path dir_;
};

}  // namespace vanride
