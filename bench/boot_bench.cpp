// The headless boot to the menu: the whole program (`vanride --headless
// --seconds 7`, started and waited for, as a player's machine runs it), the
// program's start alone (`vanride --version`: loading it and its libraries),
// and the boot's own work in this process (the boot scene, the splash, the
// menu, 7 s of game time), so the three show where the time goes. The
// program is the one built beside this benchmark.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/GameClasses.h"
#include "engine/Engine.h"
#include "engine/content/ClassRegistry.h"
#include "engine/content/Content.h"
#include "engine/content/JsonDoc.h"
#include "engine/content/JsonText.h"
#include "engine/services/SimulatedAdService.h"
#include "engine/store/MemoryPrefsStore.h"
#include "menu/MainMenu.h"
#include "platform/AdService.h"
#include "platform/Log.h"
#include "platform/PrefsStore.h"

extern char** environ;

namespace vanride {
namespace {

std::filesystem::path content() {
    if (const char* env = std::getenv("VANRIDE_CONTENT"); env && *env) return env;
    return VANRIDE_CONTENT_DIR;
}

std::filesystem::path program() { return std::filesystem::read_symlink("/proc/self/exe").parent_path() / "vanride"; }

// Runs the program with `args`, its output thrown away; false when it could
// not start or did not exit with 0.
bool runProgram(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    const std::string path = program().string();
    argv.push_back(const_cast<char*>(path.c_str()));
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int failed = posix_spawn(&pid, path.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (failed) return false;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void processRuns(benchmark::State& state, const std::vector<std::string>& args) {
    for (auto _ : state)
        if (!runProgram(args)) {
            state.SkipWithError(("could not run " + program().string()).c_str());
            break;
        }
}

void BM_HeadlessBootProcess(benchmark::State& state) {
    // A store of its own, made by the first run: the later ones open it as a
    // player's second start does.
    const auto prefs = std::filesystem::temp_directory_path() / ("vanride-boot-bench-" + std::to_string(getpid()) + ".sqlite");
    processRuns(state, {"--headless", "--seconds", "7", "--prefs", prefs.string()});
    std::error_code ec;
    std::filesystem::remove(prefs, ec);
}
BENCHMARK(BM_HeadlessBootProcess)->Unit(benchmark::kMillisecond)->Repetitions(10)->ReportAggregatesOnly(true)->UseRealTime();

void BM_ProgramStartProcess(benchmark::State& state) { processRuns(state, {"--version"}); }
BENCHMARK(BM_ProgramStartProcess)->Unit(benchmark::kMillisecond)->Repetitions(10)->ReportAggregatesOnly(true)->UseRealTime();

// The boot's work without the program's start: the content's scene list,
// the boot scene, the menu, 7 s of game time headless.
void BM_BootToMenuInProcess(benchmark::State& state) {
    Log::setConsole(false);
    ClassRegistry classes;
    addGameClasses(classes);
    for (auto _ : state) {
        MemoryPrefsStore prefs;
        PrefsStore::setInstance(&prefs);
        SimulatedAdService ads;
        AdService::setInstance(&ads);
        MainMenu::levelNo = 0;
        {
            Engine engine;
            if (!addContentScenes(content(), classes, engine.scenes()) || !engine.scenes().loadNow(0)) {
                state.SkipWithError("the content could not be loaded");
                break;
            }
            while (engine.time() + 1e-9 < 7) {
                ads.update();
                engine.frame();
            }
            if (!engine.scene() || engine.scene()->name() != "MainMenu") state.SkipWithError("the menu was not reached");
        }
        AdService::setInstance(nullptr);
        PrefsStore::setInstance(nullptr);
    }
}
BENCHMARK(BM_BootToMenuInProcess)->Unit(benchmark::kMillisecond)->Repetitions(10)->ReportAggregatesOnly(true);

// Reading the menu's scene files (its own and the ones it includes: the
// showroom, its vans and drivers): into the loader's compact document, as
// the game reads them; by the quick reader into the general JSON tree (as
// the build list is read); and by the full reader, which the game keeps for
// files with a fault. The texts are read from disk once, before timing.
enum class MenuRead { document, quickTree, fullTree };
void menuFilesRead(benchmark::State& state, MenuRead how) {
    std::vector<std::string> texts;
    std::size_t bytes = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(content())) {
        const auto name = entry.path().filename().string();
        const auto folder = entry.path().parent_path().filename().string();
        if (entry.path().extension() != ".json" || (name != "MainMenu.json" && folder != "menu")) continue;
        std::string text;
        if (JsonText::readFile(entry.path(), text)) {
            bytes += text.size();
            texts.push_back(std::move(text));
        }
    }
    if (texts.empty()) {
        state.SkipWithError("no menu files in the content");
        return;
    }
    for (auto _ : state)
        for (const auto& text : texts) {
            std::vector<std::string> faults;
            bool read = false;
            if (how == MenuRead::document) {
                auto doc = JsonDoc::parse(text, "menu", faults);
                read = doc.has_value();
                benchmark::DoNotOptimize(doc);
            } else {
                auto tree = how == MenuRead::quickTree ? JsonText::parseQuickly(text)
                                                       : JsonText::parseFully(text, "menu", faults);
                read = tree.has_value();
                benchmark::DoNotOptimize(tree);
            }
            if (!read) {
                state.SkipWithError("a menu file did not read");
                return;
            }
        }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
    state.counters["files"] = static_cast<double>(texts.size());
}
void BM_MenuFilesDocument(benchmark::State& state) { menuFilesRead(state, MenuRead::document); }
void BM_MenuFilesQuickReader(benchmark::State& state) { menuFilesRead(state, MenuRead::quickTree); }
void BM_MenuFilesFullReader(benchmark::State& state) { menuFilesRead(state, MenuRead::fullTree); }
BENCHMARK(BM_MenuFilesDocument)->Unit(benchmark::kMillisecond)->Repetitions(10)->ReportAggregatesOnly(true);
BENCHMARK(BM_MenuFilesQuickReader)->Unit(benchmark::kMillisecond)->Repetitions(10)->ReportAggregatesOnly(true);
BENCHMARK(BM_MenuFilesFullReader)->Unit(benchmark::kMillisecond)->Repetitions(10)->ReportAggregatesOnly(true);

}  // namespace
}  // namespace vanride

BENCHMARK_MAIN();
