/*
 * Writes a session to a line-based text record and reads such a record back. A record is a version
 * line, a header of keyed lines closed by 'begin', and then frames: the events and driving input
 * that come before a frame, followed by an 'f' line that closes it. The recorder collects events
 * as they happen and writes them out just before the frame they belong to, so a run that breaks
 * off still leaves a readable record. The reader goes through the same lines in order and gives up
 * at the first fault. Writer and reader share one grammar, so a change to either needs the same
 * change in the other.
 */
#include "app/SessionRecord.h"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>
#include <system_error>

#include "platform/Log.h"
#include "platform/VehicleController.h"

namespace vanride {

namespace {

// First word of the file; the reader compares it before anything else, and headerText() writes it.
constexpr std::string_view kMagic = "vanride-record";

// Store keys and strings may hold anything: written as 'x' and hex digits,
// so that a space or a newline in them never breaks a line.
std::string hexText(std::string_view text) {
    // The leading 'x' keeps an empty text a word of its own, so the number of words on the line
    // stays right. 'a b' becomes x612062.
    std::string out = "x";
    for (unsigned char c : text) out += fmt::format("{:02x}", c);
    return out;
}

std::optional<std::string> fromHex(std::string_view word) {
    // One 'x' and two digits for each byte make an odd length, so an even one has lost or gained a
    // character.
    if (word.empty() || word[0] != 'x' || word.size() % 2 != 1) return std::nullopt;
    std::string out;
    for (std::size_t i = 1; i < word.size(); i += 2) {
        unsigned value = 0;
        auto [end, ec] = std::from_chars(word.data() + i, word.data() + i + 2, value, 16);
        // Both digits must be used: for '6g' from_chars reads the 6 without an error and stops at
        // the g, which only the end pointer shows.
        if (ec != std::errc{} || end != word.data() + i + 2) return std::nullopt;
        out += static_cast<char>(value);
    }
    return out;
}

// Takes the whole word or nothing. A value that does not fit T is refused, not wrapped: 4294967296
// is no std::uint32_t, and neither is -1.
template <typename T>
std::optional<T> number(std::string_view word) {
    T value{};
    if (word.empty() || word[0] == '+') return std::nullopt;
    auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), value);
    if (ec != std::errc{} || end != word.data() + word.size()) return std::nullopt;
    if constexpr (std::is_floating_point_v<T>)
        if (!std::isfinite(value)) return std::nullopt;
    return value;
}

// Splits on spaces alone, so a tab or a carriage return stays in its word and makes it fail to
// match. The words are views into `line`.
std::vector<std::string_view> words(std::string_view line) {
    std::vector<std::string_view> out;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && line[i] == ' ') ++i;
        std::size_t start = i;
        while (i < line.size() && line[i] != ' ') ++i;
        if (i > start) out.push_back(line.substr(start, i - start));
    }
    return out;
}

// The cast matters where char is signed: without it the bytes of UTF-8 text, 0x80 and up, would be
// negative and count as control characters.
bool hasControl(std::string_view text) {
    return std::any_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; });
}

// These are the words that Reader::header() compares with, so a record reads back with the physics
// it was written with.
const char* physicsName(SessionRecord::Physics p) {
    switch (p) {
        case SessionRecord::Physics::Bullet: return "bullet";
        case SessionRecord::Physics::None: return "none";
        case SessionRecord::Physics::Kinematic: return "kinematic";
    }
    return "?";
}

// Reads the lines of a record; `fail` keeps the first fault.
class Reader {
public:
    // Keeps a view and a reference, so the text and the file name must outlive the reader.
    Reader(std::string_view text, const std::string& fileName) : text_(text), fileName_(fileName) {}

    std::optional<SessionRecord> read(std::string& error);

private:
    // Returns false so that a caller can report and give up in one statement. It replaces error_
    // on each call, so callers must stop at the first failure.
    bool fail(std::string_view why) {
        error_ = fmt::format("{}:{}: {}", fileName_, lineNo_, why);
        return false;
    }
    bool header(std::string_view line);
    bool body(std::string_view line);

    std::string_view text_;
    const std::string& fileName_;
    std::size_t lineNo_ = 0;
    std::string error_;
    SessionRecord record_;
    // Set by 'begin'; from then on read() hands lines to body() instead of header().
    bool begun_ = false;
    // Header keys met so far, for finding repeated and absent lines. std::less<> allows a lookup
    // by string_view without building a string.
    std::map<std::string, bool, std::less<>> seen_;
    // The frame being gathered: its events and input collect here until an 'f' line moves it into
    // the record.
    RecordFrame frame_;
};

bool Reader::header(std::string_view line) {
    auto w = words(line);
    if (w.empty()) return fail("an empty line in the header");
    const std::string_view key = w[0];
    if (key == "begin") {
        if (w.size() != 1) return fail("'begin' takes nothing after it");
        // Only these lines are required. Without 'scene', 'level', 'offline', 'culture' or 'store'
        // the record keeps the defaults of its fields.
        for (const char* required : {"build", "content", "seed", "ads", "physics", "memory", "internet", "clock",
                                     "utc-offset"})
            if (!seen_.contains(required)) return fail(fmt::format("the header has no '{}' line", required));
        begun_ = true;
        return true;
    }
    // 'store' is the one key that may repeat, with one line for each entry; its own branch checks
    // for repeated entries.
    if (key != "store" && seen_.contains(key)) return fail(fmt::format("a second '{}' line", key));
    if (key != "store") seen_.emplace(std::string(key), true);
    // Returns the single value behind the key, or reports the proper form of the line. An empty
    // result means that the fault is already noted.
    auto one = [&](std::string_view what) -> std::optional<std::string_view> {
        if (w.size() != 2) {
            fail(fmt::format("use '{} {}'", key, what));
            return std::nullopt;
        }
        return w[1];
    };
    if (key == "build" || key == "content" || key == "scene" || key == "culture") {
        auto v = one("TEXT");
        if (!v) return false;
        auto text = fromHex(*v);
        // Control characters are refused even when the hex digits are right, so these texts can go
        // into a one-line message.
        if (!text || hasControl(*text)) return fail(fmt::format("'{}' is not written as x and hex digits", key));
        if (key == "build") record_.build = *text;
        if (key == "content") record_.content = *text;
        if (key == "scene") record_.scene = *text;
        if (key == "culture") record_.culture = *text;
        return true;
    }
    if (key == "seed") {
        auto v = one("N");
        auto n = v ? number<std::uint32_t>(*v) : std::nullopt;
        // When `v` is empty, one() has already reported the fault; calling fail() again would
        // replace that message with a less exact one.
        if (!n) return v ? fail("the seed is not a whole number") : false;
        record_.seed = *n;
        return true;
    }
    if (key == "level" || key == "memory" || key == "utc-offset") {
        auto v = one("N");
        auto n = v ? number<int>(*v) : std::nullopt;
        if (!n) return v ? fail(fmt::format("'{}' is not a whole number", key)) : false;
        // The three keys share the parsing of the number, and each then has its own range.
        if (key == "level" && (*n < 0 || *n > 4)) return fail("the level is not one from 0 to 4");
        if (key == "memory" && *n < 1) return fail("the memory is not a positive number of megabytes");
        if (key == "utc-offset" && std::abs(*n) > 18 * 3600) return fail("the offset from UTC is over 18 hours");
        if (key == "level") record_.level = *n;
        if (key == "memory") record_.memoryMB = *n;
        if (key == "utc-offset") record_.utcOffset = *n;
        return true;
    }
    if (key == "clock") {
        auto v = one("MICROSECONDS");
        auto n = v ? number<std::int64_t>(*v) : std::nullopt;
        // From 1970 to the year 9999, as the device's calendar reaches.
        if (!n) return v ? fail("the clock is not a whole number of microseconds") : false;
        // The bound is in seconds, so it is multiplied by 1000000 to compare with microseconds;
        // the product, about 2.5e17, fits in 64 bits.
        if (*n < 0 || *n > 253402300799LL * 1000000) return fail("the clock is not a date from 1970 to 9999");
        record_.clockMicros = *n;
        return true;
    }
    if (key == "internet" || key == "offline") {
        auto v = one("0|1");
        if (!v) return false;
        // Only these two words pass, so 'true' or '01' is an error and does not quietly become
        // false.
        if (*v != "0" && *v != "1") return fail(fmt::format("'{}' is neither 0 nor 1", key));
        (key == "internet" ? record_.internet : record_.offline) = *v == "1";
        return true;
    }
    if (key == "ads") {
        // ads present|absent SECONDS: whether the ad service is there and how
        // long a full-screen advert stays up.
        if (w.size() != 3 || (w[1] != "present" && w[1] != "absent")) return fail("use 'ads present|absent SECONDS'");
        auto s = number<double>(w[2]);
        if (!s || *s < 0 || *s > 3600) return fail("the advert's seconds are not a number from 0 to 3600");
        record_.ads = w[1] == "present";
        record_.advertSeconds = *s;
        return true;
    }
    if (key == "physics") {
        auto v = one("bullet|none|kinematic");
        if (!v) return false;
        if (*v == "bullet") record_.physics = SessionRecord::Physics::Bullet;
        else if (*v == "none") record_.physics = SessionRecord::Physics::None;
        else if (*v == "kinematic") record_.physics = SessionRecord::Physics::Kinematic;
        else return fail("use 'physics bullet|none|kinematic'");
        return true;
    }
    if (key == "store") {
        if (w.size() != 4) return fail("use 'store int|float|string KEY VALUE'");
        auto k = fromHex(w[2]);
        if (!k) return fail("the stored key is not written as x and hex digits");
        // The kind word on the line decides how the value is parsed and so which type the entry
        // holds.
        PrefsEntry e{*k, {}};
        if (w[1] == "int") {
            auto n = number<std::int32_t>(w[3]);
            if (!n) return fail("the stored int is not a whole number");
            e.value = *n;
        } else if (w[1] == "float") {
            auto n = number<float>(w[3]);
            if (!n) return fail("the stored float is not a number");
            e.value = *n;
        } else if (w[1] == "string") {
            auto s = fromHex(w[3]);
            if (!s) return fail("the stored string is not written as x and hex digits");
            e.value = *s;
        } else {
            return fail("use 'store int|float|string KEY VALUE'");
        }
        // Compares keys alone, so the same key stored once as an int and once as a string is also
        // a repeat.
        if (std::any_of(record_.store.begin(), record_.store.end(), [&](const PrefsEntry& o) { return o.key == e.key; }))
            return fail("the store holds this key twice");
        record_.store.push_back(std::move(e));
        return true;
    }
    // A key that no branch above knows ends the reading, so a misspelt line is not passed over.
    return fail(fmt::format("'{}' is not a line of the header", key));
}

bool Reader::body(std::string_view line) {
    if (record_.ended) return fail("a line after 'end'");
    // Taken from the raw line before it is split, because a pressed path is written as it is and
    // may hold spaces: 'p Menu/Start Game' gives 'Menu/Start Game'.
    if (line.starts_with("p ")) {
        std::string_view path = line.substr(2);
        if (path.empty() || hasControl(path)) return fail("use 'p PATH'");
        frame_.events.push_back({RecordEvent::Kind::Press, std::string(path), {}, 0, lineNo_});
        return true;
    }
    auto w = words(line);
    if (w.empty()) return fail("an empty line");
    if (w[0] == "t" || w[0] == "s") {
        // t PATH TEXT (both as x and hex digits): text submitted to a field;
        // s PATH VALUE: a slider moved.
        if (w.size() != 3) return fail(w[0] == "t" ? "use 't PATH TEXT'" : "use 's PATH VALUE'");
        auto path = fromHex(w[1]);
        // The path must be free of control characters, but the text below may hold any byte, line
        // breaks included.
        if (!path || path->empty() || hasControl(*path)) return fail("the path is not written as x and hex digits");
        // The line number goes along with the event, so a later message can point back to it.
        RecordEvent e{w[0] == "t" ? RecordEvent::Kind::Submitted : RecordEvent::Kind::Slid, *path, {}, 0, lineNo_};
        if (w[0] == "t") {
            auto text = fromHex(w[2]);
            if (!text) return fail("the text is not written as x and hex digits");
            e.text = *text;
        } else {
            auto v = number<float>(w[2]);
            if (!v) return fail("the slider's value is not a number");
            e.value = *v;
        }
        frame_.events.push_back(std::move(e));
        return true;
    }
    if (w[0] == "c" && w.size() == 1) {
        frame_.events.push_back({RecordEvent::Kind::AdvertClosed, {}, {}, 0, lineNo_});
        return true;
    }
    if (w[0] == "i") {
        if (w.size() != 4) return fail("use 'i THROTTLE STEERING BRAKE'");
        std::array<float, 3> v{};
        for (std::size_t k = 0; k < 3; ++k) {
            auto n = number<float>(w[k + 1]);
            if (!n) return fail("a driving input is not a number");
            v[k] = *n;
        }
        // A second 'i' line in the same frame replaces the first, while events add up in their
        // order.
        frame_.input = v;
        return true;
    }
    if (w[0] == "f") {
        // The count is tested first, so a missing number and a bad one give the same message.
        auto s = w.size() == 2 ? number<double>(w[1]) : std::nullopt;
        // The window holds a frame to a tenth of a second; a second is plenty.
        if (!s || *s <= 0 || *s > 1) return fail("use 'f SECONDS', more than 0 and at most 1");
        frame_.seconds = *s;
        frame_.line = lineNo_;
        // Closes the frame: 'p Play', 'i 1 0 0' and 'f 0.02' make one frame of 0.02 s with one
        // event and one input. The reset after the move gives the next frame a clean start.
        record_.frames.push_back(std::move(frame_));
        frame_ = {};
        return true;
    }
    if (w[0] == "end" && w.size() == 1) {
        // Events and input belong to the frame whose 'f' line follows them, so 'end' may come only
        // when none are waiting.
        if (!frame_.events.empty() || frame_.input) return fail("'end' in the middle of a frame");
        record_.ended = true;
        return true;
    }
    return fail(fmt::format("'{}' is not a line of a frame (p, t, s, c, i, f, end)", w[0]));
}

// Can be used once, since it consumes text_ and moves the record out. A record cut off after
// 'begin' is still returned, without `ended` being set here; what was gathered for an unfinished
// frame is dropped.
std::optional<SessionRecord> Reader::read(std::string& error) {
    bool versioned = false;
    while (!text_.empty()) {
        auto eol = text_.find('\n');
        // A last line without its newline is where the recording was cut.
        if (eol == std::string_view::npos) break;
        std::string_view line = text_.substr(0, eol);
        // The newline goes too, so the next search begins at the next line.
        text_.remove_prefix(eol + 1);
        ++lineNo_;
        if (!versioned) {
            auto w = words(line);
            if (w.size() != 2 || w[0] != kMagic) {
                fail("this is not a vanride record (it starts with 'vanride-record VERSION')");
                break;
            }
            auto v = number<int>(w[1]);
            // Versions must match exactly; an older record is refused just like a newer one.
            if (!v || *v != SessionRecord::kVersion) {
                fail(fmt::format("a record of version {}; this vanride reads version {}", w[1],
                                 SessionRecord::kVersion));
                break;
            }
            versioned = true;
            continue;
        }
        if (!(begun_ ? body(line) : header(line))) break;
    }
    // Asks for an empty error_ first, so a fault met in the header is not replaced by the more
    // general message.
    if (error_.empty() && !begun_)
        fail(versioned ? "the record ends inside its header" : "the record is empty");
    if (!error_.empty()) {
        error = error_;
        return std::nullopt;
    }
    return std::move(record_);
}

}  // namespace

std::string SessionRecord::headerText() const {
    std::string out = fmt::format("{} {}\n", kMagic, kVersion);
    out += fmt::format("build {}\ncontent {}\nseed {}\n", hexText(build), hexText(content), seed);
    // Scene and level are written only when set, and a reader that meets no such line leaves them
    // unset.
    if (scene) out += fmt::format("scene {}\n", hexText(*scene));
    if (level) out += fmt::format("level {}\n", *level);
    out += fmt::format("ads {} {}\noffline {}\nphysics {}\n", ads ? "present" : "absent", advertSeconds,
                       offline ? 1 : 0, physicsName(physics));
    out += fmt::format("memory {}\ninternet {}\nculture {}\nutc-offset {}\nclock {}\n", memoryMB, internet ? 1 : 0,
                       hexText(culture), utcOffset, clockMicros);
    for (const PrefsEntry& e : store) {
        // The kind picks both the word on the line and the type taken from the value, so the two
        // must agree; std::get throws if they do not.
        switch (e.kind()) {
            case PrefsKind::Int: out += fmt::format("store int {} {}\n", hexText(e.key), std::get<std::int32_t>(e.value)); break;
            case PrefsKind::Float: out += fmt::format("store float {} {}\n", hexText(e.key), std::get<float>(e.value)); break;
            case PrefsKind::String:
                out += fmt::format("store string {} {}\n", hexText(e.key), hexText(std::get<std::string>(e.value)));
                break;
        }
    }
    out += "begin\n";
    return out;
}

std::optional<SessionRecord> SessionRecord::parse(std::string_view text, const std::string& fileName,
                                                  std::string& error) {
    // The reader lives only for this statement, which is enough: the record copies its strings and
    // keeps no view of `text`.
    return Reader(text, fileName).read(error);
}

std::optional<SessionRecord> SessionRecord::load(const std::filesystem::path& file, std::string& error) {
    std::error_code ec;
    if (std::filesystem::is_directory(file, ec)) {
        error = fmt::format("{}: the record is a folder, not a file", file.string());
        return std::nullopt;
    }
    std::ifstream in(file, std::ios::binary);
    std::string text;
    if (in) {
        // Room for one byte more than allowed, so a file over the limit is noticed without being
        // read to its end.
        text.resize(kMaxBytes + 1);
        in.read(text.data(), static_cast<std::streamsize>(text.size()));
        text.resize(static_cast<std::size_t>(in.gcount()));
    }
    // Reading up to the end of a shorter file sets the fail bit as well, so only bad() tells of a
    // true read error.
    if (!in.is_open() || in.bad()) {
        error = fmt::format("{}: the record cannot be read", file.string());
        return std::nullopt;
    }
    if (text.size() > kMaxBytes) {
        error = fmt::format("{}: the record is longer than {} bytes", file.string(), kMaxBytes);
        return std::nullopt;
    }
    return parse(text, file.string(), error);
}

std::string contentHash(const std::filesystem::path& dir) {
    // FNV-1a over each regular file's path from the folder, its length and
    // its bytes, in the order of the paths.
    std::vector<std::filesystem::path> files;
    std::error_code ec;
    // With `ec` passed in, a folder that cannot be opened or a step that fails ends the walk
    // without throwing. Paths are kept relative, so moving the folder does not change the hash.
    for (std::filesystem::recursive_directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
        if (it->is_regular_file(ec)) files.push_back(it->path().lexically_relative(dir));
    // The order in which a directory is walked is not specified, so without sorting the same files
    // could give different hashes.
    std::sort(files.begin(), files.end());
    std::uint64_t h = 14695981039346656037ull;
    // Each byte goes in by xor first and multiplication second, which is what makes it FNV-1a; the
    // product wraps at 64 bits.
    auto mix = [&](std::string_view bytes) {
        for (unsigned char c : bytes) {
            h ^= c;
            h *= 1099511628211ull;
        }
    };
    std::string buffer(1 << 16, '\0');
    for (const auto& rel : files) {
        mix(rel.generic_string());
        // The zero byte parts the path from the contents: without it a file 'a' holding 'bc' and a
        // file 'ab' holding 'c' would feed in the same bytes. The length 1 is needed, as the
        // literal alone would make an empty view.
        mix(std::string_view("\0", 1));
        std::ifstream in(dir / rel, std::ios::binary);
        std::uint64_t size = 0;
        // The last read comes up short and fails the stream, but gcount() still tells how many
        // bytes arrived, and those are mixed in before the loop ends.
        while (in) {
            in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
            const auto n = static_cast<std::size_t>(in.gcount());
            mix(std::string_view(buffer.data(), n));
            size += n;
        }
        // The length follows the contents, since it is known only after reading them.
        mix(fmt::format("{}", size));
    }
    return fmt::format("{:016x}", h);
}

// Returns a recorder whose header is already in the file, or null with the reason in `error`.
std::unique_ptr<SessionRecorder> SessionRecorder::open(const std::filesystem::path& file, const SessionRecord& header,
                                                       std::string& error) {
    std::unique_ptr<SessionRecorder> recorder(new SessionRecorder(file));
    if (!recorder->out_) {
        error = fmt::format("{}: the record cannot be written", file.string());
        return nullptr;
    }
    recorder->write(header.headerText());
    // Written text may sit in the stream's buffer, so a full disk might show only on a flush.
    // Flushing here reports it before the first frame.
    recorder->out_.flush();
    if (!recorder->out_) {
        error = fmt::format("{}: the record cannot be written", file.string());
        return nullptr;
    }
    return recorder;
}

// Writes no 'end' line; only finish() does, so a recorder destroyed without it leaves a record
// that reads as cut off.
SessionRecorder::~SessionRecorder() = default;

// The first failure is logged and remembered, and later calls return at once, so a broken file
// gives one message and not one for each frame.
void SessionRecorder::write(std::string_view text) {
    if (failed_) return;
    out_.write(text.data(), static_cast<std::streamsize>(text.size()));
    if (!out_) {
        failed_ = true;
        Log::error("Record: " + file_.string() + " could not be written; the record ends here");
    }
}

void SessionRecorder::pressed(std::string_view path) {
    // A path with a line break in it could not be read back; none of the
    // game's objects has one.
    if (hasControl(path) || path.empty()) return;
    // Written raw, as the reader takes the rest of the line for the path. Events wait in pending_
    // until beforeFrame() writes them ahead of their frame.
    pending_ += "p ";
    pending_ += path;
    pending_ += '\n';
}

void SessionRecorder::submitted(std::string_view path, std::string_view text) {
    if (path.empty()) return;
    // Both go out in hex, so spaces in the path or line breaks in the text leave the line at three
    // words.
    pending_ += fmt::format("t {} {}\n", hexText(path), hexText(text));
}

void SessionRecorder::slid(std::string_view path, float value) {
    // The reader refuses a value that is not finite, and one such line would make it reject the
    // whole record.
    if (path.empty() || !std::isfinite(value)) return;
    pending_ += fmt::format("s {} {}\n", hexText(path), value);
}

void SessionRecorder::advertClosed() { pending_ += "c\n"; }

// Call it right before the frame runs and afterFrame() right after. The 'f' line is thus on file
// before the frame starts, and a crash inside that frame still leaves it in the record.
void SessionRecorder::beforeFrame(double seconds, const VehicleController* van) {
    if (van) {
        std::array<float, 3> now{van->throttle, van->steering, van->brake};
        // Input is written only when it differs from what the last frame left behind, when the van
        // is another one, or when there was none. If a frame ends with throttle 0.5 and it is 1 by
        // the next call, the line is 'i 1 ...'; if it is still 0.5, there is no line.
        if (van != van_ || !left_ || *left_ != now)
            pending_ += fmt::format("i {} {} {}\n", now[0], now[1], now[2]);
    }
    pending_ += fmt::format("f {}\n", seconds);
    write(pending_);
    pending_.clear();
    // Flushed each frame, so that what has been recorded does not wait in the stream's buffer if
    // the program dies.
    if (!failed_) out_.flush();
}

void SessionRecorder::afterFrame(const VehicleController* van) {
    // Kept only to be compared with the next van, not to be read through, so it does no harm if
    // that van is gone by then.
    van_ = van;
    // Taken after the frame, so changes that the frame itself made to the inputs are not mistaken
    // for new input. Without a van it is cleared, which forces an 'i' line once there is one
    // again.
    if (van) left_ = std::array<float, 3>{van->throttle, van->steering, van->brake};
    else left_.reset();
}

void SessionRecorder::finish() {
    // Presses after the last frame changed nothing that ran.
    pending_.clear();
    write("end\n");
    if (!failed_) out_.flush();
}

}  // namespace vanride
