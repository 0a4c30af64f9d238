// The built program plays the shipped campaign by itself, headless, from
// stores in every state a player can leave one in.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "engine/store/SqlitePrefsStore.h"

namespace vanride {
namespace {

struct Outcome {
    int code = -1;
    std::string out;
    std::string err;
};

std::string app() {
    const char* path = std::getenv("VANRIDE_APP");
    return path ? path : "";
}

std::string slurp(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

class AutoplayRun : public ::testing::Test {
protected:
    std::filesystem::path dir;

    void SetUp() override {
        if (app().empty()) GTEST_SKIP() << "VANRIDE_APP is not set (run through ctest)";
        dir = std::filesystem::temp_directory_path() /
              ("vanride-autoplay-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
    }
    void TearDown() override {
        if (!dir.empty()) std::filesystem::remove_all(dir);
    }

    // The arguments are the test's own constants and paths, quoted for the shell.
    Outcome run(const std::string& args) {
        const auto out = dir / "stdout.txt", err = dir / "stderr.txt";
        const std::string command = "'" + app() + "' " + args + " >'" + out.string() + "' 2>'" + err.string() + "'";
        Outcome r;
        const int status = std::system(command.c_str());
        r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        r.out = slurp(out);
        r.err = slurp(err);
        return r;
    }
    std::string prefs(const std::string& name) { return "'" + (dir / name).string() + "'"; }
    // The value printed for `key` by --print-prefs, or "" when it is not stored.
    std::string stored(const std::string& name, const std::string& key) {
        const Outcome r = run("--print-prefs --prefs " + prefs(name));
        std::istringstream lines(r.out);
        for (std::string line; std::getline(lines, line);)
            if (line.starts_with(key + "\t")) return line.substr(line.rfind('\t') + 1);
        return "";
    }
    void fill(const std::string& name, const std::function<void(PrefsStore&)>& write) {
        auto store = SqlitePrefsStore::open(dir / name);
        ASSERT_NE(store, nullptr);
        write(*store);
        ASSERT_TRUE(store->save());
    }
    void expectCampaignDone(const std::string& name, int cashBefore) {
        EXPECT_EQ(stored(name, "TotalCash"), std::to_string(cashBefore + 2500));
        EXPECT_EQ(stored(name, "LevelCash"), "500");
        for (int i = 0; i < 5; ++i) EXPECT_EQ(stored(name, "Levels" + std::to_string(i)), "1") << "Levels" << i;
    }
};

// From an empty store: all five levels, the cash of five, every level open;
// and a second run on a second empty store traces the same, byte for byte.
TEST_F(AutoplayRun, PlaysTheWholeCampaignFromAnEmptyStoreTheSameEveryTime) {
    const Outcome first = run("--headless --autoplay --trace --prefs " + prefs("a.sqlite"));
    ASSERT_EQ(first.code, 0) << first.err;
    expectCampaignDone("a.sqlite", 0);
    // The levels in list order: each list place's level loaded once, the
    // menu after the last.
    const std::string out = first.out;
    std::size_t at = 0;
    for (const char* van : {"Vans/Player2", "Vans/Player3", "Vans/Player1", "Vans/Player4", "Vans/Player2"}) {
        at = out.find("load scene 2 \"GamePlay\"", at);
        ASSERT_NE(at, std::string::npos) << van;
        at = out.find(std::string("show ") + van + "\n", at);
        ASSERT_NE(at, std::string::npos) << van;
        at = out.find("autoplay press UI/CompletePanel/NextBtn", at);
        ASSERT_NE(at, std::string::npos) << van;
    }
    EXPECT_NE(out.find("load scene 1 \"MainMenu\"", at), std::string::npos);
    EXPECT_EQ(out.find("load scene 2", at), std::string::npos);

    const Outcome second = run("--headless --autoplay --trace --prefs " + prefs("b.sqlite"));
    ASSERT_EQ(second.code, 0) << second.err;
    EXPECT_TRUE(first.out == second.out) << "the two traces differ";
}

// A store as players leave it: half played, everything open and a fortune,
// a profile made with the daily reward due. The campaign is the same five
// levels from the list's first, and adds the same cash.
TEST_F(AutoplayRun, PlaysTheCampaignFromAnyStore) {
    struct Case {
        const char* name;
        int cash;
        std::function<void(PrefsStore&)> write;
    };
    const Case cases[] = {
        {"half played", 1000,
         [](PrefsStore& s) {
             s.setInt("ProfilePanel", 1);
             s.setString("PlayerName", "Kim");
             s.setString("PlayerGender", "Female");
             s.setInt("SelectedFace", 1);
             s.setInt("SelectedCountry", 2);
             s.setInt("Levels0", 1);
             s.setInt("Levels1", 1);
             s.setInt("Levels2", 1);
             s.setInt("TotalCash", 1000);
             s.setInt("LevelCash", 500);
             s.setInt("SelectedWeather", 1);
             s.setInt("RainUnlocked", 1);
         }},
        {"all unlocked", 99000,
         [](PrefsStore& s) {
             s.setInt("ProfilePanel", 1);
             for (int i = 0; i < 5; ++i) s.setInt("Levels" + std::to_string(i), 1);
             for (int i = 0; i < 4; ++i) {
                 s.setInt("Character" + std::to_string(i), 1);
                 s.setInt("Driver" + std::to_string(i), 1);
             }
             s.setInt("SelectedCharacter", 3);
             s.setInt("SelectedDriver", 2);
             s.setInt("TotalCash", 99000);
         }},
        {"daily reward due", 0,
         [](PrefsStore& s) {
             s.setInt("ProfilePanel", 1);
             s.setString("PlayerName", "Ana");
             s.setString("PlayerGender", "Female");
             s.setInt("SelectedFace", 1);
             s.setInt("SelectedCountry", 2);
             s.setInt("CurrentDay", 2);
             s.setString("LastClaimTime", "01/01/2020 10:00:00");
         }},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string name = "store" + std::to_string(n++) + ".sqlite";
        fill(name, c.write);
        const Outcome r = run("--headless --autoplay --prefs " + prefs(name));
        ASSERT_EQ(r.code, 0) << r.err;
        expectCampaignDone(name, c.cash);
        // The daily reward is the player's own: left unclaimed.
        EXPECT_EQ(stored(name, "Sco"), "");
    }
}

// A stop that the route cannot reach (lifted 50 m above the first level's
// road): the run gives up with exit code 1 and one line naming the level and
// the last volume it reached.
TEST_F(AutoplayRun, AStopOutOfReachEndsTheRunWithOneLine) {
    const auto content = dir / "content";
    std::filesystem::copy(VANRIDE_CONTENT_DIR, content, std::filesystem::copy_options::recursive);
    const auto level = content / "levels" / "Level2.json";
    auto json = nlohmann::ordered_json::parse(slurp(level), nullptr, true, true);
    bool lifted = false;
    std::function<void(nlohmann::ordered_json&)> lift = [&](nlohmann::ordered_json& o) {
        if (o.is_object()) {
            if (o.value("name", "") == "ParkingpointL2" && o.contains("position")) {
                o["position"][1] = 50.0;
                lifted = true;
            }
            for (auto& [key, value] : o.items()) lift(value);
        } else if (o.is_array()) {
            for (auto& value : o) lift(value);
        }
    };
    lift(json);
    ASSERT_TRUE(lifted);
    std::ofstream(level, std::ios::binary | std::ios::trunc) << json.dump();

    const Outcome r = run("--headless --autoplay --content '" + content.string() + "' --prefs " + prefs("p.sqlite"));
    EXPECT_EQ(r.code, 1);
    std::istringstream lines(r.err);
    int ours = 0;
    std::string line, stuck;
    while (std::getline(lines, line))
        if (line.starts_with("vanride:")) ++ours, stuck = line;
    EXPECT_EQ(ours, 1) << r.err;
    EXPECT_TRUE(stuck.starts_with("vanride: autoplay stuck in level L2 (list place 0) after \"")) << stuck;
    // Nothing of the level was won.
    EXPECT_EQ(stored("p.sqlite", "TotalCash"), "");
}

}  // namespace
}  // namespace vanride
