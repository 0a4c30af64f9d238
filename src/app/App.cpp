#include "app/App.h"

#include <fmt/format.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <fstream>
#include <ostream>

#include "app/Autoplay.h"
#include "app/GameClasses.h"
#include "app/InputPaths.h"
#include "app/Pace.h"
#include "app/RunLoop.h"
#include "app/Script.h"
#include "app/SessionRecord.h"
#include "app/PhysicsModule.h"
#include "app/WindowModule.h"
#include "engine/content/ClassRegistry.h"
#include "engine/content/Content.h"
#include "engine/content/SceneFiles.h"
#include "engine/store/DataPaths.h"
#include "engine/Engine.h"
#include "engine/InputLog.h"
#include "engine/Trace.h"
#include "engine/services/SimulatedAdService.h"
#include "engine/services/TracingAdService.h"
#include "engine/store/TracingPrefsStore.h"
#include "engine/store/MemoryPrefsStore.h"
#include "engine/store/SqlitePrefsStore.h"
#include "menu/MainMenu.h"
#include "platform/Device.h"
#include "platform/InputField.h"
#include "platform/Log.h"
#include "platform/Slider.h"
#include "platform/VehicleController.h"
#include "platform/VehicleRegistry.h"
#include "physics/KinematicVans.h"

#ifndef VANRIDE_CONTENT_DIR
#define VANRIDE_CONTENT_DIR "content"
#endif
#ifndef VANRIDE_VERSION
#define VANRIDE_VERSION "0"
#endif

namespace vanride {

namespace {

std::atomic<bool> stopRequested{false};

const char* kindName(PrefsKind kind) {
    switch (kind) {
        case PrefsKind::Int: return "int";
        case PrefsKind::Float: return "float";
        case PrefsKind::String: return "string";
    }
    return "?";
}

// A stored key or string is printed on its line as the log writes its
// messages: every control character escaped (a name holding ESC must not
// colour the terminal, a tab must not start another column), and the
// backslash doubled so that the escapes read back unambiguously.
std::string printable(std::string_view text) {
    std::string doubled;
    doubled.reserve(text.size());
    for (char c : text) {
        if (c == '\\') doubled += '\\';
        doubled += c;
    }
    return Log::oneLine(doubled);
}

void printPrefs(const PrefsStore& store, std::ostream& out) {
    for (const auto& e : store.entries()) {
        std::string value;
        switch (e.kind()) {
            case PrefsKind::Int: value = std::to_string(std::get<std::int32_t>(e.value)); break;
            case PrefsKind::Float: value = fmt::format("{}", std::get<float>(e.value)); break;
            case PrefsKind::String: value = printable(std::get<std::string>(e.value)); break;
        }
        out << printable(e.key) << '\t' << kindName(e.kind()) << '\t' << value << '\n';
    }
}

// What the program prints is its result: output that could not be written
// (a full disk, a closed pipe) is a failure, never a silent success.
int finish(std::ostream& out, std::ostream& err, int code) {
    errno = 0;
    out.flush();
    if (out) return code;
    int error = errno;
    err << "vanride: could not write the output" << (error ? fmt::format(" ({})", std::strerror(error)) : "")
        << '\n';
    return code == 0 ? 1 : code;
}

// The trace goes to the program's output, one line an event.
class StreamTrace : public TraceSink {
public:
    explicit StreamTrace(std::ostream& out) : out_(out) {}
    void write(double gameTime, std::string_view event) override { out_ << Trace::formatLine(gameTime, event) << '\n'; }

private:
    std::ostream& out_;
};

// A recording run's trace goes beside its record, and to the output too
// when --trace asks for it.
class RecordTrace : public TraceSink {
public:
    RecordTrace(std::ostream* out, const std::filesystem::path& file) : out_(out), file_(file, std::ios::binary) {}
    bool good() const { return file_.good(); }
    void write(double gameTime, std::string_view event) override {
        const std::string line = Trace::formatLine(gameTime, event) + '\n';
        if (out_) *out_ << line;
        file_ << line;
        file_.flush();
    }

private:
    std::ostream* out_;
    std::ofstream file_;
};

const VehicleController* playerVan() {
    VehicleRegistry* registry = VehicleRegistry::instance();
    return registry ? registry->activePlayerVehicle : nullptr;
}

bool sameEntries(const std::vector<PrefsEntry>& a, const std::vector<PrefsEntry>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](const PrefsEntry& x, const PrefsEntry& y) { return x.key == y.key && x.value == y.value; });
}

void putEntry(PrefsStore& store, const PrefsEntry& e) {
    switch (e.kind()) {
        case PrefsKind::Int: store.setInt(e.key, std::get<std::int32_t>(e.value)); break;
        case PrefsKind::Float: store.setFloat(e.key, std::get<float>(e.value)); break;
        case PrefsKind::String: store.setString(e.key, std::get<std::string>(e.value)); break;
    }
}

// Does again what the player did to a widget; false, with the reason, when
// the widget is not there to take it.
bool replayEvent(Scene* scene, const RecordEvent& e, std::string& why) {
    if (e.kind == RecordEvent::Kind::Press) return pressButton(scene, e.path, why);
    SceneObject* object = scene ? scene->find(e.path) : nullptr;
    if (!object || !object->activeInHierarchy()) {
        why = fmt::format("{} is not on screen", e.path);
        return false;
    }
    if (e.kind == RecordEvent::Kind::Submitted) {
        InputField* field = object->get<InputField>();
        if (!field) {
            why = fmt::format("{} is not an input field", e.path);
            return false;
        }
        field->submit(e.text);
        return true;
    }
    Slider* slider = object->get<Slider>();
    if (!slider) {
        why = fmt::format("{} is not a slider", e.path);
        return false;
    }
    slider->setValue(e.value);
    return true;
}

// The replay's answer to a record made elsewhere, or "" when it is ours.
std::string otherMaker(const SessionRecord& record, const std::string& file, const std::string& hash) {
    if (record.build != VANRIDE_VERSION)
        return fmt::format("{} was recorded by vanride {}; this is vanride {}", file, Log::oneLine(record.build),
                           VANRIDE_VERSION);
    if (record.content != hash)
        return fmt::format("{} was recorded on other content ({}; this content is {})", file,
                           Log::oneLine(record.content), hash);
    return {};
}

// A run's parsed scene files are the largest part of its heap, thousands of
// small blocks kept for the levels' next loads. Freed block by block at the
// exit they would only be handed back to a process about to end, so the
// last run's are left for the process's end; a later run in the same
// process (the tests run several) frees them as it starts its own.
std::shared_ptr<SceneFiles>& lastRunFiles() {
    static auto* kept = new std::shared_ptr<SceneFiles>();
    return *kept;
}

std::filesystem::path executableDir() {
    std::error_code ec;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::filesystem::path{} : exe.parent_path();
}

// Runs the script's commands due before the next frame; true when the run
// ends here (the script quit or failed).
bool scriptStops(ScriptRunner& script, Engine& engine) {
    auto state = script.beforeFrame(engine);
    if (state == ScriptRunner::State::Quit) Log::info("Script: quit");
    return state == ScriptRunner::State::Quit || state == ScriptRunner::State::Failed;
}

// The headless clock: fixed frames, at the wall clock's pace when `paced`
// says so.
class HeadlessFrames : public FrontEnd {
public:
    HeadlessFrames(double frame, std::function<bool()> paced) : frame_(frame), paced_(std::move(paced)) {}
    std::optional<double> nextFrame() override {
        const auto now = std::chrono::steady_clock::now();
        if (started_ && paced_()) {
            next_ += std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                std::chrono::duration<double>(frame_));
            waitUntil(next_);
        } else {
            next_ = now;
            if (started_) keepHostResponsive();
        }
        started_ = true;
        return frame_;
    }
    bool takeInput(double) override { return true; }

private:
    double frame_;
    std::function<bool()> paced_;
    bool started_ = false;
    std::chrono::steady_clock::time_point next_{};
};

// A record played back: its frames' lengths, and before each what the player
// did then. The window's game stands still under a full-screen advert from
// the frame that put it up until it is gone, so an advert still up when the
// record's next frame comes ran to its end there.
class ReplayFrames : public FrontEnd {
public:
    ReplayFrames(const SessionRecord& record, SimulatedAdService* ads) : record_(record), ads_(ads) {}
    // "LINE: the replay went another way: WHY" once a frame could not be played.
    const std::string& error() const { return error_; }

    std::optional<double> nextFrame() override {
        if (next_ >= record_.frames.size()) return std::nullopt;
        return record_.frames[next_].seconds;
    }
    bool takeInput(double) override {
        const RecordFrame& f = record_.frames[next_++];
        Engine* engine = Engine::current();
        Scene* scene = engine ? engine->scene() : nullptr;
        // An advert up since before this frame held the window's game still
        // until it was gone: closed early (a recorded close), else run to its end.
        const bool advertBefore = ads_ && ads_->showingAdvert();
        for (const RecordEvent& e : f.events) {
            std::string why;
            if (e.kind == RecordEvent::Kind::AdvertClosed) {
                if (ads_) ads_->closeAdvertEarly();
            } else if (!replayEvent(scene, e, why)) {
                error_ = fmt::format("{}: the replay went another way: {}", e.line, why);
                return false;
            }
        }
        if (advertBefore && ads_->showingAdvert()) ads_->endAdvertNow();
        VehicleRegistry* registry = VehicleRegistry::instance();
        if (VehicleController* van = registry ? registry->activePlayerVehicle : nullptr; van && f.input) {
            van->throttle = (*f.input)[0];
            van->steering = (*f.input)[1];
            van->brake = (*f.input)[2];
        }
        return true;
    }

private:
    const SessionRecord& record_;
    SimulatedAdService* ads_;
    std::size_t next_ = 0;
    std::string error_;
};

// Saves the window's frame as a PNG without ever writing through what is at
// `file`: the picture goes to a file of its own beside it, which then takes
// its name, so a failed save leaves no half picture and a link is replaced,
// not followed.
bool savePicture(WindowRun& front, const std::filesystem::path& file, std::string& why) {
    if (auto fault = pictureFileFault(file); !fault.empty()) {
        why = fault;
        return false;
    }
    const std::filesystem::path part = file.parent_path() / fmt::format(".{}.part", file.filename().string());
    std::error_code ec;
    std::filesystem::remove(part, ec);
    if (!front.saveFrame(part, why)) {
        std::filesystem::remove(part, ec);
        return false;
    }
    std::filesystem::rename(part, file, ec);
    if (ec) {
        why = fmt::format("cannot save {} ({})", file.string(), ec.message());
        std::filesystem::remove(part, ec);
        return false;
    }
    return true;
}

// The window's module, or null with its one line on `err`.
const WindowModule* windowModule(std::ostream& err) {
    std::string error;
    const WindowModule* module = loadWindowModule(windowModuleFile(executableDir()), error);
    if (!module) err << "vanride: " << error << '\n';
    return module;
}

}  // namespace

void App::requestStop() { stopRequested = true; }

std::filesystem::path App::contentDir(const CommandLine& line) { return contentDir(line, executableDir()); }

std::filesystem::path App::contentDir(const CommandLine& line, const std::filesystem::path& programDir) {
    if (line.contentDir) return *line.contentDir;
    if (const char* env = std::getenv("VANRIDE_CONTENT"); env && *env) return env;
    // Run from its build folder the program reads the source tree's content.
    // Installed it reads only what was installed with it, found from its own
    // folder, so an unpacked package runs wherever it was unpacked; a
    // missing install is then reported, never made up from a source tree.
    std::error_code ec;
    if (std::filesystem::equivalent(programDir, VANRIDE_BUILD_DIR, ec)) return VANRIDE_CONTENT_DIR;
    return (programDir / VANRIDE_INSTALLED_CONTENT).lexically_normal();
}

int App::run(const CommandLine& given, std::ostream& out, std::ostream& err) {
    // A replay takes its setup from its record (below).
    CommandLine line = given;
    if (line.help) {
        out << CommandLine::usage();
        return finish(out, err, 0);
    }
    if (line.version) {
        out << "vanride " << VANRIDE_VERSION << '\n';
        return finish(out, err, 0);
    }

    ClassRegistry classes;
    addGameClasses(classes);
    const auto content = contentDir(line);
    if (line.contentDir) {
        if (auto fault = contentFolderFault(content); !fault.empty()) {
            err << "vanride: " << fault << '\n';
            return finish(out, err, 2);
        }
    }

#if VANRIDE_WINDOW
    if (line.checkContent) {
        // The sound files are checked by the decoder the window plays them with.
        const WindowModule* module = windowModule(err);
        if (!module) return finish(out, err, 1);
        auto clips = [module](const std::filesystem::path& file) { return module->clipFault(file); };
        return finish(out, err, checkContent(content, classes, out, clips) == 0 ? 0 : 1);
    }
#else
    if (line.checkContent) return finish(out, err, checkContent(content, classes, out) == 0 ? 0 : 1);
    // A build without the window (the browser's, so far) runs every game headless.
    line.headless = true;
#endif

    // A script with a bad line stops the run before anything is touched.
    std::optional<ScriptRunner> script;
    if (line.scriptPath) {
        std::string error;
        auto loaded = Script::load(*line.scriptPath, error);
        if (!loaded) {
            err << "vanride: " << error << '\n';
            return finish(out, err, 2);
        }
        script.emplace(std::move(*loaded));
    }

    if (line.screenshot) {
        if (auto fault = pictureFileFault(*line.screenshot); !fault.empty()) {
            err << "vanride: --screenshot: " << fault << '\n';
            return finish(out, err, 2);
        }
    }

    // A record that cannot be played here stops the run before anything is
    // touched, as a bad script does.
    std::optional<SessionRecord> replay;
    if (line.replayPath) {
        std::string error;
        replay = SessionRecord::load(*line.replayPath, error);
        if (!replay) {
            err << "vanride: " << error << '\n';
            return finish(out, err, 2);
        }
        if (auto other = otherMaker(*replay, *line.replayPath, contentHash(content)); !other.empty()) {
            err << "vanride: " << other << '\n';
            return finish(out, err, 2);
        }
        if (!replay->culture.empty() && !Culture::find(replay->culture)) {
            err << "vanride: " << *line.replayPath << ": the culture \"" << Log::oneLine(replay->culture)
                << "\" is not one this vanride writes\n";
            return finish(out, err, 2);
        }
        line.headless = true;
        line.scene = replay->scene;
        line.level = replay->level;
        line.adsPresent = replay->ads;
        line.offline = replay->offline;
        line.memoryMB = replay->memoryMB;
        line.physics = replay->physics == SessionRecord::Physics::Bullet;
    }

    std::filesystem::path prefsFile = line.prefsPath ? std::filesystem::path(*line.prefsPath) : defaultPrefsPath();
    if (auto fault = prefsFileFault(prefsFile); line.prefsPath && !fault.empty()) {
        err << "vanride: " << fault << '\n';
        return finish(out, err, 2);
    }
    // A replay without --prefs plays on a store in memory, never the player's.
    std::unique_ptr<PrefsStoreCore> store;
    if (replay && !line.prefsPath) store = std::make_unique<MemoryPrefsStore>();
    else store = SqlitePrefsStore::open(prefsFile);
    PrefsStore::setInstance(store.get());
    struct StoreGuard {
        std::unique_ptr<PrefsStoreCore>& store;
        ~StoreGuard() {
            PrefsStore::setInstance(nullptr);
            store.reset();  // closing commits
        }
    } storeGuard{store};

    if (replay) {
        // The replay starts from the store the record started from: an empty
        // store is filled from the record, any other must hold just that.
        const auto held = store->entries();
        if (!held.empty() && !sameEntries(held, replay->store)) {
            err << "vanride: the store " << prefsFile.string() << " is not the one " << *line.replayPath
                << " started from (give --prefs a new file)\n";
            return finish(out, err, 2);
        }
        if (held.empty()) {
            for (const PrefsEntry& e : replay->store) putEntry(*store, e);
            if (!replay->store.empty() && !store->save()) return finish(out, err, 1);
        }
    }

    if (line.printPrefs) {
        printPrefs(*store, out);
        return finish(out, err, 0);
    }

    // The window opens before the game starts, so that without a display
    // the run says so in its one line and nothing else.
    bool windowed = false;
    double windowAdvertSeconds = 0;
    std::unique_ptr<WindowRun> window;
    if (!line.headless) {
        const WindowModule* module = windowModule(err);
        if (!module) return finish(out, err, 1);
        WindowRequest options;
        options.width = line.windowWidth;
        options.height = line.windowHeight;
        options.fullscreen = line.fullscreen;
        options.contentDir = content;
        options.driver = line.renderer == CommandLine::Renderer::OpenGL     ? WindowRequest::Driver::OpenGL
                         : line.renderer == CommandLine::Renderer::Software ? WindowRequest::Driver::Software
                                                                            : WindowRequest::Driver::Auto;
        if (line.seconds) options.vsync = false;  // a timed run goes as fast as it draws
        std::string error;
        window = module->open(options, error);
        if (!window) {
            err << "vanride: " << error << '\n';
            return finish(out, err, 1);
        }
        Log::info(fmt::format("Window: {}x{} on the {} renderer", options.width, options.height,
                              window->driverName()));
        windowed = true;
        windowAdvertSeconds = module->advertSeconds();
    }

    // Traced, the game sees the store and the ad service through tracing
    // wrappers; untraced, nothing stands between.
    StreamTrace traceOut(out);
    std::unique_ptr<RecordTrace> recordTrace;
    if (line.recordPath) {
        const std::string traceFile = *line.recordPath + ".trace";
        recordTrace = std::make_unique<RecordTrace>(line.trace ? &out : nullptr, traceFile);
        if (!recordTrace->good()) {
            err << "vanride: " << traceFile << ": the trace cannot be written\n";
            return finish(out, err, 2);
        }
    }
    std::unique_ptr<TracingPrefsStore> tracedStore;
    if (line.trace || recordTrace) {
        Trace::setSink(recordTrace ? static_cast<TraceSink*>(recordTrace.get()) : &traceOut);
        tracedStore = std::make_unique<TracingPrefsStore>(*store);
        PrefsStore::setInstance(tracedStore.get());
    }
    struct TraceGuard {
        PrefsStore* store;
        ~TraceGuard() {
            Trace::setSink(nullptr);
            PrefsStore::setInstance(store);
        }
    } traceGuard{store.get()};

    Device& device = Device::instance();
    if (line.memoryMB) device.setSystemMemoryMB(*line.memoryMB);
    if (line.offline) device.setInternetOverride(false);
    device.setOpenUrlEnabled(!line.headless);

    // A recorded or replayed run reads the device's facts once, at the start:
    // its clock then runs with the game's real time, so that the replay
    // reads the same dates at the same frames.
    std::chrono::system_clock::time_point clockStart{};
    const bool recording = line.recordPath.has_value();
    auto setClock = [&](double realSeconds) {
        device.setFixedNow(clockStart + std::chrono::microseconds(std::llround(realSeconds * 1e6)));
    };
    SessionRecord header;
    if (replay) {
        device.setInternetOverride(replay->internet);
        device.setUtcOffsetOverride(replay->utcOffset);
        device.setCulture(replay->culture.empty() ? Culture::invariant() : *Culture::find(replay->culture));
        clockStart = std::chrono::system_clock::time_point(std::chrono::microseconds(replay->clockMicros));
        setClock(0);
    } else if (recording) {
        using namespace std::chrono;
        clockStart = time_point_cast<microseconds>(device.now());
        const std::int64_t unixMicros = duration_cast<microseconds>(clockStart.time_since_epoch()).count();
        setClock(0);
        constexpr std::int64_t unixEpoch = LocalTime::from(CivilTime{1970, 1, 1, 0, 0, 0}).micros;
        header.utcOffset = static_cast<int>((device.localNow().micros - unixEpoch - unixMicros) / 1000000);
        device.setUtcOffsetOverride(header.utcOffset);
        header.internet = device.internetReachable();
        device.setInternetOverride(header.internet);
        header.clockMicros = unixMicros;
        header.memoryMB = device.systemMemoryMB();
        header.culture = device.culture().name();
        header.build = VANRIDE_VERSION;
        header.content = contentHash(content);
        header.seed = Engine::Options{}.randomSeed;
        header.scene = line.scene;
        header.level = line.level;
        header.ads = line.adsPresent;
        header.offline = line.offline;
        header.advertSeconds = line.headless ? 0 : windowAdvertSeconds;
        header.physics = line.physics    ? SessionRecord::Physics::Bullet
                         : line.headless ? SessionRecord::Physics::None
                                         : SessionRecord::Physics::Kinematic;
        header.store = store->entries();
    }

    std::unique_ptr<SimulatedAdService> ads;
    if (line.adsPresent) {
        SimulatedAdService::Settings settings;
        settings.offline = line.offline;
        // In the window a full-screen advert stays up long enough to be seen,
        // closed, or watched to its reward.
        if (!line.headless) settings.advertSeconds = windowAdvertSeconds;
        if (replay) settings.advertSeconds = replay->advertSeconds;
        ads = std::make_unique<SimulatedAdService>(settings);
        AdService::setInstance(ads.get());
    }
    std::unique_ptr<TracingAdService> tracedAds;
    if (ads && (line.trace || recordTrace)) {
        tracedAds = std::make_unique<TracingAdService>(*ads);
        AdService::setInstance(tracedAds.get());
    }
    struct AdsGuard {
        ~AdsGuard() { AdService::setInstance(nullptr); }
    } adsGuard;

    std::unique_ptr<SessionRecorder> recorder;
    if (recording) {
        std::string error;
        recorder = SessionRecorder::open(*line.recordPath, header, error);
        if (!recorder) {
            err << "vanride: " << error << '\n';
            return finish(out, err, 2);
        }
        InputLog::setSink(recorder.get());
    }
    struct RecorderGuard {
        ~RecorderGuard() { InputLog::setSink(nullptr); }
    } recorderGuard;

    int code = 0;
    // Declared before the engine, which keeps a hook into it.
    std::optional<Autoplay> autoplay;
    {
        // Sound plays in the window; headless runs are silent. The backend
        // outlives the engine and sees the first scene load.
        struct SoundGuard {
            WindowRun* window;
            ~SoundGuard() {
                if (window) window->endSound();
            }
        } soundGuard{window.get()};
        Engine::Options engineOptions;
        if (replay) engineOptions.randomSeed = replay->seed;
        Engine engine(engineOptions);
        // Headless nothing is drawn: what is only seen is not posed.
        engine.setDrawsNothing(!window);
        if (window) window->startSound(engine, content);
        // Before the first scene is built, so every body and volume is seen.
        // Made when the first scene with vans, bodies or volumes is built.
        std::optional<PhysicsOnDemand> physics;
        if (line.physics)
            physics.emplace(engine, [](std::string& error) {
                return loadPhysicsModule(physicsModuleFile(executableDir()), error);
            });
        auto physicsFailed = [&] { return physics && !physics->error().empty(); };
        // Without physics the window still lets the player drive, on flat
        // ground; headless the vans then stand where the game puts them.
        std::optional<KinematicVans> kinematic;
        if (!line.physics && (windowed || (replay && replay->physics == SessionRecord::Physics::Kinematic)))
            kinematic.emplace(engine);
        // The window's front end goes before the physics and the engine.
        struct FrontGuard {
            WindowRun* window;
            ~FrontGuard() {
                if (window) window->detach();
            }
        } frontGuard{window.get()};
        if (window) window->attach(engine, ads.get(), line.demoDrive);
        lastRunFiles() = std::make_shared<SceneFiles>();
        if (!addContentScenes(content, classes, engine.scenes(), lastRunFiles())) return 1;
        if (line.level) MainMenu::levelNo = *line.level;
        int first = 0;
        if (line.scene) {
            auto index = engine.scenes().indexOf(*line.scene);
            if (!index) {
                err << "vanride: there is no scene \"" << *line.scene << "\" in " << content.string() << '\n';
                return 2;
            }
            first = *index;
        }
        if (!engine.scenes().loadNow(first) || physicsFailed()) {
            if (physicsFailed()) {
                err << "vanride: " << physics->error() << '\n';
                return 1;
            }
            err << "vanride: the first scene could not be loaded from " << content.string() << '\n';
            return 1;
        }
        if (line.autoplay) {
            Autoplay::Options options;
            options.ads = ads.get();
            autoplay.emplace(engine, options);
        }

        RunLoop loop(engine, ads.get());
        if (script || autoplay)
            loop.setHands([&] {
                if (script && scriptStops(*script, engine)) return false;
                return !autoplay || autoplay->beforeFrame() == Autoplay::State::Running;
            });
        if (script && window)
            script->setShooter([&](const std::filesystem::path& file, std::string& why) {
                return savePicture(*window, file, why);
            });
        if (recorder)
            loop.setFrameHooks([&](double dt) { recorder->beforeFrame(dt, playerVan()); },
                               [&] {
                                   recorder->afterFrame(playerVan());
                                   setClock(engine.realTime());
                               });
        auto stop = [&] { return stopRequested.load() || device.quitRequested() || physicsFailed(); };
        if (window) {
            window->run(loop, engine, line.seconds, stop);
        } else if (replay) {
            ReplayFrames frames(*replay, ads.get());
            loop.setFrameHooks({}, [&] { setClock(engine.realTime()); });
            loop.run(frames, line.seconds, stop);
            if (!frames.error().empty()) {
                err << "vanride: " << *line.replayPath << ":" << frames.error() << '\n';
                code = 1;
            }
        } else {
            // Without a time limit the headless game keeps the pace of the
            // wall clock, except while a script has commands left or the
            // autoplay plays.
            HeadlessFrames frames(engine.options().frameSeconds,
                                  [&] { return !line.seconds && !(script && script->running()) && !autoplay; });
            loop.run(frames, line.seconds, stop);
        }
        if (device.quitRequested()) Log::info("Quit");
        if (physicsFailed()) {
            err << "vanride: " << physics->error() << '\n';
            code = 1;
        }
        if (window && line.screenshot) {
            std::string why;
            if (!savePicture(*window, *line.screenshot, why)) {
                err << "vanride: " << why << '\n';
                code = 1;
            } else {
                Log::info("Window: saved " + *line.screenshot);
            }
        }
        // Saved while the engine's clock still runs, so a trace shows when.
        if (!PrefsStore::instance().save()) code = 1;
        if (recorder) recorder->finish();
    }
    if (autoplay && autoplay->state() == Autoplay::State::Stuck) {
        err << autoplay->error() << '\n';
        code = 1;
    }
    if (script && script->state() == ScriptRunner::State::Failed) {
        err << "vanride: " << script->error() << '\n';
        code = 1;
    }
    return code;
}

}  // namespace vanride
