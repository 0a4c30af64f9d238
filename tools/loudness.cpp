// vanride-loudness: plays the game headless through OpenAL's loopback device
// and prints how loud each second of the mixed sound is, with the clips that
// started in it. No sound card is needed; the game clock sets the pace, so a
// minute of a level takes a second or two.
//
//   vanride-loudness --scene GamePlay --level 0 --seconds 90
//   vanride-loudness --scene MainMenu --seconds 10 --music 0.3
//
// Each line: the second, its RMS and peak in dB of full scale, and what
// started ("*" marks music). Digital silence prints as -120. Then each clip
// that started, with the level over its length, the level of the second
// before it and the rise between them.
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/HeardRun.h"
#include "engine/Engine.h"
#include "platform/Log.h"

namespace {

const char* kUsage =
    "usage: vanride-loudness [--scene NAME] [--level N] [--seconds S] [--sound V] [--music V]\n"
    "                        [--content DIR] [--no-autoplay] [--log]\n"
    "  --scene NAME   the scene to start in: Boot (default), MainMenu or GamePlay\n"
    "  --level N      the level list's place for GamePlay, 0 to 4 (default 0)\n"
    "  --seconds S    game seconds to play (default 60, at most 7200)\n"
    "  --sound V      the sound slider's stored value, 0 to 1\n"
    "  --music V      the music slider's stored value, 0 to 1\n"
    "  --content DIR  the content folder (default: the shipped one)\n"
    "  --no-autoplay  nobody at the wheel: the scene runs by itself\n"
    "  --log          print the game's log lines too\n";

std::optional<double> number(std::string_view text, double low, double high) {
    std::string s(text);
    char* end = nullptr;
    const double v = std::strtod(s.c_str(), &end);
    if (s.empty() || end != s.c_str() + s.size() || !(v >= low && v <= high)) return std::nullopt;
    return v;
}

int fail(const std::string& line) {
    std::fprintf(stderr, "vanride-loudness: %s\n", line.c_str());
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    using vanride::HeardRun;
    HeardRun::Options options;
    options.contentDir = VANRIDE_CONTENT_DIR;
    double seconds = 60;
    bool log = false;
    const std::vector<std::string_view> args(argv + 1, argv + argc);
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string_view a = args[i];
        const bool hasValue = i + 1 < args.size();
        auto value = [&](double low, double high) -> std::optional<double> {
            return hasValue ? number(args[++i], low, high) : std::nullopt;
        };
        if (a == "--help" || a == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        } else if (a == "--no-autoplay") {
            options.autoplay = false;
        } else if (a == "--log") {
            log = true;
        } else if (a == "--scene" && hasValue) {
            options.scene = std::string(args[++i]);
        } else if (a == "--content" && hasValue) {
            options.contentDir = std::string(args[++i]);
        } else if (a == "--level") {
            auto v = value(0, 4);
            if (!v || *v != static_cast<int>(*v)) return fail("--level takes a whole number from 0 to 4");
            options.level = static_cast<int>(*v);
        } else if (a == "--seconds") {
            auto v = value(1, 7200);
            if (!v) return fail("--seconds takes a number of seconds from 1 to 7200");
            seconds = *v;
        } else if (a == "--sound" || a == "--music") {
            auto v = value(0, 1);
            if (!v) return fail(std::string(a) + " takes a volume from 0 to 1");
            options.stored.emplace_back(a == "--sound" ? "SoundVolume" : "MusicVolume", static_cast<float>(*v));
        } else {
            return fail("unknown or incomplete option \"" + std::string(a) + "\" (try --help)");
        }
    }
    vanride::Log::setConsole(log);
    HeardRun run(options);
    std::string error;
    if (!run.start(error)) return fail(error);
    run.runFor(seconds);

    const auto& starts = run.audio().starts();
    std::size_t next = 0;
    std::printf("%6s %9s %9s  started\n", "second", "rms dB", "peak dB");
    for (int s = 0; s < static_cast<int>(run.meter().seconds()); ++s) {
        const vanride::Level level = run.meter().between(s, s + 1);
        std::string names;
        while (next < starts.size() && run.secondsAt(starts[next]) < s + 1) {
            names += (names.empty() ? "" : ", ") + starts[next].clip + (starts[next].music ? "*" : "");
            ++next;
        }
        std::printf("%6d %9.1f %9.1f  %s\n", s, level.rmsDb, level.peakDb, names.c_str());
    }
    // Each clip that started against the second before it: how far a cue
    // stands out of what was playing.
    std::printf("%8s %-20s %7s %9s %9s %7s\n", "at s", "clip", "length", "its dB", "before dB", "rise");
    for (const auto& start : starts) {
        const double t = run.secondsAt(start);
        if (t + start.seconds > run.meter().seconds()) continue;  // not heard to its end
        const double its = run.meter().between(t, t + start.seconds).rmsDb;
        const double before = run.meter().between(t - 1, t).rmsDb;
        std::printf("%8.2f %-20s %7.2f %9.1f %9.1f %+7.1f\n", t, (start.clip + (start.music ? "*" : "")).c_str(),
                    start.seconds, its, before, its - before);
    }
    const vanride::Level whole = run.meter().between(0, run.meter().seconds());
    std::printf("whole run: %.1f s, %.1f dB RMS, %.1f dB peak\n", run.meter().seconds(), whole.rmsDb, whole.peakDb);
    if (run.autoplayStopped() && !run.autoplayError().empty())
        std::printf("the autoplay stopped: %s\n", run.autoplayError().c_str());
    return 0;
}
