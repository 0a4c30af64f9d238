/*
 * Checks clip decoding, the clip part of the content check, the OpenAL backend and the loudness
 * meter, mostly by rendering sound into memory and measuring it. The fixture builds a world, adds
 * the backend to its engine and registers a few shipped clips. A test then changes sources,
 * volumes or cameras, runs a frame so that the backend sees the change, and renders samples whose
 * loudness it compares, along with the state the backend reports. The volumes of AudioListener are
 * static and outlast a world, so they are set back after each fixture test.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "app/GameClasses.h"
#include "audio/ClipDecoder.h"
#include "audio/Loudness.h"
#include "audio/OpenAlAudio.h"
#include "engine/content/ClassRegistry.h"
#include "engine/content/Content.h"
#include "engine/content/SceneLoader.h"
#include "engine/scene/Scene.h"
#include "platform/AudioListener.h"
#include "platform/AudioSource.h"
#include "platform/Camera.h"
#include "platform/RigidBody.h"
#include "platform/VehicleController.h"
#include "support/TestWorld.h"

namespace vanride {
namespace {

namespace fs = std::filesystem;
constexpr int kRate = 22050;  // the loopback device's rate, and the clips'

fs::path contentDir() { return VANRIDE_CONTENT_DIR; }

// Returns a path in a folder of this process's own. The folder and its audio subfolder are
// created, the named file is not, so a test can also use the path of a file that does not exist.
fs::path scratch(const std::string& name) {
    fs::path dir = fs::temp_directory_path() / ("vanride-audio-" + std::to_string(::getpid()));
    fs::create_directories(dir / "audio");
    return dir / name;
}

TEST(ClipDecoderTest, ShippedClipsDecodeToMonoSound) {
    std::string error;
    auto clip = decodeClip(contentDir() / "audio/music1.ogg", error);
    ASSERT_TRUE(clip) << error;
    EXPECT_EQ(clip->channels, 1);
    EXPECT_EQ(clip->sampleRate, kRate);
    EXPECT_GT(clip->seconds(), 10);
    // Silence of the right length would pass the checks above.
    EXPECT_TRUE(std::any_of(clip->samples.begin(), clip->samples.end(), [](std::int16_t s) { return s != 0; }));
}

TEST(ClipDecoderTest, MissingAndCorruptFilesSayWhy) {
    EXPECT_EQ(clipFault(scratch("audio/none.ogg")), "no such file");
    const fs::path bad = scratch("audio/bad.ogg");
    // The text opens with the four letters every Ogg page starts with, so looking at those alone
    // would not be enough to refuse it.
    std::ofstream(bad) << "OggS but not really a sound file at all";
    const std::string why = clipFault(bad);
    // Searching backwards from position 0 can only match at the start, which makes this a prefix
    // test; what follows the prefix is left open.
    EXPECT_EQ(why.rfind("not a sound file", 0), 0u) << why;
    // An empty string means no fault.
    EXPECT_EQ(clipFault(contentDir() / "audio/indicator.ogg"), "");
}

TEST(ClipContentCheckTest, EveryClipFileMustExistAndDecode) {
    const fs::path dir = scratch("content");
    fs::create_directories(dir / "audio");
    std::ofstream(dir / "build.json") << R"({"scenes": [{"index": 0, "name": "Boot", "file": "Boot.json"}]})";
    std::ofstream(dir / "Boot.json") << R"({"assets": {"audioClips": [
        {"name": "Horn", "file": "audio/horn.ogg"},
        {"name": "Broken", "file": "audio/broken.ogg"},
        {"name": "Tick", "file": "audio/tick.ogg"},
        {"name": "Quiet"}]}, "objects": []})";
    std::ofstream(dir / "audio/broken.ogg") << "no sound in here";
    // Without overwrite_existing the copy would fail when the test is repeated in the same
    // process, as the folder is still there.
    fs::copy_file(contentDir() / "audio/indicator.ogg", dir / "audio/tick.ogg", fs::copy_options::overwrite_existing);
    // An empty registry is enough here: the scene has no objects whose component types would have
    // to be found.
    ClassRegistry classes;
    std::ostringstream out;
    // The result counts the faults: Horn has no file and Broken cannot be decoded. Tick decodes,
    // and Quiet names no file, which is no fault.
    EXPECT_EQ(checkContent(dir, classes, out, clipFault), 2);
    const std::string text = out.str();
    EXPECT_NE(text.find(": assets.audioClips \"Horn\": file \"audio/horn.ogg\": no such file\n"), std::string::npos) << text;
    EXPECT_NE(text.find(": assets.audioClips \"Broken\": file \"audio/broken.ogg\": not a sound file"), std::string::npos) << text;
    EXPECT_EQ(text.find("Tick"), std::string::npos) << text;
    EXPECT_NE(text.find("Boot.json"), std::string::npos) << text;
    // Without the clip check the same content is clean: the check is what finds them.
    std::ostringstream plain;
    EXPECT_EQ(checkContent(dir, classes, plain), 0) << plain.str();
}

TEST(ClipContentCheckTest, EveryShippedClipDecodes) {
    ClassRegistry classes;
    // The shipped scenes use the game's own component types, so the check needs them registered.
    addGameClasses(classes);
    std::ostringstream out;
    EXPECT_EQ(checkContent(contentDir(), classes, out, clipFault), 0) << out.str();
}

// A scene with sources, heard through a loopback device: no hardware, the
// test asks for the samples and reads where each source is.
class AudioTest : public ::testing::Test {
protected:
    std::unique_ptr<OpenAlAudio> audio;  // outlives the engine
    std::unique_ptr<test::TestWorld> w;
    const AudioClip* music = nullptr;
    const AudioClip* tick = nullptr;

    void SetUp() override { start(OpenAlAudio::Output::Loopback); }
    // The world goes first because its engine still refers to the backend. A volume left at 0
    // would silence the tests that run after this one.
    void TearDown() override {
        w.reset();
        audio.reset();
        AudioListener::setVolume(1);
        AudioListener::setSoundVolume(1);
        AudioListener::setMusicVolume(1);
    }
    // Called again by tests that want another output. It drops the old world and backend in the
    // same order as TearDown, and sets the clip pointers anew because they pointed into the old
    // world's scene.
    void start(OpenAlAudio::Output output, std::string deviceName = {}) {
        w.reset();
        audio.reset();
        w = std::make_unique<test::TestWorld>();  // its log capture sees the device line
        OpenAlAudio::Options options;
        options.contentDir = contentDir();
        options.output = output;
        options.deviceName = std::move(deviceName);
        options.loopbackRate = kRate;
        audio = std::make_unique<OpenAlAudio>(options);
        w->engine().addBackend(*audio);
        music = &w->scene().addClip({"Music1", "audio/music1.ogg", 20});
        tick = &w->scene().addClip({"IndicatorTick", "audio/indicator.ogg", 0.8});
        steady = &w->scene().addClip({"Hum", "audio/enginehum.ogg", 1});
    }
    const AudioClip* steady = nullptr;  // a 1 s loop of even loudness
    // The RMS of the next `seconds` of sound, past the device's 50 ms fade.
    double levelOf(double seconds = 0.5) {
        hear(0.1);
        const auto samples = audio->render(static_cast<int>(seconds * kRate));
        // The namespace must be spelled out: inside the class a plain levelOf would find this
        // member and not the free function that measures samples.
        return vanride::levelOf(samples.data(), samples.size()).rmsDb;
    }
    // A camera looking along +z from `at`, switched on now.
    Camera& camera(const std::string& name, Vec3 at) {
        SceneObject& o = w->object(name);
        o.setPosition(at);
        return o.add<Camera>();
    }
    AudioSource& source(const AudioClip* clip, bool loop = false) {
        auto& s = w->object("Speaker").add<AudioSource>();
        s.clip = clip;
        s.loop = loop;
        return s;
    }
    // One frame for the backend to see the state, then `seconds` of sound.
    std::vector<std::int16_t> hear(double seconds) {
        w->frame();
        return audio->render(static_cast<int>(seconds * kRate));
    }
    // Past the first 50 ms, in which the device fades a change in.
    static bool loud(const std::vector<std::int16_t>& samples) {
        // Two samples make one stereo frame, so 2 * 22050 / 20 = 2205 samples are 50 ms. The min
        // keeps the start inside a shorter buffer, which then has nothing left to look at and
        // counts as not loud.
        const std::size_t lead = std::min(samples.size(), static_cast<std::size_t>(2 * kRate / 20));
        // Peaks of up to 64, out of 32767, still pass for silence.
        return std::any_of(samples.begin() + static_cast<std::ptrdiff_t>(lead), samples.end(),
                           [](std::int16_t s) { return std::abs(s) > 64; });
    }
};

TEST_F(AudioTest, PausedSourceResumesWhereItStood) {
    ASSERT_TRUE(audio->hasDevice());
    auto& s = source(music);
    s.play();
    EXPECT_TRUE(loud(hear(1)));
    const int afterPlay = audio->sampleOffset(s);
    // One rendered second moves the source on by 22050 sample frames; 2205 of them, a tenth of a
    // second, are allowed either way.
    EXPECT_NEAR(afterPlay, kRate, kRate / 10);

    s.pause();
    EXPECT_FALSE(loud(hear(1)));
    EXPECT_EQ(audio->state(s), "paused");
    // Exactly equal: a second rendered during the pause must not move the source at all.
    EXPECT_EQ(audio->sampleOffset(s), afterPlay);

    s.play();
    hear(0.5);
    EXPECT_EQ(audio->state(s), "playing");
    EXPECT_NEAR(audio->sampleOffset(s), afterPlay + kRate / 2, kRate / 10);  // on from there, not from 0

    s.stop();
    hear(0.1);
    EXPECT_EQ(audio->state(s), "stopped");
}

TEST_F(AudioTest, LoopingSourcesGoOnAndOthersEnd) {
    auto& looping = source(tick, true);
    auto& once = source(tick, false);
    looping.play();
    once.play();
    hear(2.5);  // the clip is 0.8 s
    EXPECT_EQ(audio->state(looping), "playing");
    EXPECT_EQ(audio->state(once), "stopped");
}

TEST_F(AudioTest, ListenerVolumeMutesEverySource) {
    auto& a = source(music, true);
    // Both sources loop, so the 0.8 s tick cannot fall quiet merely by coming to its end.
    auto& b = source(tick, true);
    a.play();
    b.play();
    EXPECT_TRUE(loud(hear(0.5)));
    AudioListener::setVolume(0);
    hear(0.1);  // the device takes a change of master volume at its next mix
    EXPECT_FALSE(loud(hear(0.5)));
    EXPECT_FLOAT_EQ(audio->listenerGain(), 0);
    EXPECT_EQ(audio->state(a), "playing");  // muted, not stopped
    AudioListener::setVolume(1);
    EXPECT_TRUE(loud(hear(0.5)));
}

TEST_F(AudioTest, HiddenSourceFallsSilent) {
    auto& s = source(music, true);
    s.play();
    EXPECT_TRUE(loud(hear(0.5)));
    // Neither stop nor pause is called on the source; hiding its object alone must silence it.
    s.object().setActive(false);
    EXPECT_FALSE(loud(hear(0.5)));
}

TEST_F(AudioTest, MissingOrCorruptClipIsOneLineAndSilence) {
    std::ofstream(scratch("audio/bad.ogg")) << "not a sound";
    const AudioClip* missing = &w->scene().addClip({"Gone", "audio/gone-for-good.ogg", 1});
    auto& a = source(missing, true);
    auto& b = source(missing, true);  // the same file: still one line
    a.play();
    b.play();
    EXPECT_FALSE(loud(hear(0.5)));
    // One more frame with both sources still set to play, so an error logged on every frame would
    // show up in the count below.
    hear(0.5);
    const auto lines = w->log().containing("Audio: clip \"Gone\" (audio/gone-for-good.ogg) cannot be played: no such file");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].level, LogLevel::Error);
    // A good source beside them still plays.
    source(music).play();
    EXPECT_TRUE(loud(hear(0.5)));
}

TEST_F(AudioTest, APlainSourceIsHeardTheSameWhereverItStands) {
    camera("Eye", {0, 0, 0});
    auto& s = source(steady, true);
    s.play();
    const double near = levelOf();
    // If the first level were already near silence, the equal levels below would prove nothing.
    ASSERT_GT(near, -40);
    for (Vec3 at : {Vec3{2000, 0, 0}, Vec3{0, -500, 1000}, Vec3{-3, 1, 0}}) {
        s.object().setPosition(at);
        EXPECT_NEAR(levelOf(), near, 0.5) << at.x << " " << at.y << " " << at.z;
    }
}

TEST_F(AudioTest, ASpatialSourceFadesFromItsReferenceToItsMaxDistance) {
    camera("Eye", {0, 0, 0});
    auto& plain = source(steady, true);
    plain.play();
    // The level with no distance involved; every case below is measured against it.
    const double full = levelOf();
    plain.stop();
    auto& placed = source(steady, true);
    placed.spatial = true;
    placed.referenceDistance = 10;
    placed.maxDistance = 100;
    placed.play();
    struct Case {
        float metres;
        double db;  // against the plain source; -120 for silence
    };
    // Straight ahead of the camera, so it is not panned to one side.
    for (Case c : {Case{4, 0}, Case{10, 0}, Case{55, -6.02}, Case{91, -20}, Case{100, -120}, Case{400, -120}}) {
        // Between the two distances the gain falls in a straight line: at 55 m it is (100 - 55) /
        // (100 - 10) = 0.5, or -6.02 dB, and at 91 m it is 9 / 90 = 0.1, or -20 dB. Closer than 10
        // m it does not rise above 1, and from 100 m on it is 0.
        placed.object().setPosition({0, 0, c.metres});
        const double heard = levelOf();
        if (c.db <= -120)
            EXPECT_LT(heard, -90) << c.metres << " m";
        else
            EXPECT_NEAR(heard - full, c.db, 0.6) << c.metres << " m";
    }
}

TEST_F(AudioTest, TheListenerFollowsTheCameraTheSceneIsSeenThrough) {
    camera("Follow", {0, 0, 0});
    // Runs a frame with the first camera alone, so the later one has to take over from it.
    hear(0.1);
    auto& horn = source(steady, true);
    horn.spatial = true;
    // 500 m to the side of the first camera, but only 5 m in front of the second, which is added
    // further down.
    horn.object().setPosition({500, 0, 5});
    horn.play();
    EXPECT_LT(levelOf(), -90) << "heard 500 m away";
    Camera& stop = camera("StopCamera", {500, 0, 0});  // switched on last: the one seen through
    EXPECT_GT(levelOf(), -40);
    // With this camera hidden the view falls back to the first one, which is out of earshot of the
    // horn.
    stop.object().setActive(false);
    EXPECT_LT(levelOf(), -90) << "still heard from the hidden camera";
}

TEST_F(AudioTest, TheSlidersScaleTheirOwnSources) {
    auto& track = source(steady, true);
    track.music = true;
    auto& effect = source(steady, true);
    track.play();
    // Each source is measured alone at full volume first, since two at once could not be told
    // apart in the mix.
    const double trackFull = levelOf();
    track.stop();
    effect.play();
    const double effectFull = levelOf();
    AudioListener::setMusicVolume(0.5f);
    EXPECT_NEAR(levelOf(), effectFull, 0.3) << "the music slider moved an effect";
    AudioListener::setSoundVolume(0.25f);
    // 20 * log10(0.25) = -12.04 dB. The music volume is still at 0.5 here and must not add to it.
    EXPECT_NEAR(levelOf(), effectFull - 12.04, 0.5);
    EXPECT_FLOAT_EQ(audio->gainOf(effect), 0.25f);
    effect.stop();
    track.play();
    // 20 * log10(0.5) = -6.02 dB; the sound volume of 0.25 must leave the music alone.
    EXPECT_NEAR(levelOf(), trackFull - 6.02, 0.5);
    EXPECT_FLOAT_EQ(audio->gainOf(track), 0.5f);
    AudioListener::setMusicVolume(0);
    EXPECT_LT(levelOf(), -90);
    EXPECT_EQ(audio->state(track), "playing");  // silenced, not stopped
}

TEST_F(AudioTest, TheLoopbackListsWhatStartedAndWhen) {
    hear(0.5);
    auto& s = source(tick);
    s.play();
    hear(0.2);
    s.pause();
    hear(0.2);
    s.play();  // a resume is no new start
    hear(0.2);
    ASSERT_EQ(audio->starts().size(), 1u);
    const auto& start = audio->starts()[0];
    EXPECT_EQ(start.clip, "IndicatorTick");
    EXPECT_FALSE(start.music);
    // The start is stamped with the number of sample frames rendered before it: half a second is
    // 11025 of 22050.
    EXPECT_NEAR(static_cast<double>(start.frame) / kRate, 0.5, 0.05);
    EXPECT_NEAR(start.seconds, 0.8, 0.01);
}

TEST(AudioSourceContent, PlacedSourcesNeedADistanceToFadeOver) {
    struct Case {
        const char* fields;
        std::vector<std::string> faults;
    };
    const std::vector<Case> cases = {
        {R"("spatial": true, "referenceDistance": 12, "maxDistance": 150)", {}},
        {R"("spatial": false, "referenceDistance": 0, "maxDistance": 0)", {}},  // a plain source has no distances
        {R"("spatial": true, "referenceDistance": 0)",
         {"content/T.json: S: AudioSource.referenceDistance: 0 is not a distance; use more than 0"}},
        {R"("spatial": true, "referenceDistance": 50, "maxDistance": 20)",
         {"content/T.json: S: AudioSource.maxDistance: 20 does not lie beyond referenceDistance 50"}},
        {R"("volume": -1)", {"content/T.json: S: AudioSource.volume: may not be negative, got -1"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fields);
        ClassRegistry classes;
        addGameClasses(classes);
        Scene scene("T", 1);
        // Splices the fields into the smallest scene that holds one source. The object's name S
        // and the file name given to loadText open every expected fault.
        const std::string text =
            std::string(R"({"objects": [{"name": "S", "components": [{"type": "AudioSource", "fields": {)") + c.fields +
            "}}]}]}";
        // The whole list is compared, so an additional fault fails the case just as a missing one
        // does.
        EXPECT_EQ(SceneLoader(classes).loadText(text, "content/T.json", scene), c.faults);
    }
}

TEST(LoudnessMeterTest, LevelsOfKnownSound) {
    constexpr int kMeterRate = 22050;
    LoudnessMeter meter(kMeterRate, 2);
    // A second of silence, then a second of a full-scale square wave, then
    // one at a tenth of full scale.
    std::vector<std::int16_t> samples(2 * kMeterRate, 0);
    // Each turn inserts the value twice, for left and right, so one turn is one stereo frame. The
    // sign flips every 50 frames, and as a square wave is always at its peak, its RMS equals its
    // peak.
    for (int i = 0; i < kMeterRate; ++i) samples.insert(samples.end(), 2, (i / 50) % 2 ? 32767 : -32767);
    // 3277 is a tenth of 32767. A tenth of the amplitude is a hundredth of the power, hence the
    // -20 dB below.
    for (int i = 0; i < kMeterRate; ++i)
        samples.insert(samples.end(), 2, static_cast<std::int16_t>((i / 50) % 2 ? 3277 : -3277));
    meter.add(samples);
    EXPECT_NEAR(meter.seconds(), 3, 1e-9);
    EXPECT_EQ(meter.between(0, 1).rmsDb, Level::kSilence);
    EXPECT_NEAR(meter.between(1, 2).rmsDb, 0, 0.01);
    EXPECT_NEAR(meter.between(1, 2).peakDb, 0, 0.01);
    EXPECT_NEAR(meter.between(2, 3).rmsDb, -20, 0.01);
    // Powers are averaged, not decibels: the mean of 1 and 0.01 is 0.505, about -2.97 dB, where
    // averaging 0 and -20 would give -10.
    EXPECT_NEAR(meter.between(1, 3).rmsDb, 10 * std::log10((1 + 0.01) / 2), 0.02);
    // Only 3 s were added, so a span beyond them reads as silence.
    EXPECT_EQ(meter.between(5, 6).rmsDb, Level::kSilence);  // not heard yet
}

TEST(EngineHumTest, PitchFollowsTheSpeed) {
    struct Case {
        float speed, top, pitch;
    };
    // The pitch rises in a straight line from 0.7 at rest to 2.0 at top speed: 0.7 + 1.3 * 60 /
    // 120 = 1.35. Speeds below 0 or above the top are held at the ends, and a top speed of 0 gives
    // 2.0 instead of a division by zero.
    for (Case c : {Case{0, 120, 0.7f}, Case{60, 120, 1.35f}, Case{120, 120, 2.0f}, Case{300, 120, 2.0f},
                   Case{-10, 120, 0.7f}, Case{50, 0, 2.0f}})
        EXPECT_NEAR(OpenAlAudio::humPitch(c.speed, c.top), c.pitch, 1e-4f) << c.speed << " of " << c.top;
}

TEST_F(AudioTest, EngineHumFollowsTheEngineAndTheSpeed) {
    SceneObject& van = w->object("Player1");
    auto& body = van.add<RigidBody>();
    auto& controller = van.add<VehicleController>();
    hear(0.2);
    EXPECT_NE(audio->humState(controller), "playing");  // engine off: no hum
    controller.startEngine();
    EXPECT_TRUE(loud(hear(0.5)));
    EXPECT_EQ(audio->humState(controller), "playing");
    EXPECT_NEAR(audio->humPitchOf(controller), 0.7f, 1e-3f);
    // Velocity is in metres per second, so 60 km/h is divided by 3.6 to give about 16.7. That is
    // half the top speed, hence the pitch of 1.35.
    body.velocity = {0, 0, 60 / 3.6f};  // 60 km/h of 120
    hear(0.2);
    EXPECT_NEAR(audio->humPitchOf(controller), 1.35f, 1e-3f);
    controller.killEngine();
    hear(0.2);
    EXPECT_EQ(audio->humState(controller), "stopped");
    EXPECT_FALSE(loud(hear(0.3)));
}

TEST_F(AudioTest, OpeningTheDefaultDeviceLeavesNoLibraryChatterOnStandardError) {
    // On a machine without a sound card the sound libraries print lines of
    // their own while the device is looked for; with a card nothing prints.
    ::testing::internal::CaptureStderr();
    // The capture redirects the error stream's descriptor, so it also catches what C libraries
    // write without going through std::cerr.
    start(OpenAlAudio::Output::Device);
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(err.find("ALSA"), std::string::npos) << err;
    EXPECT_EQ(err.find("AL lib"), std::string::npos) << err;
    // A machine without a sound card is a valid place to run this; there the test asks for the one
    // log line instead.
    if (!audio->hasDevice()) {
        EXPECT_EQ(w->log().matching("Audio: no sound device; the game runs silent").size(), 1u);
    }
}

// The device name matches nothing, so the silent path is taken even on a machine that has a sound
// card.
TEST_F(AudioTest, WithoutADeviceOneLineAndTheGameRunsOn) {
    start(OpenAlAudio::Output::Device, "no such sound device");
    EXPECT_FALSE(audio->hasDevice());
    EXPECT_EQ(w->log().matching("Audio: no sound device; the game runs silent").size(), 1u);
    auto& s = source(music, true);
    s.play();
    w->runFor(2);
    s.pause();
    w->runFor(1);
    // The backend holds nothing for this source, while the source itself still keeps track of
    // being paused.
    EXPECT_EQ(audio->state(s), "none");
    EXPECT_TRUE(s.isPaused());
    // The game's clock does not depend on sound being played: 2 s and 1 s of frames add up to 3 s.
    EXPECT_NEAR(w->time(), 3, 0.05);
}

}  // namespace
}  // namespace vanride
