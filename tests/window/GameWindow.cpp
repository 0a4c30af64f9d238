/*
 * Builds a playable window around a test world and steps it by hand. Opening makes the window
 * first, then the front end, the run loop and the frame source that depend on it; running and
 * capturing both go through that loop, so they need an opened window. Captured pixels are copied
 * into a plain picture, which the blankness check can judge.
 */
#include "GameWindow.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "engine/Engine.h"
#include "engine/content/Content.h"
#include "menu/MainMenu.h"
#include "render/AdOverlay.h"
#include "support/ShippedContent.h"

namespace vanride::test {

void expectNotBlank(const Picture& p, const std::string& what) {
    ASSERT_FALSE(p.pixels.empty()) << what;
    double sum = 0, sum2 = 0;
    std::vector<bool> seen(1 << 12);
    int distinct = 0;
    for (std::uint32_t c : p.pixels) {
        const double l = (red(c) + green(c) + blue(c)) / 3.0;
        sum += l;
        sum2 += l * l;
        // The top four bits of each channel make a 12-bit key, so near shades count as one:
        // 0x2060d0 gives 0x26d.
        const std::size_t key = static_cast<std::size_t>((red(c) >> 4) << 8 | (green(c) >> 4) << 4 | (blue(c) >> 4));
        if (!seen[key]) {
            seen[key] = true;
            ++distinct;
        }
    }
    const double n = static_cast<double>(p.pixels.size());
    // Rounding can push the variance of a flat picture just below zero, and its root would then be
    // NaN.
    const double sd = std::sqrt(std::max(0.0, sum2 / n - (sum / n) * (sum / n)));
    EXPECT_GT(distinct, 8) << what << ": hardly any colours";
    EXPECT_GT(sd, 8) << what << ": one flat colour";
}

namespace {
SimulatedAdService::Settings gameAdverts() {
    SimulatedAdService::Settings s;
    s.advertSeconds = AdOverlay::kAdvertSeconds;
    return s;
}
}  // namespace

GameWindow::GameWindow() : ads(gameAdverts()) {
    if (const char* dir = std::getenv("VANRIDE_WINDOW_SHOTS"); dir && *dir) shots = dir;
}

// Taken down by hand so that each part goes before those it was built on, the window after its
// users and the globals last.
GameWindow::~GameWindow() {
    frames.reset();
    loop.reset();
    front.reset();
    vans.reset();
    physics.reset();
    window.reset();
    resetGameGlobals();
}

void GameWindow::open(int width, int height, bool withAds, WindowOptions::Smoothing smoothing) {
    WindowOptions options;
    options.sceneScale = sceneScale;
    options.detailGap = detailGap;
    options.smoothing = smoothing;
    options.vsync = false;
    options.width = width;
    options.height = height;
    options.contentDir = contentDir;
    std::string error;
    window = Window::open(options, error);
    ASSERT_NE(window, nullptr) << error;
    SimulatedAdService* service = withAds ? &ads : nullptr;
    front = std::make_unique<WindowFrontEnd>(world.engine(), *window, service);
    loop = std::make_unique<RunLoop>(world.engine(), service);
    frames = std::make_unique<WindowFrames>(*front, world.engine());
}

// The level is set after the reset, so that the reset cannot undo it.
void GameWindow::addShippedContent(int levelNo) {
    resetGameGlobals();
    MainMenu::levelNo = levelNo;
    ASSERT_TRUE(test::addShippedContent(classes, world));
}

void GameWindow::load(const std::string& scene) {
    auto index = world.engine().scenes().indexOf(scene);
    ASSERT_TRUE(index.has_value()) << scene;
    ASSERT_TRUE(world.engine().scenes().loadNow(*index)) << scene;
}

void GameWindow::kinematicVans() { vans = std::make_unique<KinematicVans>(world.engine()); }
void GameWindow::bullet() { physics = std::make_unique<BulletPhysics>(world.engine()); }

// The small slack absorbs rounding: ten steps of 0.1 add up to just under 1 and would otherwise
// bring an eleventh.
void GameWindow::run(double seconds, double dt) {
    const double until = loop->realSeconds() + seconds;
    while (loop->realSeconds() + 1e-9 < until) loop->step(*frames, dt);
}

Picture GameWindow::capture(const std::string& name) {
    // Asked for before the step, since it is the step that draws the frame; a capture therefore
    // also moves the loop on by a sixtieth of a second.
    window->captureNextFrame();
    loop->step(*frames, 1.0 / 60);
    if (shots) {
        std::filesystem::create_directories(*shots);
        std::string error;
        EXPECT_TRUE(window->screenshot(*shots / (name + ".png"), error)) << error;
    }
    Picture p;
    const Canvas c = window->canvas();
    p.width = static_cast<int>(c.windowWidth);
    p.height = static_cast<int>(c.windowHeight);
    p.pixels.reserve(static_cast<std::size_t>(p.width) * static_cast<std::size_t>(p.height));
    // Row by row, the order Picture::at counts on.
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) p.pixels.push_back(window->capturedPixel(x, y));
    return p;
}

}  // namespace vanride::test
