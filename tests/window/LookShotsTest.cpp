// How the levels look in a real window (llvmpipe under Xvfb): the weathers
// on sky and ground. Every frame looked at is kept as a PNG under the build
// folder (screenshots/), where CI keeps it as an artefact.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/GameClasses.h"
#include "engine/Engine.h"
#include "engine/content/ClassRegistry.h"
#include "engine/content/Content.h"
#include "engine/services/SimulatedAdService.h"
#include "menu/MainMenu.h"
#include "physics/KinematicVans.h"
#include "render/AdOverlay.h"
#include "render/DrivingControls.h"
#include "render/UiLayout.h"
#include "render/Window.h"
#include "render/WindowFrontEnd.h"
#include "support/TestWorld.h"
#include "weather/WeatherController.h"

namespace vanride {
namespace {

constexpr int kWidth = 480, kHeight = 270;

std::filesystem::path shotsDir() {
    const char* dir = std::getenv("VANRIDE_LOOK_SHOTS");
    std::filesystem::path p = dir && *dir ? std::filesystem::path(dir) : std::filesystem::current_path() / "screenshots";
    std::filesystem::create_directories(p);
    return p;
}

// A captured frame with the pixels the widgets and driving pads cover
// marked, so that what is measured is the world.
struct Frame {
    int width = 0, height = 0;
    std::vector<std::uint32_t> pixels;
    std::vector<bool> world;  // not under a widget or a pad
    std::uint32_t at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

int red(std::uint32_t c) { return static_cast<int>((c >> 16) & 0xff); }
int green(std::uint32_t c) { return static_cast<int>((c >> 8) & 0xff); }
int blue(std::uint32_t c) { return static_cast<int>(c & 0xff); }

struct Tone {
    double luminance = 0, warmth = 0, saturation = 0;  // means, 0..255
    double white = 0;  // share of pixels near white
    int pixels = 0;
};

// The mean tone of the world's pixels between rows y0 and y1 (shares of the height).
Tone tone(const Frame& f, double y0, double y1) {
    Tone t;
    for (int y = static_cast<int>(y0 * f.height); y < static_cast<int>(y1 * f.height); ++y)
        for (int x = 0; x < f.width; ++x) {
            if (!f.world[static_cast<std::size_t>(y) * f.width + x]) continue;
            const std::uint32_t c = f.at(x, y);
            const int r = red(c), g = green(c), b = blue(c);
            t.luminance += 0.3 * r + 0.59 * g + 0.11 * b;
            t.warmth += r - b;
            const int sat = std::max({r, g, b}) - std::min({r, g, b});
            t.saturation += sat;
            if (0.3 * r + 0.59 * g + 0.11 * b > 165 && sat < 30) t.white += 1;
            ++t.pixels;
        }
    if (t.pixels > 0) {
        t.luminance /= t.pixels;
        t.warmth /= t.pixels;
        t.saturation /= t.pixels;
        t.white /= t.pixels;
    }
    return t;
}

// The game in a small window inside the test, on fixed frames.
struct Look {
    test::TestWorld world;
    ClassRegistry classes;
    SimulatedAdService ads{[] {
        SimulatedAdService::Settings s;
        s.advertSeconds = AdOverlay::kAdvertSeconds;
        return s;
    }()};
    std::unique_ptr<Window> window;
    std::unique_ptr<WindowFrontEnd> front;
    std::unique_ptr<KinematicVans> vans;

    void open(int levelNo) {
        MainMenu::levelNo = levelNo;
        addGameClasses(classes);
        ASSERT_TRUE(addContentScenes(VANRIDE_CONTENT_DIR, classes, world.engine().scenes()));
        WindowOptions options;
        options.width = kWidth;
        options.height = kHeight;
        options.vsync = false;
        options.contentDir = VANRIDE_CONTENT_DIR;
        std::string error;
        window = Window::open(options, error);
        ASSERT_NE(window, nullptr) << error;
        front = std::make_unique<WindowFrontEnd>(world.engine(), *window, &ads);
        vans = std::make_unique<KinematicVans>(world.engine());
        auto index = world.engine().scenes().indexOf("GamePlay");
        ASSERT_TRUE(index && world.engine().scenes().loadNow(*index));
    }
    ~Look() {
        front.reset();
        vans.reset();
        MainMenu::levelNo = 0;
    }
    // Frames of a tenth of a second: the world and its particles move on
    // in few draws.
    void run(double seconds) {
        const double until = world.time() + seconds;
        while (world.time() + 1e-9 < until) front->frame(0.1);
    }
    // Game time without drawing.
    void skip(double seconds) { world.runFor(seconds); }
    Frame capture(const std::string& name) {
        window->captureNextFrame();
        front->frame(1.0 / 60);
        std::string error;
        EXPECT_TRUE(window->screenshot(shotsDir() / (name + ".png"), error)) << error;
        Frame f;
        const Canvas c = window->canvas();
        f.width = static_cast<int>(c.windowWidth);
        f.height = static_cast<int>(c.windowHeight);
        f.pixels.reserve(static_cast<std::size_t>(f.width) * f.height);
        for (int y = 0; y < f.height; ++y)
            for (int x = 0; x < f.width; ++x) f.pixels.push_back(window->capturedPixel(x, y));
        std::vector<Rect> covered;
        for (const WidgetBox& b : window->widgets()) covered.push_back(b.rect);
        if (front->driving()) {
            const auto pads = DrivingControls::padsFor(c);
            for (const Rect& r : {pads.left, pads.right, pads.accelerate, pads.brake, pads.speed, pads.wheel})
                covered.push_back(r);
        }
        f.world.assign(f.pixels.size(), true);
        for (const Rect& r : covered)
            for (int y = std::max(0, static_cast<int>(r.y)); y < std::min(f.height, static_cast<int>(r.y + r.h) + 1); ++y)
                for (int x = std::max(0, static_cast<int>(r.x)); x < std::min(f.width, static_cast<int>(r.x + r.w) + 1); ++x)
                    f.world[static_cast<std::size_t>(y) * f.width + x] = false;
        return f;
    }
};

TEST(WindowLook, EachWeatherShowsOnTheSkyTheGroundAndInTheAir) {
    // The third place of the list has the shortest intro (7 s); after it the
    // van stands at its start under the follow camera, the same view in
    // every weather.
    Look w;
    w.open(1);
    w.skip(8);
    ASSERT_NE(WeatherController::instance, nullptr);
    const char* names[] = {"sunny", "rain", "snow", "thunder"};
    Frame frames[4];
    std::size_t particles[4] = {};
    for (int i = 0; i < 4; ++i) {
        WeatherController::instance->SetWeather(static_cast<WeatherType>(i));
        w.run(i == 3 ? 5 : 2);  // the weather's particles fill the air
        frames[i] = w.capture(std::string("weather-") + names[i]);
        particles[i] = w.window->particlesDrawn();
    }
    const Tone skySunny = tone(frames[0], 0, 0.4), groundSunny = tone(frames[0], 0.6, 1);
    const Tone skyRain = tone(frames[1], 0, 0.4), groundRain = tone(frames[1], 0.6, 1);
    const Tone groundSnow = tone(frames[2], 0.6, 1);
    const Tone allSunny = tone(frames[0], 0, 1), allThunder = tone(frames[3], 0, 1);
    ASSERT_GT(skySunny.pixels, 1000);
    ASSERT_GT(groundSunny.pixels, 1000);
    // Rain: a darker, greyer sky and a darker, duller ground.
    EXPECT_LT(skyRain.luminance, skySunny.luminance - 25) << "the rain's sky is as light as the sun's";
    EXPECT_LT(skyRain.saturation, skySunny.saturation - 15) << "the rain's sky is as blue as the sun's";
    EXPECT_LT(groundRain.luminance, groundSunny.luminance - 10) << "the wet ground is not darker";
    // Snow: white ground and roofs.
    EXPECT_GT(groundSnow.luminance, groundSunny.luminance + 20) << "no snow lies on the ground";
    EXPECT_GT(groundSnow.white, groundSunny.white + 0.25) << "the ground is not white";
    // Thunder: a brown haze over everything.
    EXPECT_GT(allThunder.warmth, allSunny.warmth + 12) << "the dust storm shows no dust";
    // Sunny has no particles; each of the others fills the air with its own.
    EXPECT_EQ(particles[0], 0u);
    for (int i = 1; i < 4; ++i) EXPECT_GT(particles[i], 100u) << names[i];
    for (int i = 0; i < 4; ++i)
        std::printf("%-8s sky lum %.0f sat %.0f, ground lum %.0f sat %.0f white %.2f, warmth %.0f, particles %zu\n", names[i],
                    tone(frames[i], 0, 0.4).luminance, tone(frames[i], 0, 0.4).saturation,
                    tone(frames[i], 0.6, 1).luminance, tone(frames[i], 0.6, 1).saturation, tone(frames[i], 0.6, 1).white,
                    tone(frames[i], 0, 1).warmth,
                    particles[i]);
}

}  // namespace
}  // namespace vanride
