#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/InputLog.h"
#include "platform/PrefsStore.h"

namespace vanride {

class VehicleController;

// What a played session did that the game cannot work out again, as a small
// line-based text file (README.md: recording a session). The header says
// which build and content recorded it and how the run was set up (options,
// device facts, the store as it was at the start, the random seed); then
// one block a frame: the presses and advert closes of the player, the
// driving input when it changed, and the frame's length.
struct RecordEvent {
    enum class Kind { Press, Submitted, Slid, AdvertClosed };
    Kind kind = Kind::Press;
    std::string path;  // press, submitted, slid
    std::string text;  // submitted
    float value = 0;   // slid
    std::size_t line = 0;
};

struct RecordFrame {
    std::vector<RecordEvent> events;
    std::optional<std::array<float, 3>> input;  // throttle, steering, brake
    double seconds = 0;
    std::size_t line = 0;  // of its 'f' line
};

struct SessionRecord {
    static constexpr int kVersion = 1;
    // A record longer than this is not one the game wrote in a session.
    static constexpr std::size_t kMaxBytes = 256u * 1024 * 1024;
    enum class Physics { Bullet, None, Kinematic };

    std::string build;
    std::string content;  // contentHash() of the content folder
    std::uint32_t seed = 0;
    std::optional<std::string> scene;
    std::optional<int> level;
    bool ads = true;
    bool offline = false;
    double advertSeconds = 0;
    Physics physics = Physics::Bullet;
    int memoryMB = 0;
    bool internet = true;
    std::string culture;
    int utcOffset = 0;           // seconds east of UTC
    std::int64_t clockMicros = 0;  // the device's clock at the start, since 1970
    std::vector<PrefsEntry> store;
    std::vector<RecordFrame> frames;
    bool ended = false;  // the run ended as it should (else the record was cut)

    // The header as the recorder writes it, up to and with its 'begin' line.
    std::string headerText() const;

    // The record, or one line naming the file, the line and the fault.
    // A last line without its newline, and a frame without its 'f' line, are
    // where a recording was cut: they are left out, the rest replays.
    static std::optional<SessionRecord> parse(std::string_view text, const std::string& fileName,
                                              std::string& error);
    static std::optional<SessionRecord> load(const std::filesystem::path& file, std::string& error);
};

// A hash of every file in the content folder, names and bytes, as hex: a
// record replays only on the content it was made with.
std::string contentHash(const std::filesystem::path& dir);

// Writes a record as the session goes: each frame's block is written and
// flushed before the frame runs, so a crash or a killed run leaves every
// frame played but the last.
class SessionRecorder : public InputSink {
public:
    static std::unique_ptr<SessionRecorder> open(const std::filesystem::path& file, const SessionRecord& header,
                                                 std::string& error);
    ~SessionRecorder() override;

    void pressed(std::string_view path) override;
    void submitted(std::string_view path, std::string_view text) override;
    void slid(std::string_view path, float value) override;
    void advertClosed() override;
    // Before a frame of `seconds`: the driving input of the player's van
    // when it is not what the last frame left, then the frame.
    void beforeFrame(double seconds, const VehicleController* van);
    // After the frame: what it left the van's input at.
    void afterFrame(const VehicleController* van);
    // The run ended as it should.
    void finish();
    bool failed() const { return failed_; }

private:
    explicit SessionRecorder(const std::filesystem::path& file) : file_(file), out_(file, std::ios::binary) {}
    void write(std::string_view text);

    std::filesystem::path file_;
    std::ofstream out_;
    std::string pending_;
    const VehicleController* van_ = nullptr;
    std::optional<std::array<float, 3>> left_;
    bool failed_ = false;
};

}  // namespace vanride
