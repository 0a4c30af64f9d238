// The shipped game heard as a new player hears it: played headless through
// OpenAL's loopback device with the autoplay at the wheel, its mixed output
// measured second by second.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <set>
#include <sstream>
#include <string>

#include "app/HeardRun.h"
#include "platform/AudioListener.h"

namespace vanride {
namespace {

// The voice lines of the shipped level content.
const std::set<std::string> kVoiceLines = {
    "LoBhai",      "JaldiAio",    "GPMSound", "BurgarRate",        "SamosaSound", "BhaiYheStoph",   "Terminal",
    "DriverBhais", "pikpersnL2S", "RukoBhai", "AttentionZooSound", "FemailB",     "ShakaLakaSound",
};
const std::set<std::string> kLevelTracks = {"Music1", "Music2", "Music3"};
constexpr double kSilenceDb = -60;  // a second below this is silence to a player

HeardRun::Options shipped(const std::string& scene) {
    HeardRun::Options options;
    options.contentDir = VANRIDE_CONTENT_DIR;
    options.scene = scene;
    return options;
}

class HeardGame : public ::testing::Test {
protected:
    void TearDown() override {
        AudioListener::setVolume(1);
        AudioListener::setSoundVolume(1);
        AudioListener::setMusicVolume(1);
    }
    // The seconds of the run and their RMS, for a failure's message.
    static std::string table(const HeardRun& run) {
        std::ostringstream out;
        for (int s = 0; s < static_cast<int>(run.meter().seconds()); ++s)
            out << s << ": " << run.meter().between(s, s + 1).rmsDb << " dB\n";
        for (const auto& start : run.audio().starts()) out << start.clip << " at " << run.secondsAt(start) << " s\n";
        return out.str();
    }
};

TEST_F(HeardGame, TheFirstLevelIsHeardThroughItsFirstStopAndItsFirstVoiceLine) {
    HeardRun::Options options = shipped("GamePlay");
    options.level = 0;  // the first place of the level list: what a new player plays first
    HeardRun run(options);
    std::string error;
    ASSERT_TRUE(run.start(error)) << error;

    // On until the first stop has handed the van back (its background track
    // starts then) and the first voice line has been heard to its end.
    std::optional<OpenAlAudio::Start> track, voice;
    while (run.time() < 300) {
        run.frame();
        for (const auto& start : run.audio().starts()) {
            if (!track && kLevelTracks.count(start.clip)) track = start;
            if (!voice && kVoiceLines.count(start.clip)) voice = start;
        }
        if (track && voice && run.meter().seconds() > std::max(run.secondsAt(*track) + 5,
                                                               run.secondsAt(*voice) + voice->seconds + 0.5))
            break;
    }
    ASSERT_FALSE(run.autoplayStopped()) << run.autoplayError();
    ASSERT_TRUE(track) << "no background track after the first stop\n" << table(run);
    ASSERT_TRUE(voice) << "no voice line\n" << table(run);

    // Never silent after the intro's first second.
    for (int s = 1; s + 1 <= static_cast<int>(run.meter().seconds()); ++s)
        EXPECT_GT(run.meter().between(s, s + 1).rmsDb, kSilenceDb) << "second " << s << " is silent\n" << table(run);

    // Every voice line heard so far stands out: its stretch at least 12 dB
    // over the second before it.
    int voices = 0;
    for (const auto& start : run.audio().starts()) {
        if (!kVoiceLines.count(start.clip)) continue;
        const double t = run.secondsAt(start);
        if (t + start.seconds > run.meter().seconds()) continue;
        ++voices;
        ASSERT_GT(start.seconds, 0.3) << start.clip;
        const double line = run.meter().between(t, t + start.seconds).rmsDb;
        const double before = run.meter().between(t - 1, t).rmsDb;
        EXPECT_GE(line - before, 12) << start.clip << " at " << t << " s: " << line << " dB after " << before
                                     << " dB\n" << table(run);
    }
    EXPECT_GE(voices, 1);

    // The background track is heard: the mix rises when it starts after the
    // stop, over the engine and the ambience it joins.
    const double t = run.secondsAt(*track);
    const double without = run.meter().between(t - 3, t - 1).rmsDb;
    const double with = run.meter().between(t + 1, t + 4).rmsDb;
    EXPECT_GE(with - without, 2) << track->clip << " at " << t << " s: " << with << " dB after " << without
                                 << " dB\n" << table(run);
    EXPECT_TRUE(track->music);
}

TEST_F(HeardGame, TheMenuIsHeardWithTheDefaultSliders) {
    HeardRun::Options options = shipped("MainMenu");
    options.autoplay = false;  // nobody presses anything: the menu as it opens
    HeardRun run(options);
    std::string error;
    ASSERT_TRUE(run.start(error)) << error;
    run.runFor(6);
    EXPECT_FLOAT_EQ(AudioListener::musicVolume(), 0.6f);
    EXPECT_FLOAT_EQ(AudioListener::soundVolume(), 1.0f);
    const Level menu = run.meter().between(1, 6);
    EXPECT_GE(menu.rmsDb, -30) << table(run);
    EXPECT_LT(menu.peakDb, -0.5) << "the menu's music clips";
}

TEST_F(HeardGame, TheSplashOpensWithASting) {
    HeardRun::Options options = shipped("Boot");
    options.autoplay = false;
    HeardRun run(options);
    std::string error;
    ASSERT_TRUE(run.start(error)) << error;
    run.runFor(2);
    EXPECT_GT(run.meter().between(0, 1).rmsDb, -30) << table(run);
}

// The stored sliders act on the level's sources: the music slider on its
// tracks, the sound slider on everything else.
TEST_F(HeardGame, TheStoredSlidersActOnTheLevel) {
    struct Case {
        float sound, music;
    };
    auto intro = [&](Case c) {
        HeardRun::Options options = shipped("GamePlay");
        options.stored = {{"SoundVolume", c.sound}, {"MusicVolume", c.music}};
        HeardRun run(options);
        std::string error;
        EXPECT_TRUE(run.start(error)) << error;
        run.runFor(8);
        return run.meter().between(1, 8).rmsDb;  // the intro: its track over the ambience
    };
    const double full = intro({1, 1});
    const double noMusic = intro({1, 0});
    const double nothing = intro({0, 0});
    const double quieterMusic = intro({1, 0.5f});
    EXPECT_LT(noMusic, full - 10) << "the music slider at 0 leaves the intro's track playing";
    EXPECT_GT(noMusic, kSilenceDb) << "the music slider silenced the ambience too";
    EXPECT_LT(nothing, -90) << "both sliders at 0 leave something playing";
    EXPECT_LT(quieterMusic, full - 2);
    EXPECT_GT(quieterMusic, noMusic + 2);
}

}  // namespace
}  // namespace vanride
