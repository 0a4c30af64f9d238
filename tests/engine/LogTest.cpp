/*
 * Checks that a log message stays on one line however many control characters it carries. A table
 * of messages with their expected escaped text is run through the capture sink and through
 * Log::oneLine, which must agree. The console is tested apart, by pointing stderr at a temporary
 * file and comparing all the bytes written.
 */
#include "platform/Log.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "platform/Time.h"
#include "support/LogCapture.h"

namespace vanride {
namespace {

struct EscapeCase {
    const char* name;
    std::string message;
    std::string written;
};

// googletest finds this by argument-dependent lookup, so it must stay in the namespace of
// EscapeCase.
void PrintTo(const EscapeCase& c, std::ostream* out) { *out << c.name; }

// The explicit length of 10 in the Nul case keeps the text after the zero byte; a plain literal
// would end at "nul".
const EscapeCase kEscapeCases[] = {
    {"Plain", "Loading scene 1 \"MainMenu\"", "Loading scene 1 \"MainMenu\""},
    {"LineBreak", "*** in database main ***\nPage 1: bad", "*** in database main ***\\nPage 1: bad"},
    {"CarriageReturn", "one\r\ntwo", "one\\r\\ntwo"},
    {"Tab", "a\tb", "a\\tb"},
    {"Nul", std::string("nul\0inside", 10), "nul\\x00inside"},
    {"Escape", "\x1b[2Jcleared", "\\x1b[2Jcleared"},
    {"Delete", "rub\x7fout", "rub\\x7fout"},
    {"TrailingBreak", "ends\n", "ends\\n"},
    {"Utf8Untouched", "Zo\xC3\xAB \xE2\x82\xAC 5", "Zo\xC3\xAB \xE2\x82\xAC 5"},
    {"BackslashUntouched", "C:\\path", "C:\\path"},
};

class LogEscapes : public ::testing::TestWithParam<EscapeCase> {};

TEST_P(LogEscapes, EverySinkGetsOneLine) {
    test::LogCapture log;
    Log::error(GetParam().message);
    Log::info(GetParam().message);
    ASSERT_EQ(log.lines().size(), 2u);
    for (const auto& line : log.lines()) {
        EXPECT_EQ(line.message, GetParam().written);
        EXPECT_EQ(line.message.find('\n'), std::string::npos);
    }
    EXPECT_EQ(log.lines()[0].level, LogLevel::Error);
    EXPECT_EQ(Log::oneLine(GetParam().message), GetParam().written);
}

// The names become part of the test names, so they must be unique and hold only letters and
// digits.
INSTANTIATE_TEST_SUITE_P(Messages, LogEscapes, ::testing::ValuesIn(kEscapeCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Runs `body` with the log's console going to a file; returns what it wrote.
template <typename Body>
std::string consoleOutput(Body body) {
    std::FILE* capture = std::tmpfile();
    EXPECT_NE(capture, nullptr);
    // Text still buffered must leave before the switch, or it would land in the capture.
    std::fflush(stderr);
    int saved = ::dup(STDERR_FILENO);
    ::dup2(::fileno(capture), STDERR_FILENO);
    Log::setConsole(true);
    body();
    // Flushed while descriptor 2 still points at the file.
    std::fflush(stderr);
    ::dup2(saved, STDERR_FILENO);
    ::close(saved);
    std::string out;
    // The duplicated descriptor shares its offset with the capture, which now stands at the end.
    std::rewind(capture);
    for (int c; (c = std::fgetc(capture)) != EOF;) out += static_cast<char>(c);
    std::fclose(capture);
    return out;
}

TEST(LogConsole, EachMessageIsOneLineWhateverItCarries) {
    std::string out = consoleOutput([] {
        Log::error("integrity check failed: *** in database main ***\nPage 1: bad");
        Log::warning(std::string("name \"a\0b\"", 10));
        Log::info("done");
    });
    // Read after logging, so the match needs a clock that stands still between frames.
    const double t = Time::time();
    EXPECT_EQ(out, Log::formatLine(LogLevel::Error, t,
                                   "integrity check failed: *** in database main ***\\nPage 1: bad") +
                       "\n" + Log::formatLine(LogLevel::Warning, t, "name \"a\\x00b\"") + "\n" +
                       Log::formatLine(LogLevel::Info, t, "done") + "\n");
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 3);
}

}  // namespace
}  // namespace vanride
