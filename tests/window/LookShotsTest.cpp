// How the levels look in a real window (llvmpipe under Xvfb): the weathers
// on sky and ground. Every frame looked at is kept as a PNG under the build
// folder (screenshots/), where CI keeps it as an artefact.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <map>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "GameWindow.h"
#include "app/Autoplay.h"
#include "core/PrefsKeys.h"
#include "engine/Engine.h"
#include "platform/AdService.h"
#include "platform/Camera.h"
#include "platform/Cutscene.h"
#include "platform/DrivingPanel.h"
#include "platform/MeshRenderer.h"
#include "platform/VehicleCamera.h"
#include "platform/VehicleController.h"
#include "platform/VehicleRegistry.h"
#include "render/DrivingControls.h"
#include "render/UiLayout.h"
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
struct Frame : test::Picture {
    std::vector<bool> world;  // not under a widget or a pad
};

using test::blue;
using test::expectNotBlank;
using test::green;
using test::red;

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

// The game in a small window inside the test, on fixed frames; every
// frame captured is kept.
struct Look : test::GameWindow {
    Look() { shots = shotsDir(); }

    // The boot scene with the vans on Bullet, as the game plays.
    void boot() {
        addShippedContent(0);
        open(kWidth, kHeight);
        bullet();
        ASSERT_TRUE(world.engine().scenes().loadNow(0));
    }
    // The level `levelNo` of the list, its vans without physics.
    void open(int levelNo) {
        addShippedContent(levelNo);
        GameWindow::open(kWidth, kHeight);
        kinematicVans();
        load("GamePlay");
    }
    using GameWindow::open;
    // Frames of a tenth of a second: the world and its particles move on
    // in few draws.
    void run(double seconds) { GameWindow::run(seconds, 0.1); }
    // Game time without drawing.
    void skip(double seconds) { world.runFor(seconds); }
    Frame capture(const std::string& name) {
        Frame f;
        static_cast<test::Picture&>(f) = GameWindow::capture(name);
        const Canvas c = window->canvas();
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
    // Snow lies on the van's roof too (seen over its back under the follow
    // camera), in the sun it shows its paint.
    auto roof = [](const Frame& f) {
        double r = 0, g = 0, b = 0;
        int n = 0;
        for (int y = static_cast<int>(0.412 * f.height); y < static_cast<int>(0.43 * f.height); ++y)
            for (int x = static_cast<int>(0.45 * f.width); x < static_cast<int>(0.55 * f.width); ++x, ++n) {
                r += red(f.at(x, y));
                g += green(f.at(x, y));
                b += blue(f.at(x, y));
            }
        return Color{static_cast<float>(r / n), static_cast<float>(g / n), static_cast<float>(b / n), 1};
    };
    const Color roofSunny = roof(frames[0]), roofSnow = roof(frames[2]);
    EXPECT_LT(roofSunny.b, roofSunny.r - 100) << "the sunny roof is not the van's yellow paint";
    EXPECT_GT(roofSnow.b, 180) << "no snow on the van's roof";
    EXPECT_LT(std::fabs(roofSnow.r - roofSnow.b) + std::fabs(roofSnow.g - roofSnow.b), 40) << "no snow on the van's roof";
    std::printf("van roof sunny %.0f %.0f %.0f, snow %.0f %.0f %.0f\n", roofSunny.r, roofSunny.g, roofSunny.b, roofSnow.r,
                roofSnow.g, roofSnow.b);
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

// Share of pixels of a patch (shares of the frame) whose colour leans the
// way `paint` leans from grey, clearly coloured.
double paintShare(const Frame& f, Color paint, double x0, double y0, double x1, double y1) {
    const double pm = (paint.r + paint.g + paint.b) / 3;
    const double pr = paint.r - pm, pg = paint.g - pm, pb = paint.b - pm;
    const double pl = std::sqrt(pr * pr + pg * pg + pb * pb);
    int n = 0, hits = 0;
    for (int y = static_cast<int>(y0 * f.height); y < static_cast<int>(y1 * f.height); ++y)
        for (int x = static_cast<int>(x0 * f.width); x < static_cast<int>(x1 * f.width); ++x) {
            const std::uint32_t c = f.at(x, y);
            const double r = red(c), g = green(c), b = blue(c), m = (r + g + b) / 3;
            const double dr = r - m, dg = g - m, db = b - m, dl = std::sqrt(dr * dr + dg * dg + db * db);
            ++n;
            if (dl > 25 && (dr * pr + dg * pg + db * pb) / (dl * pl) > 0.9) ++hits;
        }
    return n ? static_cast<double>(hits) / n : 0;
}

// Share of the world's pixels of a patch where the brightness steps sharply
// to the right or downwards: a textured wall has many, a flat one none.
double edgeDensity(const Frame& f, double x0, double y0, double x1, double y1) {
    auto lum = [&](int x, int y) {
        const std::uint32_t c = f.at(x, y);
        return 0.3 * red(c) + 0.59 * green(c) + 0.11 * blue(c);
    };
    int n = 0, edges = 0;
    for (int y = static_cast<int>(y0 * f.height); y + 1 < static_cast<int>(y1 * f.height); ++y)
        for (int x = static_cast<int>(x0 * f.width); x + 1 < static_cast<int>(x1 * f.width); ++x) {
            const std::size_t i = static_cast<std::size_t>(y) * f.width + x;
            if (!f.world[i] || !f.world[i + 1] || !f.world[i + f.width]) continue;
            ++n;
            if (std::fabs(lum(x + 1, y) - lum(x, y)) + std::fabs(lum(x, y + 1) - lum(x, y)) > 18) ++edges;
        }
    return n ? static_cast<double>(edges) / n : 0;
}

// A coarse colour histogram of the world's pixels (4 steps a channel), as shares.
std::array<double, 64> histogram(const Frame& f) {
    std::array<double, 64> h{};
    int n = 0;
    for (std::size_t i = 0; i < f.pixels.size(); ++i) {
        if (!f.world[i]) continue;
        const std::uint32_t c = f.pixels[i];
        h[static_cast<std::size_t>((red(c) >> 6) << 4 | (green(c) >> 6) << 2 | (blue(c) >> 6))] += 1;
        ++n;
    }
    for (double& v : h) v /= std::max(1, n);
    return h;
}

double histogramDistance(const std::array<double, 64>& a, const std::array<double, 64>& b) {
    double d = 0;
    for (std::size_t i = 0; i < a.size(); ++i) d += std::fabs(a[i] - b[i]);
    return d;  // 0 the same, 2 nothing in common
}

TEST(WindowLookMeasures, PaintEdgesAndHistogramsTellPicturesApart) {
    Frame flat, striped;
    for (Frame* f : {&flat, &striped}) {
        f->width = f->height = 40;
        f->world.assign(1600, true);
    }
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x) {
            flat.pixels.push_back(0xff2060d0u);  // a blue
            striped.pixels.push_back((x / 3 + y / 5) % 2 ? 0xffc0a080u : 0xff604030u);
        }
    EXPECT_GT(paintShare(flat, Color{0.18f, 0.4f, 0.85f, 1}, 0, 0, 1, 1), 0.99);
    EXPECT_LT(paintShare(flat, Color{0.85f, 0.18f, 0.15f, 1}, 0, 0, 1, 1), 0.01);
    EXPECT_LT(edgeDensity(flat, 0, 0, 1, 1), 0.01);
    EXPECT_GT(edgeDensity(striped, 0, 0, 1, 1), 0.3);
    EXPECT_NEAR(histogramDistance(histogram(flat), histogram(flat)), 0, 1e-9);
    EXPECT_NEAR(histogramDistance(histogram(flat), histogram(striped)), 2, 1e-9);
}

// The level of the list being played: the active root under Levels.
std::string activeLevel(Scene& scene) {
    for (int n = 1; n <= 5; ++n) {
        const std::string path = "Levels/Level" + std::to_string(n);
        if (const SceneObject* o = scene.find(path); o && o->activeInHierarchy()) return "Level" + std::to_string(n);
    }
    return {};
}

bool followsTheVan(const SceneObject& o) {
    for (const SceneObject* p = &o; p; p = p->parent())
        if (p->get<VehicleCamera>()) return true;
    return false;
}

// The open door of the player's van, if one is open.
bool aDoorIsOpen(Scene& scene) {
    for (int r = 1; r <= 4; ++r)
        for (const char* door : {"Door", "FrontDoor"}) {
            const SceneObject* d = scene.find("Vans/Player" + std::to_string(r) + "/Doors/" + door);
            if (d && d->activeInHierarchy() && d->localPosition().z < -1.0f) return true;
        }
    return false;
}

// The nearest house of the level ahead of `van` with textured walls, and a
// camera put before its front (the side towards the road), looking at it.
SceneObject* facadeCamera(Scene& scene, const std::string& level, Vec3 van) {
    SceneObject* scenery = scene.find("Levels/" + level + "/Scenery");
    if (!scenery) return nullptr;
    const SceneObject* best = nullptr;
    float bestDistance = 1e9f;
    for (std::size_t i = 0; i < scenery->childCount(); ++i) {
        const SceneObject* h = scenery->child(i);
        if (h->name() != "House" || h->childCount() == 0) continue;
        const SceneObject* walls = h->child(0);
        const MeshRenderer* r = walls->get<MeshRenderer>();
        if (!r || r->materials.empty() || !r->materials[0] || r->materials[0]->texture.empty()) continue;
        const float d = (h->position() - van).length();
        if (d < bestDistance) bestDistance = d, best = h;
    }
    if (!best) return nullptr;
    const MeshRenderer* box = best->get<MeshRenderer>();
    // The house's local x and z: the front faces the road, which the van is on.
    const Vec3 centre = best->position();
    const Vec3 ax = best->rotation().rotate({1, 0, 0}), az = best->rotation().rotate({0, 0, 1});
    const Vec3 toVan = van - centre;
    Vec3 front = std::fabs(dot(toVan, ax)) > std::fabs(dot(toVan, az)) ? ax : az;
    float half = std::fabs(dot(toVan, ax)) > std::fabs(dot(toVan, az)) ? box->size.x / 2 : box->size.z / 2;
    if (dot(front, toVan) < 0) front = front * -1.0f;
    SceneObject& cam = scene.create("TestFacadeCamera");
    const Vec3 eye = centre + front * (half + 7.0f);
    cam.setPosition({eye.x, centre.y, eye.z});
    const float yaw = std::atan2(-front.x, -front.z) * 57.2957795f;
    cam.setRotation(Quat::euler(0, yaw, 0));
    cam.add<Camera>().fieldOfView = 50;
    return &cam;
}

// How many of the widgets the window shows belong to the cab.
int cabinShown(const Window& window, Scene& scene) {
    const SceneObject* controls = scene.find("UI/Controls");
    const DrivingPanel* panel = controls ? controls->get<DrivingPanel>() : nullptr;
    if (!panel) return -1;
    int n = 0;
    for (const WidgetBox& b : window.widgets())
        for (const SceneObject* o = b.object; o; o = o->parent())
            if (std::find(panel->cabin.begin(), panel->cabin.end(), o) != panel->cabin.end()) {
                ++n;
                break;
            }
    return n;
}

struct LevelShots {
    bool intro = false, driving = false, door = false, cutscene = false, facade = false;
    double shownAt = -1;
    std::string introCamera;
    int fastFrames = 0;
    Vec3 lastVan;
    Frame drivingFrame;
    double paint = 0, edges = 0;
    int cabinOverIntro = -1, cabinWhileDriving = -1;
};

TEST(WindowLook, TheCampaignInPictures) {
    // The campaign as the autoplay plays it, on Bullet, with the second van
    // bought: each level is shot at its intro, driving, at a stop with the
    // door open and in a cutscene. Between the shots the frames are not
    // drawn, so the whole campaign takes little more than a headless run.
    Look w;
    const int van = 2;
    const Color paint{0.18f, 0.4f, 0.85f, 1};  // that van's own paint, as sold
    w.world.prefs().setInt(keys::character(van), 1);
    w.world.prefs().setInt(keys::SelectedCharacter, van);
    AdService::setInstance(&w.ads);
    w.boot();
    Autoplay::Options options;
    options.ads = &w.ads;
    Autoplay autoplay(w.world.engine(), options);
    w.window->setDrawing(false);
    std::map<std::string, LevelShots> shots;
    std::string level;
    // The game's own loop, the autoplay as its hands: it stands still
    // under a full-screen advert.
    w.loop->setHands([&] { return autoplay.beforeFrame() == Autoplay::State::Running; });
    while (w.world.time() < 3600 && autoplay.state() == Autoplay::State::Running) {
        if (w.loop->step(*w.frames, 1.0 / 60) != RunLoop::Step::Ran) continue;
        Scene& scene = w.world.scene();
        if (scene.name() != "GamePlay") {
            // The showroom puts the van it shows first; the one bought is
            // the one taken into the level.
            if (w.world.prefs().getInt(keys::SelectedCharacter, 0) != van) w.world.prefs().setInt(keys::SelectedCharacter, van);
            level.clear();
            continue;
        }
        const std::string now = activeLevel(scene);
        if (now.empty()) continue;
        LevelShots& at = shots[now];
        if (now != level) {
            level = now;
            at.shownAt = w.world.time();
        }
        const Camera* camera = Camera::mainCamera();
        const bool follow = camera && followsTheVan(camera->object());
        const double since = w.world.time() - at.shownAt;
        if (!at.intro && since > 3 && camera && !follow && !w.ads.showingAdvert()) {
            at.introCamera = camera->object().path();
            expectNotBlank(w.capture(now + "-intro"), now + " intro");
            at.cabinOverIntro = cabinShown(*w.window, scene);
            at.intro = true;
        }
        const VehicleRegistry* registry = VehicleRegistry::instance();
        const VehicleController* player = registry ? registry->activePlayerVehicle : nullptr;
        if (player && follow && w.front->driving()) {
            const Vec3 p = player->object().position();
            at.fastFrames = (p - at.lastVan).length() > 0.12f ? at.fastFrames + 1 : 0;
            at.lastVan = p;
            if (!at.driving && at.fastFrames > 120 && !w.ads.showingAdvert()) {
                at.drivingFrame = w.capture(now + "-driving");
                at.cabinWhileDriving = cabinShown(*w.window, scene);
                at.paint = paintShare(at.drivingFrame, paint, 0.44, 0.5, 0.56, 0.64);
                at.driving = true;
                if (SceneObject* cam = facadeCamera(scene, now, p)) {
                    const Frame f = w.capture(now + "-facade");
                    at.edges = edgeDensity(f, 0.1, 0.1, 0.9, 0.9);
                    at.facade = true;
                    cam->setActive(false);
                }
            }
        }
        if (!at.door && aDoorIsOpen(scene) && !w.ads.showingAdvert()) {
            expectNotBlank(w.capture(now + "-stop-door-open"), now + " at a stop");
            at.door = true;
        }
        if (at.intro && !at.cutscene && camera && !follow && camera->object().path() != at.introCamera) {
            const SceneObject* holder = camera->object().parent();
            const Cutscene* cut = holder ? holder->get<Cutscene>() : nullptr;
            if (cut && cut->playedSeconds() > 1.5 && !w.ads.showingAdvert()) {
                expectNotBlank(w.capture(now + "-cutscene"), now + " in a cutscene");
                at.cutscene = true;
            }
        }
    }
    AdService::setInstance(nullptr);
    EXPECT_EQ(autoplay.state(), Autoplay::State::Done) << autoplay.error();
    ASSERT_EQ(shots.size(), 5u);
    int cutscenes = 0;
    for (const auto& [name, at] : shots) {
        EXPECT_TRUE(at.intro) << name << ": no intro shot";
        EXPECT_TRUE(at.driving) << name << ": no driving shot";
        EXPECT_TRUE(at.door) << name << ": no shot of an open door";
        EXPECT_TRUE(at.facade) << name << ": no house to look at";
        // The cab's buttons are up while driving, not over the intro's flyover.
        EXPECT_EQ(at.cabinOverIntro, 0) << name;
        EXPECT_GT(at.cabinWhileDriving, 5) << name;
        // The van ahead of the chase camera wears the paint it was bought in.
        EXPECT_GT(at.paint, 0.35) << name << ": the van in the middle of the view is not in its paint";
        EXPECT_GT(at.edges, 0.03) << name << ": the facade has no texture";
        cutscenes += at.cutscene ? 1 : 0;
        std::printf("%s: intro %d driving %d door %d cutscene %d, paint %.2f, facade edges %.3f\n", name.c_str(), at.intro,
                    at.driving, at.door, at.cutscene, at.paint, at.edges);
    }
    EXPECT_GE(cutscenes, 3);
    // No two levels look alike while driving.
    for (auto a = shots.begin(); a != shots.end(); ++a)
        for (auto b = std::next(a); b != shots.end(); ++b) {
            if (!a->second.driving || !b->second.driving) continue;
            const double d = histogramDistance(histogram(a->second.drivingFrame), histogram(b->second.drivingFrame));
            std::printf("%s / %s: %.2f\n", a->first.c_str(), b->first.c_str(), d);
            EXPECT_GT(d, 0.2) << a->first << " and " << b->first << " look alike while driving";
        }
}

}  // namespace
}  // namespace vanride
