#pragma once
// A real window on the test program's virtual display over a test world:
// the game's own run loop steps it, one frame at a time, and a frame can be
// captured and looked at pixel by pixel.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/RunLoop.h"
#include "engine/content/ClassRegistry.h"
#include "engine/services/SimulatedAdService.h"
#include "physics/BulletPhysics.h"
#include "physics/KinematicVans.h"
#include "render/Window.h"
#include "render/WindowFrontEnd.h"
#include "support/TestWorld.h"

namespace vanride::test {

// A captured frame, 0xRRGGBB a pixel, top row first.
struct Picture {
    int width = 0, height = 0;
    std::vector<std::uint32_t> pixels;
    std::uint32_t at(int x, int y) const {
        return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)];
    }
};

inline int red(std::uint32_t c) { return static_cast<int>((c >> 16) & 0xff); }
inline int green(std::uint32_t c) { return static_cast<int>((c >> 8) & 0xff); }
inline int blue(std::uint32_t c) { return static_cast<int>(c & 0xff); }

// A frame is not blank when it has many colours and they are spread out.
void expectNotBlank(const Picture& p, const std::string& what);

class GameWindow {
public:
    ClassRegistry classes;  // before the world: the scenes built from it go first
    TestWorld world;
    // The ad service the window's advert overlay shows, adverts lasting as
    // long as the game's own.
    SimulatedAdService ads;
    std::unique_ptr<Window> window;
    std::unique_ptr<WindowFrontEnd> front;
    std::unique_ptr<RunLoop> loop;
    std::unique_ptr<WindowFrames> frames;
    std::unique_ptr<KinematicVans> vans;
    std::unique_ptr<BulletPhysics> physics;
    // Where captured frames are kept as PNG files: VANRIDE_WINDOW_SHOTS when
    // it is set, else nowhere.
    std::optional<std::filesystem::path> shots;
    float sceneScale = 0;  // WindowOptions::sceneScale of the window opened
    float detailGap = WindowOptions{}.detailGap;  // and its detailGap
    // The content folder the window reads meshes and pictures from.
    std::filesystem::path contentDir = VANRIDE_CONTENT_DIR;

    GameWindow();
    ~GameWindow();
    GameWindow(const GameWindow&) = delete;
    GameWindow& operator=(const GameWindow&) = delete;

    // Opens the window with the game's front end and run loop; with
    // `withAds` false the front end has no ad service.
    void open(int width, int height, bool withAds = true,
              WindowOptions::Smoothing smoothing = WindowOptions::Smoothing::Auto);
    // The game's classes and the shipped scenes, none loaded; the menu's
    // app-wide choices as a fresh start has them, and `levelNo` to play.
    void addShippedContent(int levelNo = 0);
    // Loads a registered scene now.
    void load(const std::string& scene);
    // The vans move without physics, or on Bullet as the game plays.
    void kinematicVans();
    void bullet();

    // Passes of the run loop for `seconds` of real time in frames of `dt`
    // (the game stands still in those under a full-screen advert).
    void run(double seconds, double dt = 1.0 / 60);
    // The next frame, captured; kept as `name`.png under `shots` if set
    // (a failure of the test when it cannot be written).
    Picture capture(const std::string& name = "frame");
};

}  // namespace vanride::test
