// Fuzz target: one file given to --replay. The reader either refuses it with
// one line that names the file and a line of it, or returns a record whose
// header, written again as the recorder writes it, reads back the same, and
// whose every frame has a length the replay can run. Any other outcome
// aborts, which the fuzzer reports.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "app/SessionRecord.h"

namespace {

bool sameHeader(const vanride::SessionRecord& a, const vanride::SessionRecord& b) {
    if (a.store.size() != b.store.size()) return false;
    for (std::size_t i = 0; i < a.store.size(); ++i) {
        if (a.store[i].key != b.store[i].key || a.store[i].kind() != b.store[i].kind()) return false;
        // A float is written to read back to itself.
        if (a.store[i].value != b.store[i].value) return false;
    }
    return a.build == b.build && a.content == b.content && a.seed == b.seed && a.scene == b.scene &&
           a.level == b.level && a.ads == b.ads && a.offline == b.offline && a.advertSeconds == b.advertSeconds &&
           a.physics == b.physics && a.memoryMB == b.memoryMB && a.internet == b.internet && a.culture == b.culture &&
           a.utcOffset == b.utcOffset && a.clockMicros == b.clockMicros;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::string error;
    auto record = vanride::SessionRecord::parse(text, "fuzz.txt", error);
    if (!record) {
        if (!error.starts_with("fuzz.txt:") || error.find('\n') != std::string::npos) std::abort();
        return 0;
    }
    if (!error.empty()) std::abort();
    for (const auto& frame : record->frames) {
        if (!(frame.seconds > 0 && frame.seconds <= 1)) std::abort();
        if (frame.input)
            for (float v : *frame.input)
                if (!std::isfinite(v)) std::abort();
    }
    std::string again;
    auto reread = vanride::SessionRecord::parse(record->headerText(), "again.txt", again);
    if (!reread || !sameHeader(*record, *reread) || !reread->frames.empty()) std::abort();
    return 0;
}
