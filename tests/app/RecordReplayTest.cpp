// A session recorded and played back: the record's reader, and whole runs of
// the program recording a scripted session and replaying it.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "app/SessionRecord.h"
#include "support/RecordedSession.h"

namespace {

using vanride::SessionRecord;

// An unset variable gives an empty string, so the fixture has one case to check for unset and
// empty alike.
std::string app() {
    const char* path = std::getenv("VANRIDE_APP");
    return path ? path : "";
}

// Reads the bytes as they are. A file that cannot be opened reads as empty text, so a run that
// wrote nothing shows up as a failed comparison and not as an exception.
std::string fileText(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// A closing newline adds no empty line, and a last line without one is kept: "a\nb" and "a\nb\n"
// both give two lines, and empty text gives none.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

// The two streams are kept apart because the trace goes to stdout and is compared byte for byte,
// while the log and the errors go to stderr.
struct Outcome {
    int code = -1;
    std::string out;  // stdout
    std::string err;  // stderr
};

// The arguments are the test's own constants, quoted for the shell.
Outcome run(const std::string& args, const std::filesystem::path& dir) {
    // Each run writes over the same two files, so the output is read into the Outcome before the
    // next run can replace it.
    const auto out = dir / "stdout.txt";
    const auto err = dir / "stderr.txt";
    const std::string command = "'" + app() + "' " + args + " >'" + out.string() + "' 2>'" + err.string() + "'";
    Outcome r;
    const int status = std::system(command.c_str());
    // The status holds more than the exit code; a command that did not end by exiting gives -1,
    // which none of the tests expects.
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.out = fileText(out);
    r.err = fileText(err);
    return r;
}

// Gives each test a directory of its own with the scripted session in it. The stores, records and
// traces of its runs are all made there and go with it in TearDown.
class RecordRun : public ::testing::Test {
protected:
    void SetUp() override {
        if (app().empty()) GTEST_SKIP() << "VANRIDE_APP is not set (run through ctest)";
        dir = std::filesystem::temp_directory_path() /
              ("vanride-record-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        std::ofstream(dir / "session.txt") << vanride::test::kRecordedSession;
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    // The quotes are part of the result, so this is for command lines only; code that opens a file
    // itself uses dir / name.
    std::string path(const char* name) const { return "'" + (dir / name).string() + "'"; }

    // Records the scripted session into record.txt, with the trace printed too.
    Outcome record() {
        return run("--headless --trace --script " + path("session.txt") + " --prefs " + path("a.sqlite") +
                       " --record " + path("record.txt"),
                   dir);
    }
    // Prints a store through the program itself, so two stores are compared by their values and
    // not by the bytes of their database files. Its exit code is dropped: a failed run shows as
    // differing or missing text.
    std::string prefs(const char* name) { return run("--print-prefs --prefs " + path(name), dir).out; }

    std::filesystem::path dir;
};

// Records once, then replays twice: onto a new store, which must end up equal to the recorded one,
// and without a store named.
TEST_F(RecordRun, AReplayPrintsTheRecordedTraceAndLeavesTheSameStore) {
    const Outcome recorded = record();
    ASSERT_EQ(recorded.code, 0) << recorded.err;
    const std::string record = fileText(dir / "record.txt");
    // What the player did is in the record, in the order done.
    const auto pause = record.find("\np UI/Controls/PauseBtn\n");
    const auto resume = record.find("\np UI/PasuedPanel/ResumeBtn\n");
    ASSERT_NE(pause, std::string::npos) << record;
    EXPECT_LT(pause, resume);
    EXPECT_NE(record.find("\ni 1 0 0\n"), std::string::npos);     // the throttle held
    EXPECT_NE(record.find("\ni 1 -0.1 0\n"), std::string::npos);  // and the turn toward the stop
    // The 'end' line closes a record whose session finished, as opposed to one cut short.
    EXPECT_TRUE(record.ends_with("\nend\n"));

    // The trace beside the record is the run's trace: into the level, the
    // adverts, the passenger stop and the pause.
    const std::string trace = fileText(dir / "record.txt.trace");
    EXPECT_EQ(trace, recorded.out);
    for (const char* event : {" load scene 2 \"GamePlay\"\n", " advert rewarded\n", " advert interstitial\n",
                              " enter Levels/Level2/ParkingpointL2 by Vans/Player2\n", " show Vans/Player2/PickCamera\n",
                              " show UI/PasuedPanel\n"})
        EXPECT_NE(trace.find(event), std::string::npos) << event << trace;
    // The loop above has found both events, so comparing their first positions really tells their
    // order.
    EXPECT_LT(trace.find(" enter Levels/Level2/ParkingpointL2 "), trace.find(" show UI/PasuedPanel\n"));

    // b.sqlite does not exist yet, so whatever it holds afterwards came from the replay.
    const Outcome replayed = run("--replay " + path("record.txt") + " --trace --prefs " + path("b.sqlite"), dir);
    ASSERT_EQ(replayed.code, 0) << replayed.err;
    EXPECT_EQ(replayed.out, trace);
    const std::string store = prefs("a.sqlite");
    // The session must have left something in the store; otherwise two empty listings would count
    // as equal.
    EXPECT_NE(store.find("Levels0\tint\t1"), std::string::npos) << store;
    EXPECT_EQ(prefs("b.sqlite"), store);

    // Without --prefs the replay plays on a store of its own, to the same trace.
    const Outcome inMemory = run("--replay " + path("record.txt") + " --trace", dir);
    EXPECT_EQ(inMemory.code, 0) << inMemory.err;
    EXPECT_EQ(inMemory.out, trace);
}

// The lines of the ad service's answers in a run's log (what was shown, not
// filled, finished, rewarded or closed), each with its game time.
std::vector<std::string> adAnswers(const std::string& log) {
    std::vector<std::string> out;
    for (const std::string& line : lines(log))
        if (line.find(" Ads: ") != std::string::npos) out.push_back(line);
    return out;
}

TEST_F(RecordRun, TheAdServiceAnswersTheReplayAsItAnsweredTheRecording) {
    // Recorded without --trace: the trace beside the record still shows
    // every advert request, as the replay's does.
    const Outcome recorded = run("--headless --script " + path("session.txt") + " --prefs " + path("a.sqlite") +
                                     " --record " + path("record.txt"),
                                 dir);
    ASSERT_EQ(recorded.code, 0) << recorded.err;
    // Nothing is printed on stdout without --trace, though the trace file beside the record is
    // written all the same.
    EXPECT_EQ(recorded.out, "");
    const Outcome replayed = run("--replay " + path("record.txt") + " --trace", dir);
    ASSERT_EQ(replayed.code, 0) << replayed.err;
    EXPECT_EQ(replayed.out, fileText(dir / "record.txt.trace"));

    // The record holds no answer of the ad service: they follow from its
    // requests, the game time, the record's 'ads' line and the adverts
    // closed, so the replay gets each one at the same time.
    const auto answers = adAnswers(recorded.err);
    // Each log line opens with its game time, so only the ending is compared. Finding both kinds
    // of advert here also keeps the comparison below from passing on two empty lists.
    for (const char* answer : {" Ads: rewarded finished, reward earned", " Ads: interstitial finished"})
        EXPECT_TRUE(std::any_of(answers.begin(), answers.end(),
                                [&](const std::string& l) { return l.ends_with(answer); }))
            << answer << "\n" << recorded.err;
    // The lines are compared with their times, so an answer that came a frame late would fail.
    EXPECT_EQ(adAnswers(replayed.err), answers);
}

TEST_F(RecordRun, ARecordStartsFromTheStoreAsItWas) {
    // A second session on the first one's store: the replay needs that store
    // as it was, and refuses one that moved on.
    ASSERT_EQ(record().code, 0);
    // The second session records to record.txt again, so the first record is moved aside; it is
    // needed at the end of the test.
    std::filesystem::rename(dir / "record.txt", dir / "first.txt");
    // This session starts from what the first one left in a.sqlite, and its record has to carry
    // those values.
    const Outcome second = run("--headless --seconds 8 --trace --prefs " + path("a.sqlite") + " --record " +
                               path("record.txt"),
                           dir);
    ASSERT_EQ(second.code, 0) << second.err;
    EXPECT_NE(fileText(dir / "record.txt").find("\nstore int x4c6576656c7330 1\n"), std::string::npos);
    // The replay begins with a store that does not exist, so the values the second session started
    // from can only come from the record's 'store' lines.
    const Outcome fresh = run("--replay " + path("record.txt") + " --trace --prefs " + path("c.sqlite"), dir);
    EXPECT_EQ(fresh.code, 0) << fresh.err;
    EXPECT_EQ(fresh.out, second.out);
    EXPECT_EQ(prefs("c.sqlite"), prefs("a.sqlite"));

    // The first record began on a new store, and a.sqlite has been through two sessions since. The
    // replay stops with code 2 rather than play on values the session never saw.
    const Outcome moved = run("--replay " + path("first.txt") + " --prefs " + path("a.sqlite"), dir);
    EXPECT_EQ(moved.code, 2);
    // The whole of stderr is compared, so the refusal must be the only thing written.
    EXPECT_EQ(moved.err, "vanride: the store " + (dir / "a.sqlite").string() + " is not the one " +
                             (dir / "first.txt").string() + " started from (give --prefs a new file)\n");
}

// Changes one header line of a good record at a time, so nothing but that line can be the cause of
// the refusal.
TEST_F(RecordRun, ARecordOfAnotherBuildOrContentIsRefusedInOneLine) {
    ASSERT_EQ(record().code, 0);
    const std::string record = fileText(dir / "record.txt");
    struct Case {
        std::string from, to, error;
    };
    // The added digits go right after the x, in front of the record's own: 39 is the character 9,
    // so the message must name a build beginning with 9, and 3030 gives content beginning with 00.
    const std::vector<Case> cases = {
        {"\nbuild x", "\nbuild x39", "was recorded by vanride 9"},
        {"\ncontent x", "\ncontent x3030", "was recorded on other content (00"},
    };
    for (const Case& c : cases) {
        std::string changed = record;
        changed.replace(changed.find(c.from), c.from.size(), c.to);
        std::ofstream(dir / "other.txt", std::ios::binary) << changed;
        const Outcome r = run("--replay " + path("other.txt"), dir);
        EXPECT_EQ(r.code, 2) << c.from;
        EXPECT_EQ(lines(r.err).size(), 1u) << r.err;
        // Only the start is compared, since the rest of the message depends on the build and
        // content under test.
        EXPECT_TRUE(r.err.starts_with("vanride: " + (dir / "other.txt").string() + " " + c.error)) << r.err;
        // The refusal comes before the first frame, so no trace has been printed.
        EXPECT_EQ(r.out, "");
    }
}

// Stands for a recording that was interrupted at some byte: past the header it must still replay,
// and before that it must fail cleanly.
TEST_F(RecordRun, ARecordCutAnywhereReplaysToTheCutOrFailsInOneLine) {
    ASSERT_EQ(record().code, 0);
    const std::string record = fileText(dir / "record.txt");
    const auto full = lines(fileText(dir / "record.txt.trace"));
    ASSERT_GT(full.size(), 10u);
    // The offset just past the header, 6 being the length of "begin\n". A cut at begin keeps the
    // header whole; one at begin - 1 loses its last newline and is refused.
    const std::size_t begin = record.find("begin\n") + 6;
    std::vector<std::size_t> cuts = {0, 1, 10, begin / 2, begin - 1, begin, begin + 3, record.size() / 2,
                                     record.size() - 5, record.size() - 1};
    // The seed is fixed, so a failing cut comes back when the test is run again.
    std::mt19937 random(24);
    // Both ends are included: 0 leaves an empty file and record.size() leaves the record whole.
    for (int i = 0; i < 12; ++i) cuts.push_back(std::uniform_int_distribution<std::size_t>(0, record.size())(random));
    for (std::size_t cut : cuts) {
        SCOPED_TRACE("cut at byte " + std::to_string(cut));
        std::ofstream(dir / "cut.txt", std::ios::binary) << record.substr(0, cut);
        const Outcome r = run("--replay " + path("cut.txt") + " --trace", dir);
        if (cut < begin) {
            // The header is what the replay needs to start at all.
            EXPECT_EQ(r.code, 2);
            EXPECT_EQ(lines(r.err).size(), 1u) << r.err;
            EXPECT_TRUE(r.err.starts_with("vanride: " + (dir / "cut.txt").string() + ":")) << r.err;
            continue;
        }
        ASSERT_EQ(r.code, 0) << r.err;
        // The replay's trace is the recorded one up to the cut, then the
        // closing save (and what leaving the scene there writes).
        const auto got = lines(r.out);
        std::size_t save = got.size();
        while (save > 0 && !got[save - 1].ends_with(" store saved")) --save;
        ASSERT_GT(save, 0u) << r.out;
        // save - 1 lines are compared, so this keeps full[k] inside the recorded trace.
        ASSERT_LE(save - 1, full.size());
        for (std::size_t k = 0; k + 1 < save; ++k) ASSERT_EQ(got[k], full[k]) << "trace line " << k + 1;
    }
}

// The reader alone: the record the recorder writes reads back, and every
// fault names its line.
SessionRecord sample() {
    // No field is left for the reader to fill by chance: each gets a value that the test below can
    // recognise.
    SessionRecord r;
    r.build = "1.2";
    r.content = "abc";
    r.seed = 7;
    r.scene = "GamePlay";
    r.level = 2;
    r.memoryMB = 512;
    r.culture = "de-DE";
    r.utcOffset = 3600;
    // Too large for 32 bits, so a reader that narrows the clock would be caught.
    r.clockMicros = 1798250380066509;
    r.advertSeconds = 2.5;
    // One value of each type. The text holds a space and a newline, which a format of lines and
    // spaced words can only carry if it encodes them.
    r.store = {{"Cash", std::int32_t{5}}, {"Name", std::string("a b\n")}, {"Vol", 0.25f}};
    return r;
}

TEST(SessionRecord, TheHeaderAndFramesReadBack) {
    // Two frames, each closed by its 'f' line: the first has a press, a closed advert and a
    // driving input, the second has nothing but its length.
    const std::string text = sample().headerText() + "p UI/A B\nc\ni 1 -0.5 0\nf 0.016666666666666666\nf 0.1\nend\n";
    std::string error;
    auto r = SessionRecord::parse(text, "r.txt", error);
    ASSERT_TRUE(r) << error;
    EXPECT_EQ(r->build, "1.2");
    EXPECT_EQ(r->content, "abc");
    EXPECT_EQ(r->seed, 7u);
    EXPECT_EQ(r->scene, "GamePlay");
    EXPECT_EQ(r->level, 2);
    EXPECT_EQ(r->memoryMB, 512);
    EXPECT_EQ(r->culture, "de-DE");
    EXPECT_EQ(r->utcOffset, 3600);
    EXPECT_EQ(r->clockMicros, 1798250380066509);
    EXPECT_EQ(r->advertSeconds, 2.5);
    ASSERT_EQ(r->store.size(), 3u);
    EXPECT_EQ(std::get<std::string>(r->store[1].value), "a b\n");
    EXPECT_EQ(std::get<float>(r->store[2].value), 0.25f);
    ASSERT_EQ(r->frames.size(), 2u);
    // The 'i' line is not counted as an event; it fills the frame's input instead.
    ASSERT_EQ(r->frames[0].events.size(), 2u);
    EXPECT_EQ(r->frames[0].events[0].path, "UI/A B");
    EXPECT_EQ(r->frames[0].events[1].kind, vanride::RecordEvent::Kind::AdvertClosed);
    EXPECT_EQ(r->frames[0].input, (std::array<float, 3>{1, -0.5f, 0}));
    // Compared exactly: the decimal text must read back to the very same double, or a replay's
    // game time would drift from the recording.
    EXPECT_EQ(r->frames[0].seconds, 1.0 / 60);
    // A frame without an 'i' line has no input at all; the one from the frame before is not
    // carried over.
    EXPECT_FALSE(r->frames[1].input);
    EXPECT_TRUE(r->ended);
}

TEST(SessionRecord, AFaultNamesItsLine) {
    const std::string header = sample().headerText();
    // The frame faults are placed by counting from here: the first line after the header is
    // headerLines + 1.
    const std::size_t headerLines = lines(header).size();
    struct Case {
        std::string text;
        std::string error;
    };
    const std::vector<Case> cases = {
        {"", "r.txt:0: the record is empty"},
        {"hello\n", "r.txt:1: this is not a vanride record (it starts with 'vanride-record VERSION')"},
        {"vanride-record 2\n", "r.txt:1: a record of version 2; this vanride reads version 1"},
        {"vanride-record 1\nseed 1\n", "r.txt:2: the record ends inside its header"},
        {"vanride-record 1\nbegin\n", "r.txt:2: the header has no 'build' line"},
        {"vanride-record 1\nseed x\n", "r.txt:2: the seed is not a whole number"},
        {"vanride-record 1\nseed 1\nseed 1\n", "r.txt:3: a second 'seed' line"},
        {"vanride-record 1\nlevel 9\n", "r.txt:2: the level is not one from 0 to 4"},
        {"vanride-record 1\nbuild 12\n", "r.txt:2: 'build' is not written as x and hex digits"},
        {"vanride-record 1\nstore int x41 1\nstore int x41 2\n", "r.txt:3: the store holds this key twice"},
        {"vanride-record 1\nweather 3\n", "r.txt:2: 'weather' is not a line of the header"},
        {header + "f 0\n", "r.txt:" + std::to_string(headerLines + 1) + ": use 'f SECONDS', more than 0 and at most 1"},
        {header + "f nan\n", "r.txt:" + std::to_string(headerLines + 1) + ": use 'f SECONDS', more than 0 and at most 1"},
        {header + "f 0.1\ni 1 x 0\n", "r.txt:" + std::to_string(headerLines + 2) + ": a driving input is not a number"},
        {header + "f 0.1\nz\n",
         "r.txt:" + std::to_string(headerLines + 2) + ": 'z' is not a line of a frame (p, t, s, c, i, f, end)"},
        {header + "p A\nend\n", "r.txt:" + std::to_string(headerLines + 2) + ": 'end' in the middle of a frame"},
        {header + "end\nf 0.1\n", "r.txt:" + std::to_string(headerLines + 2) + ": a line after 'end'"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(SessionRecord::parse(c.text, "r.txt", error)) << c.text;
        EXPECT_EQ(error, c.error) << c.text;
    }
}

// Does for the reader alone, and at each byte, what the runs above do at chosen cuts.
TEST(SessionRecord, ACutRecordKeepsEveryWholeFrame) {
    const std::string text = sample().headerText() + "p A\nf 0.1\ni 1 0 0\nf 0.2\np B\nf 0.3\nend\n";
    std::string error;
    const auto whole = SessionRecord::parse(text, "r.txt", error);
    ASSERT_TRUE(whole) << error;
    const std::size_t begin = text.find("begin\n") + 6;
    // Goes up to text.size() itself, so the last round parses the uncut record.
    for (std::size_t cut = 0; cut <= text.size(); ++cut) {
        SCOPED_TRACE("cut at byte " + std::to_string(cut));
        std::string why;
        const auto r = SessionRecord::parse(text.substr(0, cut), "r.txt", why);
        if (cut < begin) {
            EXPECT_FALSE(r);
            EXPECT_TRUE(why.starts_with("r.txt:")) << why;
            EXPECT_EQ(why.find('\n'), std::string::npos) << why;
            continue;
        }
        ASSERT_TRUE(r) << why;
        // Exactly the frames whose 'f' line is whole.
        std::size_t frames = 0;
        // The search starts at the newline that ends 'begin', since a frame may open with its 'f'
        // line. A frame counts only if the newline closing that line is kept: with it at offset
        // 100, a cut at 100 drops the frame and a cut at 101 keeps it.
        for (std::size_t at = text.find("\nf ", begin - 1); at != std::string::npos && text.find('\n', at + 1) < cut;
             at = text.find("\nf ", at + 1))
            ++frames;
        ASSERT_EQ(r->frames.size(), frames);
        for (std::size_t k = 0; k < frames; ++k) {
            // A length cut in the middle, such as "f 0.", must not turn into a frame with a
            // shorter time.
            EXPECT_EQ(r->frames[k].seconds, whole->frames[k].seconds);
            EXPECT_EQ(r->frames[k].events.size(), whole->frames[k].events.size());
        }
        // Even a cut that loses only the newline after 'end' leaves the record unended.
        EXPECT_EQ(r->ended, cut == text.size());
    }
}

}  // namespace
