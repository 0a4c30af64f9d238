// The window front end on a virtual X display: real frames drawn by the
// OpenGL ES 3 renderer (llvmpipe under Xvfb), saved and looked at.
#include <gtest/gtest.h>
#include <SDL2/SDL.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sys/wait.h>
#include <unistd.h>
#include <filesystem>
#include <functional>
#include <sstream>
#include <set>
#include <fstream>
#include <string>
#include <optional>
#include <utility>
#include <vector>

#include "GameWindow.h"
#include "app/GameClasses.h"
#include "app/RunLoop.h"
#include "engine/Engine.h"
#include "engine/content/ClassRegistry.h"
#include "engine/content/Content.h"
#include "engine/services/SimulatedAdService.h"
#include "menu/MainMenu.h"
#include "physics/KinematicVans.h"
#include "platform/Button.h"
#include "platform/Animator.h"
#include "platform/Camera.h"
#include "platform/Image.h"
#include "platform/Light.h"
#include "platform/MeshRenderer.h"
#include "platform/RenderSettings.h"
#include "platform/TextLabel.h"
#include "platform/TrafficLight.h"
#include "platform/VehicleController.h"
#include "platform/VehicleRegistry.h"
#include "render/DrivingControls.h"
#include "render/AdOverlay.h"
#include "platform/VehicleSettings.h"
#include "render/PngFile.h"
#include "render/UiLayout.h"
#include "render/Window.h"
#include "render/WindowFrontEnd.h"
#include "support/RecordedSession.h"
#include "support/ShippedContent.h"

namespace vanride {
namespace {

using test::blue;
using test::expectNotBlank;
using test::green;
using test::Picture;
using test::red;

// Close to a content colour (0..1 channels) within a few steps of 255.
bool near(std::uint32_t c, Color want, int tolerance = 14) {
    auto ch = [](float v) { return static_cast<int>(std::lround(v * 255)); };
    return std::abs(red(c) - ch(want.r)) <= tolerance && std::abs(green(c) - ch(want.g)) <= tolerance &&
           std::abs(blue(c) - ch(want.b)) <= tolerance;
}

// Share of pixels that differ by more than a few steps.
double changed(const Picture& a, const Picture& b) {
    if (a.pixels.size() != b.pixels.size() || a.pixels.empty()) return 1;
    std::size_t n = 0;
    for (std::size_t i = 0; i < a.pixels.size(); ++i) {
        const auto x = a.pixels[i], y = b.pixels[i];
        if (std::abs(red(x) - red(y)) + std::abs(green(x) - green(y)) + std::abs(blue(x) - blue(y)) > 24) ++n;
    }
    return static_cast<double>(n) / static_cast<double>(a.pixels.size());
}

int countNear(const Picture& p, const Rect& r, Color want, int tolerance = 14) {
    int n = 0;
    for (int y = static_cast<int>(r.y); y < static_cast<int>(r.y + r.h) && y < p.height; ++y)
        for (int x = static_cast<int>(r.x); x < static_cast<int>(r.x + r.w) && x < p.width; ++x)
            if (x >= 0 && y >= 0 && near(p.at(x, y), want, tolerance)) ++n;
    return n;
}

std::string app() {
    const char* a = std::getenv("VANRIDE_APP");
    return a ? a : "vanride";
}

struct Shot {
    int code = -1;
    std::string output;
    Picture picture;
};

// Runs the game in the window and reads the frame it saved.
Shot shoot(const std::string& name, const std::string& args) {
    const auto dir = std::filesystem::temp_directory_path() / ("vanride-window-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const auto png = dir / (name + ".png");
    const auto prefs = dir / (name + ".sqlite");
    std::filesystem::remove(png);
    std::filesystem::remove(prefs);
    const std::string command = "'" + app() + "' " + args + " --screenshot '" + png.string() + "' --prefs '" +
                                prefs.string() + "' 2>&1";
    Shot shot;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return shot;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe)) shot.output += buffer;
    const int status = pclose(pipe);
    shot.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    readImageFile(png.string(), shot.picture.width, shot.picture.height, shot.picture.pixels);
    return shot;
}

// The scene `name` of the shipped content after `seconds`, headless, laid out
// on a 1280 x 720 window: where its widgets are.
std::vector<WidgetBox> layoutOf(test::TestWorld& world, ClassRegistry& classes, const char* name, double seconds) {
    EXPECT_TRUE(test::addShippedContent(classes, world));
    auto index = world.engine().scenes().indexOf(name);
    EXPECT_TRUE(index && world.engine().scenes().loadNow(*index));
    world.runFor(seconds);
    return layoutWidgets(world.scene().roots(), Canvas{1280, 720});
}

// Where a button is sampled: inside it, clear of its label.
std::vector<std::pair<float, float>> samplePoints(const Rect& r) {
    return {{r.x + 6, r.y + 6}, {r.x + r.w - 7, r.y + r.h - 7}, {r.x + 6, r.centreY()}};
}

// The first usable button whose colour the content sets that is on top at
// its sample points, clear of the banner strips.
const WidgetBox* colouredButton(const std::vector<WidgetBox>& boxes) {
    for (const auto& b : boxes) {
        if (!(b.button && b.button->interactable && b.image && b.image->color.a > 0.99f && b.rect.w > 40 &&
              b.rect.y > 100 && b.rect.y + b.rect.h < 620))
            continue;
        bool onTop = true;
        for (auto [x, y] : samplePoints(b.rect)) onTop = onTop && widgetAt(boxes, x, y) == &b;
        if (onTop) return &b;
    }
    return nullptr;
}

TEST(WindowScreens, TheSplashIsDrawnWithItsTitle) {
    for (const char* renderer : {"opengl", "software"}) {
        SCOPED_TRACE(renderer);
        Shot s = shoot(std::string("splash-") + renderer, std::string("--seconds 2.5 --renderer ") + renderer);
        ASSERT_EQ(s.code, 0) << s.output;
        ASSERT_EQ(s.picture.width, 1280);
        ASSERT_EQ(s.picture.height, 720);
        expectNotBlank(s.picture, "splash");
        // The background's colour at a corner, and the yellow title in the middle.
        EXPECT_TRUE(near(s.picture.at(20, 700), Color{0.11f, 0.2f, 0.38f})) << std::hex << s.picture.at(20, 700);
        EXPECT_GT(countNear(s.picture, Rect{340, 240, 600, 160}, Color{1, 0.86f, 0.25f}), 2000);
        // From 2 s the splash shows banner slot 3: the strip along the top.
        EXPECT_TRUE(near(s.picture.at(640, 10), Color{0.98f, 0.93f, 0.55f}, 20)) << std::hex << s.picture.at(640, 10);
    }
    Shot quiet = shoot("splash-no-ads", "--seconds 2.5 --ads absent");
    ASSERT_EQ(quiet.code, 0) << quiet.output;
    EXPECT_TRUE(near(quiet.picture.at(640, 10), Color{0.11f, 0.2f, 0.38f})) << std::hex << quiet.picture.at(640, 10);
}

TEST(WindowScreens, TheMainMenuShowsItsButtonsWhereTheContentPutsThem) {
    test::TestWorld world;
    ClassRegistry classes;
    const auto boxes = layoutOf(world, classes, "MainMenu", 1.0);
    const WidgetBox* button = colouredButton(boxes);
    ASSERT_NE(button, nullptr) << "no coloured button on the menu";

    Shot s = shoot("menu", "--seconds 7.5");
    ASSERT_EQ(s.code, 0) << s.output;
    expectNotBlank(s.picture, "menu");
    const Rect r = button->rect;
    // Sampled inside the button, clear of its label: the content's colour.
    for (auto [x, y] : samplePoints(r))
        EXPECT_TRUE(near(s.picture.at(static_cast<int>(x), static_cast<int>(y)), button->image->color))
            << button->object->path() << " at " << x << "," << y << ": " << std::hex << s.picture.at(static_cast<int>(x), static_cast<int>(y));
    // And just outside it, not.
    EXPECT_FALSE(near(s.picture.at(static_cast<int>(r.x - 12), static_cast<int>(r.centreY())), button->image->color));
}

TEST(WindowScreens, ALevelWhileDrivingChangesFromOneSecondToTheNext) {
    // The third place of the level list has the shortest intro (7 s); the
    // throttle is held down from then on.
    Shot a = shoot("drive-9", "--seconds 9 --scene GamePlay --level 1 --demo-drive");
    Shot b = shoot("drive-10", "--seconds 10 --scene GamePlay --level 1 --demo-drive");
    ASSERT_EQ(a.code, 0) << a.output;
    ASSERT_EQ(b.code, 0) << b.output;
    expectNotBlank(a.picture, "driving at 9 s");
    expectNotBlank(b.picture, "driving at 10 s");
    EXPECT_GT(changed(a.picture, b.picture), 0.05) << "the frames a second apart look the same";
    // The driving buttons are up: the green accelerator at the bottom right.
    const auto pads = DrivingControls::padsFor(Canvas{1280, 720});
    EXPECT_GT(countNear(b.picture, pads.accelerate, Color{0.15f, 0.6f, 0.25f}, 60), 0);
}

TEST(WindowScreens, AScriptSavesEachFrameItAsksForInOneRun) {
    // The splash at 1 s, the profile card of the menu at 6.5 s: two pictures
    // of one run, each the frame on screen then.
    const auto dir = std::filesystem::temp_directory_path() / ("vanride-shots-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    const auto script = dir / "shots.txt";
    {
        FILE* f = std::fopen(script.c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fprintf(f, "at 1 screenshot %s/splash.png\nat 6.5 screenshot %s/menu.png\nat 6.6 quit\n", dir.c_str(),
                     dir.c_str());
        std::fclose(f);
    }
    const std::string command = "'" + app() + "' --window 320x240 --script '" + script.string() + "' --prefs '" +
                                (dir / "p.sqlite").string() + "' 2>&1";
    std::string output;
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe)) output += buffer;
    const int status = pclose(pipe);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << output;
    Picture splash, menu;
    ASSERT_TRUE(readImageFile((dir / "splash.png").string(), splash.width, splash.height, splash.pixels)) << output;
    ASSERT_TRUE(readImageFile((dir / "menu.png").string(), menu.width, menu.height, menu.pixels)) << output;
    EXPECT_EQ(splash.width, 320);
    EXPECT_EQ(splash.height, 240);
    expectNotBlank(menu, "the menu's shot");
    EXPECT_GT(changed(splash, menu), 0.2) << "the two shots are the same frame";
    EXPECT_NE(output.find("Script: saved " + (dir / "menu.png").string()), std::string::npos) << output;
    // Nothing is left beside them but the script and the store.
    int files = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir)) ++files;
    EXPECT_EQ(files, 4);
    std::filesystem::remove_all(dir);
}

// Runs the program with `args`; its output, and the exit code in `code`.
std::string runApp(const std::string& args, int& code) {
    std::string output;
    FILE* pipe = popen(("'" + app() + "' " + args).c_str(), "r");
    if (!pipe) return output;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe)) output += buffer;
    const int status = pclose(pipe);
    code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return output;
}

struct TraceLine {
    double time;
    std::string event;
};

std::vector<TraceLine> traceLines(const std::string& text) {
    std::vector<TraceLine> lines;
    std::size_t at = 0;
    while (at < text.size()) {
        const auto end = text.find('\n', at);
        const std::string line = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
        at = end == std::string::npos ? text.size() : end + 1;
        const auto space = line.find(' ');
        if (space == std::string::npos) continue;
        lines.push_back({std::atof(line.substr(0, space).c_str()), line.substr(space + 1)});
    }
    return lines;
}

TEST(WindowScreens, UnderItsAdvertsTheWindowsGameStandsStillSoItsTraceIsTheHeadlessOne) {
    // Through the menu to the level list: the mode screen asks for an
    // interstitial, a locked level for a rewarded advert whose reward
    // unlocks it. Each advert covers the window for 6 s of real time.
    const auto dir = std::filesystem::temp_directory_path() / ("vanride-adtrace-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    const auto script = dir / "ads.txt";
    {
        FILE* f = std::fopen(script.c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fputs("at 0.5 press UI/ProfillePanel/CloseBtn\n"
                   "at 1 press UI/MainMenuPanel/PlayBtn\n"
                   "at 1.5 press UI/Driver_Selection/SelectBtn\n"
                   "at 2 press UI/Character_Selection/SelectBtn\n"
                   "at 4.2 press UI/ModePanel/CareerBtn\n"
                   "at 4.7 press UI/LevelPanel/Levels/Level1\n"
                   "at 5.5 quit\n",
                   f);
        std::fclose(f);
    }
    const std::string common = "--scene MainMenu --trace --script '" + script.string() + "' --prefs '";
    int headlessCode = -1, windowCode = -1;
    const std::string headless = runApp("--headless " + common + (dir / "h.sqlite").string() + "' 2>/dev/null", headlessCode);
    // --seconds only bounds a run gone wrong (and turns vsync off).
    const std::string window =
        runApp("--window 320x240 --seconds 30 " + common + (dir / "w.sqlite").string() + "' 2>/dev/null", windowCode);
    ASSERT_EQ(headlessCode, 0) << headless;
    ASSERT_EQ(windowCode, 0) << window;
    ASSERT_NE(headless.find(" advert interstitial\n"), std::string::npos) << headless;
    ASSERT_NE(headless.find(" advert rewarded\n"), std::string::npos) << headless;
    ASSERT_NE(headless.find(" store Levels1 int 1\n"), std::string::npos) << headless;
    const auto h = traceLines(headless);
    const auto w = traceLines(window);
    ASSERT_EQ(w.size(), h.size()) << "headless:\n" << headless << "window:\n" << window;
    for (std::size_t i = 0; i < h.size(); ++i) {
        EXPECT_EQ(w[i].event, h[i].event) << "line " << i + 1;
        // A window frame is at most a tenth of a second.
        EXPECT_NEAR(w[i].time, h[i].time, 0.1) << "line " << i + 1 << ": " << h[i].event;
    }
    std::filesystem::remove_all(dir);
}

// The game in a window inside the test, on fixed frames; its vans run
// without physics.
struct InWindow : test::GameWindow {
    // Tests that look at input rather than at pixels use a small window:
    // llvmpipe's cost is its fill, and the layout scales with the window.
    void open(const char* scene, int levelNo, int width = 1280, int height = 720) {
        addShippedContent(levelNo);
        GameWindow::open(width, height);
        kinematicVans();
        load(scene);
    }
    const WidgetBox* box(const std::string& path) {
        for (const auto& b : window->widgets())
            if (b.object->path() == path) return &b;
        return nullptr;
    }
    void click(float x, float y) {
        front->handle({InputEvent::PointerMove, x, y});
        front->handle({InputEvent::PointerDown, x, y});
        front->handle({InputEvent::PointerUp, x, y});
    }
};

// On a tall phone the menu's camera looks through its portrait view: the
// van is drawn where that view puts it, between the title and the buttons.
TEST(WindowScreens, OnATallScreenTheMenuDrawsTheVanWhereThePortraitViewPutsIt) {
    InWindow w;
    w.open("MainMenu", 0, 270, 600);
    w.run(0.2);
    // The main panel alone (a fresh start opens the profile over it).
    SceneObject* ui = w.world.scene().find("UI");
    ASSERT_NE(ui, nullptr);
    for (std::size_t i = 0; i < ui->childCount(); ++i) ui->child(i)->setActive(false);
    w.world.scene().find("UI/MainMenuPanel")->setActive(true);
    w.run(0.05);
    const Picture p = w.capture("menu-portrait");
    ASSERT_EQ(p.width, 270);
    ASSERT_EQ(p.height, 600);
    const Canvas c{270, 600};
    const CameraView view = cameraView(*w.world.scene().find("Cameras/Main_Cam")->get<Camera>(), c);
    // Where the van's body falls through that view.
    SceneObject* body = w.world.scene().find("Showroom/Vans/Van0/Body");
    ASSERT_NE(body, nullptr);
    const Vec3 half = body->get<MeshRenderer>()->size * 0.5f;
    const Vec3 right = cross(view.up, view.ahead);
    const float t = std::tan(view.fieldOfView * 0.5f * 3.14159265f / 180);
    float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
    for (int i = 0; i < 8; ++i) {
        const Vec3 corner{i & 1 ? half.x : -half.x, i & 2 ? half.y : -half.y, i & 4 ? half.z : -half.z};
        const Vec3 d = body->position() + body->rotation().rotate(corner) - view.eye;
        const float z = dot(d, view.ahead);
        ASSERT_GT(z, 0);
        const float px = (dot(d, right) / (z * t * c.windowWidth / c.windowHeight) + 1) / 2 * c.windowWidth;
        const float py = (1 - dot(d, view.up) / (z * t)) / 2 * c.windowHeight;
        x0 = std::min(x0, px), x1 = std::max(x1, px), y0 = std::min(y0, py), y1 = std::max(y1, py);
    }
    // The yellow paint's pixels between the tagline and the Play button
    // (the title and the coin are yellow too), and where they lie.
    const WidgetBox* tagline = w.box("UI/MainMenuPanel/Tagline");
    const WidgetBox* play = w.box("UI/MainMenuPanel/PlayBtn");
    ASSERT_TRUE(tagline && play);
    int n = 0;
    float px0 = 1e9f, py0 = 1e9f, px1 = -1e9f, py1 = -1e9f;
    for (int y = static_cast<int>(tagline->rect.y + tagline->rect.h); y < static_cast<int>(play->rect.y); ++y)
        for (int x = 0; x < p.width; ++x) {
            const std::uint32_t v = p.at(x, y);
            if (!(red(v) > 50 && red(v) >= green(v) && red(v) > 2.5 * blue(v) && green(v) > 1.8 * blue(v))) continue;
            ++n;
            px0 = std::min(px0, float(x)), px1 = std::max(px1, float(x));
            py0 = std::min(py0, float(y)), py1 = std::max(py1, float(y));
        }
    ASSERT_GT(n, 200) << "no van drawn between the title and the buttons";
    // The drawn van lies inside its projected box (its mirrors stand out a
    // little) and fills most of it.
    const float slackX = (x1 - x0) * 0.1f, slackY = (y1 - y0) * 0.1f;
    EXPECT_TRUE(px0 >= x0 - slackX && px1 <= x1 + slackX && py0 >= y0 - slackY && py1 <= y1 + slackY)
        << "paint drawn at " << px0 << "," << py0 << " to " << px1 << "," << py1 << ", the view puts the van at " << x0
        << "," << y0 << " to " << x1 << "," << y1;
    EXPECT_GT(px1 - px0, (x1 - x0) * 0.7f) << "the van is drawn narrower than the view puts it";
    EXPECT_GT(py1 - py0, (y1 - y0) * 0.5f) << "the van is drawn lower than the view puts it";
}

TEST(WindowScreens, TheCompletionPanelShowsItsScoreAndButtons) {
    InWindow w;
    w.open("GamePlay", 0);
    w.run(0.5);
    w.world.scene().find("UI/CompletePanel")->setActive(true);
    w.run(0.1);
    Picture p = w.capture("completion-panel");
    expectNotBlank(p, "completion panel");
    int checked = 0;
    for (const char* path : {"UI/CompletePanel/NextBtn", "UI/CompletePanel/RestartBtn", "UI/CompletePanel/HomeBtn"}) {
        const WidgetBox* b = w.box(path);
        ASSERT_NE(b, nullptr) << path;
        ASSERT_NE(b->image, nullptr) << path;
        const Rect& r = b->rect;
        EXPECT_TRUE(near(p.at(static_cast<int>(r.x + 5), static_cast<int>(r.y + 5)), b->image->color))
            << path << ": " << std::hex << p.at(static_cast<int>(r.x + 5), static_cast<int>(r.y + 5));
        // The label's white letters inside it.
        EXPECT_GT(countNear(p, r, Color{1, 1, 1}, 30), 30) << path;
        ++checked;
    }
    EXPECT_EQ(checked, 3);
    // The title over the dimmed game.
    const WidgetBox* title = w.box("UI/CompletePanel/Title");
    ASSERT_NE(title, nullptr);
    EXPECT_GT(countNear(p, title->rect, title->label->color, 30), 500);
}

TEST(WindowScreens, ARewardedAdvertCountsDownAndOnlyAFullRunRewards) {
    InWindow w;
    w.open("GamePlay", 1);
    w.run(0.5);
    int rewards = 0;
    w.ads.showRewarded([&] { ++rewards; });
    w.run(1.0);
    Picture p = w.capture("rewarded-advert");
    expectNotBlank(p, "rewarded advert");
    const auto st = AdOverlay::stateOf(w.ads, w.ads.now(), w.window->canvas());
    ASSERT_TRUE(st.fullScreen && st.rewarded);
    // The advert's gold card fills the middle of the screen, the close button its corner.
    EXPECT_TRUE(near(p.at(300, 200), Color{0.95f, 0.75f, 0.2f})) << std::hex << p.at(300, 200);
    EXPECT_TRUE(near(p.at(static_cast<int>(st.close.x + 4), static_cast<int>(st.close.y + 4)), Color{0.9f, 0.9f, 0.92f}));
    // The game stands still under it: no frame, no game time, and keys do
    // not reach it.
    const double covered = w.world.time();
    const auto frames = w.world.engine().frameCount();
    w.front->handle({InputEvent::KeyDown, 0, 0, Window::KeyUp});
    w.run(0.2);
    EXPECT_EQ(w.world.time(), covered);
    EXPECT_EQ(w.world.engine().frameCount(), frames);
    EXPECT_TRUE(w.ads.showingAdvert());
    // Presses on the game below do nothing while it is up.
    // The pause button and the advert's close button share the top right
    // corner: the press goes on a point of the pause button off the close
    // button, or it would only test closing.
    const WidgetBox* pause = w.box("UI/Controls/PauseBtn");
    ASSERT_NE(pause, nullptr);
    auto onClose = [&](float x, float y) {
        return x >= st.close.x && x <= st.close.x + st.close.w && y >= st.close.y && y <= st.close.y + st.close.h;
    };
    const Rect& r = pause->rect;
    std::optional<std::pair<float, float>> spot;
    for (auto [fx, fy] : {std::pair{0.5f, 0.5f}, {0.1f, 0.9f}, {0.1f, 0.1f}, {0.9f, 0.9f}, {0.9f, 0.1f}})
        if (!spot && !onClose(r.x + fx * r.w, r.y + fy * r.h)) spot = std::pair{r.x + fx * r.w, r.y + fy * r.h};
    ASSERT_TRUE(spot) << "the pause button lies wholly under the advert's close button";
    w.click(spot->first, spot->second);
    EXPECT_TRUE(w.ads.showingAdvert()) << "a press on the game closed the advert";
    EXPECT_FALSE(w.world.scene().find("UI/PasuedPanel")->activeInHierarchy());

    w.click(st.close.centreX(), st.close.centreY());  // closed early
    EXPECT_FALSE(w.ads.showingAdvert());
    w.run(7);
    EXPECT_EQ(rewards, 0);

    w.ads.showRewarded([&] { ++rewards; });
    w.run(5.8);
    EXPECT_EQ(rewards, 0);
    w.run(0.4);
    EXPECT_EQ(rewards, 1);
    Picture after = w.capture();
    EXPECT_FALSE(near(after.at(300, 200), Color{0.95f, 0.75f, 0.2f}));  // gone from the screen
}

TEST(WindowScreens, ARemovedObjectsMeshLeavesTheWindowAndANewSceneStartsAfresh) {
    InWindow w;
    w.open("GamePlay", 1);
    w.run(0.2);
    const std::size_t before = w.window->meshNodes();
    ASSERT_GT(before, 100u);  // the ground, roads, houses, trees and the vans
    SceneObject* ground = w.world.scene().find("World/Scenery/Ground");
    ASSERT_NE(ground, nullptr);
    ground->remove();
    w.run(0.1);
    EXPECT_EQ(w.window->meshNodes(), before - 1);
    auto menu = w.world.engine().scenes().indexOf("MainMenu");
    ASSERT_TRUE(menu && w.world.engine().scenes().loadNow(*menu));
    w.run(0.1);
    // Only the menu's: its showroom vans and drivers, a small part of a level's.
    EXPECT_LT(w.window->meshNodes(), 150u);
    EXPECT_LT(w.window->meshNodes(), before / 4);
    EXPECT_GT(w.window->meshNodes(), 0u);
}

// The pictures a frame of `scene` can have drawn: its widgets' images, the
// textures of its active meshes' materials and the sky's.
std::set<std::string> picturesShown(Window& window, Scene& scene) {
    std::set<std::string> files;
    auto add = [&](const std::string& file) {
        if (!file.empty() && std::filesystem::exists(std::filesystem::path(VANRIDE_CONTENT_DIR) / file)) files.insert(file);
    };
    for (const WidgetBox& b : window.widgets())
        if (b.image) add(b.image->sprite);
    std::vector<SceneObject*> walk = scene.roots();
    while (!walk.empty()) {
        SceneObject* o = walk.back();
        walk.pop_back();
        if (!o->activeInHierarchy()) continue;
        for (std::size_t i = 0; i < o->childCount(); ++i) walk.push_back(o->child(i));
        for (MeshRenderer* r : o->getAll<MeshRenderer>())
            if (r->enabled())
                for (const Material* m : r->materials)
                    if (m) add(m->texture);
    }
    if (const RenderSettings& rs = RenderSettings::active(); rs.skybox) add(rs.skybox->texture);
    return files;
}

TEST(WindowScreens, TheMenuHoldsOnlyThePicturesItShowsAndALevelsMeshesAndPicturesGoWithIt) {
    InWindow w;
    w.open("MainMenu", 1, 320, 180);
    w.run(0.1);
    const std::size_t menuMeshes = w.window->meshesHeld(), menuPictures = w.window->texturesHeld();
    const std::set<std::string> shown = picturesShown(*w.window, w.world.scene());
    EXPECT_GT(menuMeshes, 0u);
    EXPECT_GT(menuPictures, 0u);  // the drivers' faces at least
    // Read as they are first drawn: none of the content's other pictures
    // (the levels' ground, walls, roofs) is read for the menu.
    EXPECT_LE(menuPictures, shown.size());

    auto play = w.world.engine().scenes().indexOf("GamePlay");
    ASSERT_TRUE(play && w.world.engine().scenes().loadNow(*play));
    w.run(0.3);
    const std::size_t levelMeshes = w.window->meshesHeld(), levelPictures = w.window->texturesHeld();
    EXPECT_GT(levelMeshes, menuMeshes);
    EXPECT_GT(levelPictures, menuPictures);  // its grass, roads and walls

    // Back in the menu the level's meshes and pictures have gone: the
    // window holds what it held for the menu the first time.
    auto menu = w.world.engine().scenes().indexOf("MainMenu");
    ASSERT_TRUE(menu && w.world.engine().scenes().loadNow(*menu));
    w.run(0.1);
    EXPECT_EQ(w.window->meshesHeld(), menuMeshes) << "a level held " << levelMeshes;
    EXPECT_EQ(w.window->texturesHeld(), menuPictures) << "a level held " << levelPictures;
    // And the level again, as the first time.
    ASSERT_TRUE(w.world.engine().scenes().loadNow(*play));
    w.run(0.3);
    EXPECT_EQ(w.window->meshesHeld(), levelMeshes);
    EXPECT_EQ(w.window->texturesHeld(), levelPictures);
}

TEST(WindowScreens, ALampGlowsOnTheSideAwayFromTheLight) {
    InWindow w;
    w.open("GamePlay", 0);
    w.run(0.1);
    Scene& scene = w.world.scene();
    Vec3 travel{0, -1, 0};  // the way the level's sunlight goes
    for (SceneObject* root : scene.roots())
        if (Light* l = root->getInChildren<Light>()) {
            travel = l->object().rotation().rotate({0, 0, 1});
            break;
        }
    // A camera high above the level looks back against the light at a box
    // whose near face is in the shade; switched on last, it is the one drawn.
    const Vec3 centre{0, 300, 0};
    const Vec3 look = travel * -1.0f;
    const float yaw = std::atan2(look.x, look.z) * 57.2957795f;
    const float pitch = std::atan2(-look.y, std::hypot(look.x, look.z)) * 57.2957795f;
    const Quat facing = Quat::euler(pitch, yaw, 0);
    SceneObject& eye = w.world.object("TestEye");
    eye.add<Camera>();
    eye.setPosition(centre + travel * 12.0f);
    eye.setRotation(facing);
    Material lamp;
    lamp.name = "Test.Lamp";
    lamp.color = {1, 0.62f, 0.05f, 1};
    lamp.floats["emission"] = 1;
    Material paint = lamp;
    paint.name = "Test.Paint";
    paint.floats.clear();
    const Material& glowing = scene.addMaterial(lamp);
    const Material& plain = scene.addMaterial(paint);
    SceneObject& box = w.world.object("TestBox");
    box.setPosition(centre);
    box.setRotation(facing);
    auto& mesh = box.add<MeshRenderer>();
    mesh.mesh = "box";
    mesh.size = {4, 4, 4};
    mesh.materials = {&plain};
    w.run(0.1);
    const std::uint32_t shaded = w.capture("lamp-off").at(640, 360);
    mesh.materials = {&glowing};
    w.run(0.1);
    const std::uint32_t lit = w.capture("lamp-on").at(640, 360);
    // Its own colour at least, on top of what the ambient light gives, and
    // still amber.
    EXPECT_GE(red(lit), 235) << std::hex << lit;
    EXPECT_GE(green(lit), 140) << std::hex << lit;
    EXPECT_GT(green(lit), blue(lit) + 100) << std::hex << lit;
    EXPECT_GT(red(lit) - red(shaded), 60) << std::hex << lit << " against " << shaded;
}

TEST(WindowScreens, ATrafficLightShowsItsRedLampRedAtRedAndDarkAtGreen) {
    InWindow w;
    w.open("GamePlay", 0, 320, 180);
    w.run(0.2);
    TrafficLight* light = nullptr;
    std::function<void(SceneObject&)> visit = [&](SceneObject& o) {
        if (TrafficLight* t = o.get<TrafficLight>(); t && !light && o.activeInHierarchy()) light = t;
        for (std::size_t i = 0; i < o.childCount(); ++i) visit(*o.child(i));
    };
    for (SceneObject* root : w.world.scene().roots()) visit(*root);
    // The first level of the list has lights at its checkpoint.
    ASSERT_NE(light, nullptr);
    ASSERT_NE(light->red, nullptr);
    // A camera a little way in front of the red lamp, looking at it.
    const SceneObject& lamp = light->red->object();
    const Vec3 out = light->object().rotation().rotate({0, 0, -1});
    const Vec3 look = out * -1.0f;
    SceneObject& eye = w.world.object("TestEye");
    eye.add<Camera>();
    eye.setPosition(lamp.position() + out * 0.6f);
    eye.setRotation(Quat::euler(0, std::atan2(look.x, look.z) * 57.2957795f, 0));
    auto showPhase = [&](float into) {
        // Moves the cycle so the lights are `into` seconds after its start now.
        light->offsetSeconds = into - static_cast<float>(std::fmod(light->elapsed(), light->cycleSeconds()));
        w.run(0.1);
    };
    showPhase(light->greenSeconds + light->amberSeconds + 1);
    ASSERT_EQ(light->phase(), TrafficLight::Phase::Red);
    const std::uint32_t atRed = w.capture("traffic-light-red").at(160, 90);
    showPhase(1);
    ASSERT_EQ(light->phase(), TrafficLight::Phase::Green);
    const std::uint32_t atGreen = w.capture("traffic-light-green").at(160, 90);
    EXPECT_GE(red(atRed), 200) << std::hex << atRed;
    EXPECT_GT(red(atRed), green(atRed) + 120) << std::hex << atRed;
    EXPECT_GT(red(atRed), blue(atRed) + 120) << std::hex << atRed;
    EXPECT_LT(red(atGreen), 110) << std::hex << atGreen;
    EXPECT_GT(red(atRed) - red(atGreen), 100) << std::hex << atRed << " against " << atGreen;
}

TEST(WindowScreens, TheWiperIsSeenSweepingTheWindscreen) {
    InWindow w;
    w.open("GamePlay", 0);
    w.run(0.2);
    ASSERT_NE(VehicleRegistry::instance(), nullptr);
    VehicleController* van = VehicleRegistry::instance()->activePlayerVehicle;
    ASSERT_NE(van, nullptr);
    SceneObject& rig = van->object();
    SceneObject* wiper = w.world.scene().find(rig.path() + "/Wiper");
    ASSERT_NE(wiper, nullptr);
    // A camera in front of the van, looking back at its windscreen; switched
    // on last, it is the one drawn.
    const Quat q = rig.rotation();
    SceneObject& eye = w.world.object("TestEye");
    eye.add<Camera>();
    eye.setPosition(rig.position() + q.rotate({0, 1.5f, 7}));
    eye.setRotation(q * Quat::euler(0, 180, 0));
    w.run(0.1);
    const Picture parked = w.capture("wiper-parked");
    wiper->get<Animator>()->setTrigger("W1");
    w.run(0.55);
    const Picture across = w.capture("wiper-across");
    // The blade crosses the middle of the windscreen, in the middle of the
    // picture: dark on the dark glass that faces away from the sun, a step
    // of about 36 in the sum of the channels.
    const Rect windscreen{540, 260, 200, 140};
    int differ = 0;
    for (int y = static_cast<int>(windscreen.y); y < static_cast<int>(windscreen.y + windscreen.h); ++y)
        for (int x = static_cast<int>(windscreen.x); x < static_cast<int>(windscreen.x + windscreen.w); ++x) {
            const auto a = parked.at(x, y), b = across.at(x, y);
            if (std::abs(red(a) - red(b)) + std::abs(green(a) - green(b)) + std::abs(blue(a) - blue(b)) > 24) ++differ;
        }
    EXPECT_GT(differ, 150) << "pixels changed where the blade sweeps";
    EXPECT_LT(changed(parked, across), 0.05) << "and little else";
}

TEST(WindowScreens, TheMouseHoldsTheAcceleratorAndTheKeysSteer) {
    InWindow w;
    w.open("GamePlay", 1, 480, 270);
    w.run(7.5);  // the intro of this level is over
    ASSERT_TRUE(w.front->driving());
    const auto pads = DrivingControls::padsFor(w.window->canvas());
    auto* registry = VehicleRegistry::instance();
    ASSERT_NE(registry, nullptr);
    ASSERT_NE(registry->activePlayerVehicle, nullptr);
    SceneObject& van = registry->activePlayerVehicle->object();
    const Vec3 start = van.position();
    w.front->handle({InputEvent::PointerMove, pads.accelerate.centreX(), pads.accelerate.centreY()});
    w.front->handle({InputEvent::PointerDown, pads.accelerate.centreX(), pads.accelerate.centreY()});
    w.run(2);
    EXPECT_GT((van.position() - start).length(), 5.0f);  // held for two seconds
    w.front->handle({InputEvent::PointerUp, pads.accelerate.centreX(), pads.accelerate.centreY()});
    EXPECT_EQ(registry->activePlayerVehicle->throttle, 1);
    w.run(0.1);
    EXPECT_EQ(registry->activePlayerVehicle->throttle, 0);  // let go
    InputEvent right{InputEvent::KeyDown};
    right.key = Window::KeyRight;
    w.front->handle(right);
    w.run(0.1);
    EXPECT_GT(registry->activePlayerVehicle->steering, 0);
    // Esc pauses through the game's own pause button.
    InputEvent esc{InputEvent::KeyDown};
    esc.key = Window::KeyEscape;
    w.front->handle(esc);
    w.run(4.5);
    EXPECT_TRUE(w.world.scene().find("UI/PasuedPanel")->activeInHierarchy());
    EXPECT_FALSE(w.front->driving());
}

}  // namespace
}  // namespace vanride

namespace vanride {
namespace {

// Input through SDL's own event queue, as a phone or a controller sends it.
struct Driving : InWindow {
    VehicleController* van = nullptr;
    int savedMode = 0;
    void start() {
        savedMode = VehicleSettings::global().steeringControlType;
        VehicleSettings::global().steeringControlType = 0;  // the steering buttons
        open("GamePlay", 1, 480, 270);
        run(7.5);  // the intro of this level is over
        ASSERT_TRUE(front->driving());
        van = VehicleRegistry::instance()->activePlayerVehicle;
        ASSERT_NE(van, nullptr);
    }
    ~Driving() { VehicleSettings::global().steeringControlType = savedMode; }
    void finger(Uint32 type, SDL_FingerID id, const Rect& where) {
        SDL_Event e{};
        e.type = type;
        e.tfinger.touchId = 1;
        e.tfinger.fingerId = id;
        const Canvas c = window->canvas();
        e.tfinger.x = where.centreX() / c.windowWidth;
        e.tfinger.y = where.centreY() / c.windowHeight;
        e.tfinger.pressure = 1;
        ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
    }
};

TEST(WindowInput, AFingerHeldOnGoDrivesWhileASecondFingerSteers) {
    Driving d;
    d.start();
    if (HasFatalFailure()) return;
    const auto pads = DrivingControls::padsFor(d.window->canvas());
    const Vec3 start = d.van->object().position();
    const Vec3 ahead = d.van->object().rotation().rotate({0, 0, 1});
    EXPECT_EQ(d.window->speedShown(), "0 km/h");
    d.finger(SDL_FINGERDOWN, 7, pads.accelerate);
    d.run(1.0);
    EXPECT_EQ(d.van->throttle, 1);
    EXPECT_EQ(d.van->steering, 0);
    // The readout on screen rises with the van's speed.
    const std::string readout = d.window->speedShown();
    EXPECT_TRUE(readout.ends_with(" km/h") && std::atoi(readout.c_str()) >= 3) << readout;
    d.finger(SDL_FINGERDOWN, 8, pads.right);  // GO stays held
    d.run(1.5);
    EXPECT_EQ(d.van->throttle, 1);
    EXPECT_EQ(d.van->steering, 1);
    const Vec3 turned = d.van->object().rotation().rotate({0, 0, 1});
    EXPECT_GT((d.van->object().position() - start).length(), 3.0f) << "the van drove";
    EXPECT_GT(cross(ahead, turned).y, 0.05f) << "and turned right";
    d.finger(SDL_FINGERUP, 8, pads.right);
    d.run(0.2);
    EXPECT_EQ(d.van->steering, 0);
    EXPECT_EQ(d.van->throttle, 1);  // the first finger still holds GO
    d.finger(SDL_FINGERUP, 7, pads.accelerate);
    d.run(0.2);
    EXPECT_EQ(d.van->throttle, 0);
}

TEST(WindowInput, AControllersStickSteersTheVanAndItsTriggerDrives) {
    Driving d;
    d.start();
    if (HasFatalFailure()) return;
    const int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                                SDL_CONTROLLER_BUTTON_MAX, 0);
    ASSERT_GE(index, 0) << SDL_GetError();
    SDL_Joystick* stick = SDL_JoystickOpen(index);
    ASSERT_NE(stick, nullptr) << SDL_GetError();
    d.run(0.1);  // the window opens it as a controller
    const Vec3 start = d.van->object().position();
    const Vec3 ahead = d.van->object().rotation().rotate({0, 0, 1});
    SDL_JoystickSetVirtualAxis(stick, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32767);
    SDL_JoystickSetVirtualAxis(stick, SDL_CONTROLLER_AXIS_LEFTX, -32768);
    d.run(2.0);
    EXPECT_GT(d.van->throttle, 0.9f);
    EXPECT_LT(d.van->steering, -0.9f);
    const Vec3 turned = d.van->object().rotation().rotate({0, 0, 1});
    EXPECT_GT((d.van->object().position() - start).length(), 3.0f);
    EXPECT_LT(cross(ahead, turned).y, -0.05f) << "turned left";
    SDL_JoystickSetVirtualAxis(stick, SDL_CONTROLLER_AXIS_LEFTX, 0);
    d.run(0.2);
    EXPECT_EQ(d.van->steering, 0);
    // Start pauses, through the level's own pause button.
    SDL_JoystickSetVirtualButton(stick, SDL_CONTROLLER_BUTTON_START, 1);
    d.run(0.1);
    SDL_JoystickSetVirtualButton(stick, SDL_CONTROLLER_BUTTON_START, 0);
    d.run(4.5);
    EXPECT_TRUE(d.world.scene().find("UI/PasuedPanel")->activeInHierarchy());
    SDL_JoystickClose(stick);
    SDL_JoystickDetachVirtual(index);
}


std::string fileText(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The lines of a run's log in which the ad service answers, with their times.
std::vector<std::string> adAnswers(const std::string& log) {
    std::vector<std::string> out;
    std::istringstream in(log);
    for (std::string line; std::getline(in, line);)
        if (line.find(" Ads: ") != std::string::npos) out.push_back(line);
    return out;
}

// A player's session in the window, at the window's own pace, is recorded
// there and played back headless: the same trace byte for byte, the same
// store, the same answers of the ad service at the same times.
TEST(WindowRecord, ASessionRecordedInTheWindowReplaysHeadlessToTheSameTraceAndStore) {
    const auto dir = std::filesystem::temp_directory_path() / ("vanride-window-record-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "session.txt") << test::kRecordedSession;
    auto in = [&](const char* name) { return "'" + (dir / name).string() + "'"; };
    auto run = [&](const std::string& args, const char* name) {
        const std::string command = "'" + app() + "' " + args + " >" + in((std::string(name) + ".out").c_str()) +
                                    " 2>" + in((std::string(name) + ".err").c_str());
        const int status = std::system(command.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    };
    // The smallest window: what is drawn does not matter here, only that
    // the window plays. The session's drive is open-loop, and a window's
    // frames are its own: should the van miss the stop (the script's one
    // line says so), the session is played once more on a fresh store.
    auto record = [&] {
        std::filesystem::remove(dir / "a.sqlite");
        return run("--window 320x240 --script " + in("session.txt") + " --prefs " + in("a.sqlite") + " --record " +
                       in("record.txt"),
                   "record");
    };
    int recorded = record();
    if (recorded == 1 && fileText(dir / "record.err").find("Vans/Player2/PickCamera was not shown") != std::string::npos)
        recorded = record();
    ASSERT_EQ(recorded, 0) << fileText(dir / "record.err");
    const std::string recordText = fileText(dir / "record.txt");
    const std::string trace = fileText(dir / "record.txt.trace");
    const std::string recordLog = fileText(dir / "record.err");
    EXPECT_NE(recordLog.find(" info Window: 320x240 on the "), std::string::npos) << recordLog;
    EXPECT_NE(recordText.find("\nphysics bullet\n"), std::string::npos);
    // Frames of the window's own lengths, not the headless game's one.
    std::set<std::string> lengths;
    std::istringstream frames(recordText);
    for (std::string line; std::getline(frames, line);)
        if (line.starts_with("f ")) lengths.insert(line);
    EXPECT_GT(lengths.size(), 10u);
    for (const char* event : {" load scene 2 \"GamePlay\"\n", " advert rewarded\n", " advert interstitial\n",
                              " enter Levels/Level2/ParkingpointL2 by Vans/Player2\n", " show UI/PasuedPanel\n"})
        EXPECT_NE(trace.find(event), std::string::npos) << event << trace;

    ASSERT_EQ(run("--replay " + in("record.txt") + " --trace --prefs " + in("b.sqlite"), "replay"), 0)
        << fileText(dir / "replay.err");
    EXPECT_EQ(fileText(dir / "replay.out"), trace);
    const auto answers = adAnswers(recordLog);
    EXPECT_GT(answers.size(), 5u) << recordLog;
    EXPECT_EQ(adAnswers(fileText(dir / "replay.err")), answers);
    ASSERT_EQ(run("--print-prefs --prefs " + in("a.sqlite"), "a"), 0);
    ASSERT_EQ(run("--print-prefs --prefs " + in("b.sqlite"), "b"), 0);
    const std::string store = fileText(dir / "a.out");
    EXPECT_NE(store.find("Levels0\tint\t1"), std::string::npos) << store;
    EXPECT_EQ(fileText(dir / "b.out"), store);
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace vanride
