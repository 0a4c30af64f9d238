// How the window draws a scene, in small windows on the virtual display:
// what it places again each frame, what it leaves out of the view, how few
// calls it draws with, and pictures that show a fault when there is one
// (stripes on flat sunlit ground, the showroom's edge, square particles,
// OpenGL errors on any screen).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "GameWindow.h"
#include "engine/content/ClassRegistry.h"
#include "support/ContentDir.h"
#include "platform/Button.h"
#include "platform/Camera.h"
#include "platform/Image.h"
#include "platform/Light.h"
#include "platform/MeshRenderer.h"
#include "platform/ParticleEmitter.h"
#include "platform/RenderSettings.h"
#include "platform/TextLabel.h"
#include "platform/UiRect.h"
#include "render/Gl.h"
#include "render/GlRenderer.h"
#include "render/MeshData.h"
#include "render/PngFile.h"
#include "render/SdlDisplay.h"
#include "render/UiLayout.h"
#include "support/ShippedContent.h"
#include "weather/WeatherController.h"

namespace vanride {
namespace {

using test::blue;
using test::green;
using test::Picture;
using test::red;

int differ(std::uint32_t a, std::uint32_t b) {
    return std::abs(red(a) - red(b)) + std::abs(green(a) - green(b)) + std::abs(blue(a) - blue(b));
}
double light(std::uint32_t c) { return (red(c) + green(c) + blue(c)) / 3.0; }

// A window of the given size over a test world (or the shipped content).
struct Small : test::GameWindow {
    // A window without adverts.
    void open(int width, int height, WindowOptions::Smoothing smoothing = WindowOptions::Smoothing::Auto) {
        GameWindow::open(width, height, false, smoothing);
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) loop->step(*GameWindow::frames, 1.0 / 60);
    }
    SceneObject& eye(Vec3 at, float pitch, float yaw) {
        SceneObject& o = world.object("Eye");
        o.add<Camera>();
        o.setPosition(at);
        o.setRotation(Quat::euler(pitch, yaw, 0));
        return o;
    }
    MeshRenderer& box(const std::string& name, Vec3 at, const Material* material, SceneObject* parent = nullptr) {
        SceneObject& o = world.object(name, parent);
        o.setLocalPosition(at);
        auto& m = o.add<MeshRenderer>();
        m.mesh = "box";
        m.materials = {material};
        return m;
    }
    // The shipped content, in scene `scene`, with `levelNo` the level to play.
    void load(const char* scene, int levelNo = 0) {
        addShippedContent(levelNo);
        GameWindow::load(scene);
    }
    const Material& material(const std::string& name, Color c) {
        Material m;
        m.name = name;
        m.color = c;
        return world.scene().addMaterial(m);
    }
};

// A camera on the z axis looking ahead at a field of 200 grey boxes, 40 more
// behind it, and a red cart of three boxes (a body and two wheels below it).
struct Field : Small {
    SceneObject* cart = nullptr;
    SceneObject* wheel = nullptr;
    std::vector<SceneObject*> boxes;
    void build() {
        open(160, 90);
        if (::testing::Test::HasFatalFailure()) return;
        eye({0, 6, -30}, 10, 0);
        const Material& grey = material("Test.Grey", {0.5f, 0.5f, 0.5f, 1});
        Material red;
        red.name = "Test.Red";
        red.color = {1, 0, 0, 1};
        red.floats["emission"] = 1;  // as bright as it is red, with no light in the scene
        const Material& paint = world.scene().addMaterial(red);
        for (int i = 0; i < 200; ++i)
            boxes.push_back(&box("Box" + std::to_string(i), {(i % 20 - 9.5f) * 3, 0, 10.0f + (i / 20) * 3.0f}, &grey).object());
        for (int i = 0; i < 40; ++i) box("Behind" + std::to_string(i), {(i % 10 - 4.5f) * 3, 0, -60.0f - (i / 10) * 3.0f}, &grey);
        MeshRenderer& body = box("Cart", {-10, 3, -15}, &paint);
        body.size = {4, 2, 4};
        cart = &body.object();
        box("Wheel0", {0, -0.8f, 0}, &paint, cart);
        wheel = &box("Wheel1", {0, -0.8f, 1}, &paint, cart).object();
    }
    // Red pixels in the left and the right half of the picture.
    std::pair<int, int> redHalves(const Picture& p) const {
        int left = 0, right = 0;
        for (int y = 0; y < p.height; ++y)
            for (int x = 0; x < p.width; ++x) {
                const auto c = p.at(x, y);
                if (red(c) > 120 && green(c) < 60 && blue(c) < 60) (x < p.width / 2 ? left : right)++;
            }
        return {left, right};
    }
};

// The window reads meshes and pictures only from inside its content folder:
// a link that leads out (of the file, or of a folder on its way) and a path
// through ".." are refused with one error line each, and the object is drawn
// without that file; the folder's own files are drawn.
TEST(SceneDraw, MeshesAndPicturesOutsideTheContentFolderAreRefusedAndTheRestIsDrawn) {
    namespace fs = std::filesystem;
    ContentDir content;
    const fs::path outside = content.path().string() + "-outside";
    fs::remove_all(outside);
    fs::create_directories(outside);
    struct Cleanup {
        fs::path dir;
        ~Cleanup() {
            std::error_code ec;
            fs::remove_all(dir, ec);
        }
    } cleanup{outside};
    // A square facing either way, and a green picture.
    const std::string quad = "v -0.6 -0.6 0\nv 0.6 -0.6 0\nv 0.6 0.6 0\nv -0.6 0.6 0\nf 1 2 3\nf 1 3 4\nf 1 3 2\nf 1 4 3\n";
    RgbaImage picture{4, 4, std::vector<std::uint8_t>(64, 255)};
    for (std::size_t i = 0; i < 64; i += 4) picture.pixels[i] = picture.pixels[i + 2] = 0;
    std::string error;
    for (const fs::path& dir : {content.path(), outside}) {
        fs::create_directories(dir / "meshes");
        fs::create_directories(dir / "textures");
        std::ofstream(dir / "meshes/quad.obj") << quad;
        ASSERT_TRUE(writePng(dir / "textures/green.png", picture, error)) << error;
    }
    fs::create_symlink(outside / "meshes/quad.obj", content.path() / "meshes/link.obj");
    fs::create_symlink(outside / "textures/green.png", content.path() / "textures/link.png");
    fs::create_directory_symlink(outside, content.path() / "linked");
    const std::string up = "../" + outside.filename().string();

    Small s;
    s.contentDir = content.path();
    s.open(160, 80);
    if (HasFatalFailure()) return;
    s.eye({0, 0, -6}, 0, 0);
    auto textured = [&](const std::string& name, const std::string& texture) -> const Material& {
        Material m;
        m.name = name;
        m.color = {1, 1, 1, 1};
        m.texture = texture;
        m.floats["emission"] = 1;  // its own colour, whatever the light
        return s.world.scene().addMaterial(m);
    };
    const Material& own = textured("Test.Own", "textures/green.png");
    const Material& linkedPicture = textured("Test.LinkedPicture", "textures/link.png");
    const Material& upPicture = textured("Test.UpPicture", up + "/textures/green.png");
    struct Case {
        const char* name;
        std::string mesh;
        const Material* material;
        float x, y;
        bool drawn, green;
    };
    const std::vector<Case> cases{
        {"Own", "meshes/quad.obj", &own, -3, 1.2f, true, true},
        {"LinkedMesh", "meshes/link.obj", &own, -1, 1.2f, false, false},
        {"UpMesh", up + "/meshes/quad.obj", &own, 1, 1.2f, false, false},
        {"LinkedFolderMesh", "linked/meshes/quad.obj", &own, 3, 1.2f, false, false},
        {"LinkedPicture", "meshes/quad.obj", &linkedPicture, -3, -1.2f, true, false},
        {"UpPicture", "meshes/quad.obj", &upPicture, -1, -1.2f, true, false},
    };
    for (const Case& c : cases) s.box(c.name, {c.x, c.y, 0}, c.material).mesh = c.mesh;
    s.frames(2);
    const Picture p = s.capture("outside-content");
    // Where each square's middle falls: 6 m off, 60 degrees high, 2:1.
    const float halfH = 6 * std::tan(30 * 3.14159265f / 180), halfW = halfH * 2;
    for (const Case& c : cases) {
        const int x = static_cast<int>(80 + c.x / halfW * 80), y = static_cast<int>(40 - c.y / halfH * 40);
        const std::uint32_t v = p.at(x, y);
        const bool isGreen = green(v) > 200 && red(v) < 60 && blue(v) < 60;
        const bool isWhite = red(v) > 200 && green(v) > 200 && blue(v) > 200;
        EXPECT_EQ(isGreen || isWhite, c.drawn) << c.name << " at " << x << "," << y << ": " << std::hex << v;
        EXPECT_EQ(isGreen, c.green) << c.name << " at " << x << "," << y << ": " << std::hex << v;
    }
    // One error line for each file refused, none for the folder's own.
    for (const std::string& file : {std::string("meshes/link.obj"), up + "/meshes/quad.obj",
                                    std::string("linked/meshes/quad.obj"), std::string("textures/link.png"),
                                    up + "/textures/green.png"}) {
        const auto lines = s.world.log().containing("\"" + file + "\"");
        ASSERT_EQ(lines.size(), 1u) << file;
        EXPECT_EQ(lines[0].level, LogLevel::Error) << lines[0].message;
        EXPECT_NE(lines[0].message.find("leads outside the content folder"), std::string::npos) << lines[0].message;
    }
    EXPECT_TRUE(s.world.log().containing("\"meshes/quad.obj\"").empty());
    EXPECT_TRUE(s.world.log().containing("\"textures/green.png\"").empty());
    EXPECT_EQ(s.window->glErrorsSeen(), 0u);
}

// Under Thunder the sky's haze drifts round the compass on the game clock:
// two frames of the same view a few seconds apart differ in the sky; under
// Sunny they are the same. The skies and their fog are the shipped level's,
// as its weather sets them.
TEST(SceneDraw, TheThunderSkysHazeDriftsAndTheSunnySkyStandsStill) {
    struct Sky {
        Material material;
        bool fog = false;
        Color fogColor;
        float fogDensity = 0;
    };
    Sky skies[2];
    {
        ClassRegistry classes;
        test::TestWorld shipped;
        ASSERT_TRUE(test::addShippedContent(classes, shipped));
        auto index = shipped.engine().scenes().indexOf("GamePlay");
        ASSERT_TRUE(index && shipped.engine().scenes().loadNow(*index));
        shipped.frame();
        ASSERT_NE(WeatherController::instance, nullptr);
        for (int i = 0; i < 2; ++i) {
            WeatherController::instance->SetWeather(i == 0 ? WeatherType::Sunny : WeatherType::Thunder);
            const RenderSettings& rs = RenderSettings::active();
            ASSERT_NE(rs.skybox, nullptr);
            skies[i] = {*rs.skybox, rs.fog, rs.fogColor, rs.fogDensity};
        }
    }
    EXPECT_GT(skies[1].material.floats["drift"], 0) << "the Thunder sky does not drift";
    EXPECT_EQ(skies[0].material.floats.count("drift"), 0u) << "the sunny sky drifts";
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(skies[i].material.name);
        Small s;
        s.open(96, 64);
        if (HasFatalFailure()) return;
        s.eye({0, 2, 0}, -35, 0);  // up at the sky, the horizon below the frame
        RenderSettings& rs = RenderSettings::active();
        rs.skybox = &s.world.scene().addMaterial(skies[i].material);
        rs.fog = skies[i].fog;
        rs.fogColor = skies[i].fogColor;
        rs.fogDensity = skies[i].fogDensity;
        s.frames(2);
        const Picture before = s.capture(std::string("sky-") + skies[i].material.name + "-0");
        s.run(4, 0.5);
        const Picture after = s.capture(std::string("sky-") + skies[i].material.name + "-4");
        std::size_t moved = 0;
        for (std::size_t k = 0; k < before.pixels.size(); ++k) {
            const auto a = before.pixels[k], b = after.pixels[k];
            if (std::abs(red(a) - red(b)) + std::abs(green(a) - green(b)) + std::abs(blue(a) - blue(b)) > 6) ++moved;
        }
        const double share = static_cast<double>(moved) / static_cast<double>(before.pixels.size());
        if (i == 0)
            EXPECT_EQ(moved, 0u) << "the sunny sky changed in 4 s";
        else
            EXPECT_GT(share, 0.2) << "the Thunder sky's haze did not move in 4 s";
        std::printf("%s: %.2f of the sky changed in 4 s\n", skies[i].material.name.c_str(), share);
    }
}

TEST(SceneDraw, AFrameOnlyPlacesTheNodesOfObjectsThatMoved) {
    Field f;
    f.build();
    if (HasFatalFailure()) return;
    f.frames(3);
    ASSERT_EQ(f.window->meshNodes(), 243u);
    EXPECT_EQ(f.window->placementsLastFrame(), 0u) << "nothing moved";

    // The cart moves: its body and both wheels, nothing else.
    const Picture before = f.capture("field-before");
    f.cart->setPosition({10, 3, -15});
    const Picture after = f.capture("field-after");
    EXPECT_EQ(f.window->placementsLastFrame(), 3u);
    // And it is drawn where it went.
    const auto [leftBefore, rightBefore] = f.redHalves(before);
    const auto [leftAfter, rightAfter] = f.redHalves(after);
    EXPECT_GT(leftBefore, 60);
    EXPECT_EQ(rightBefore, 0);
    EXPECT_EQ(leftAfter, 0);
    EXPECT_GT(rightAfter, 60);

    f.frames(1);
    EXPECT_EQ(f.window->placementsLastFrame(), 0u);
    // A wheel turns alone; a box moves by its local position.
    f.wheel->rotate({1, 0, 0}, 30);
    f.boxes[7]->setLocalPosition({0, 1, 12});
    f.frames(1);
    EXPECT_EQ(f.window->placementsLastFrame(), 2u);
    // Moved twice in one frame, placed once.
    f.cart->setPosition({9, 3, -15});
    f.cart->setPosition({8, 3, -15});
    f.frames(1);
    EXPECT_EQ(f.window->placementsLastFrame(), 3u);
    // Moved while hidden: placed once, when it is shown again.
    f.boxes[3]->setActive(false);
    f.frames(1);
    f.boxes[3]->setPosition({0, 20, 10});
    f.boxes[3]->setActive(true);
    f.frames(1);
    EXPECT_EQ(f.window->placementsLastFrame(), 1u);
    f.frames(1);
    EXPECT_EQ(f.window->placementsLastFrame(), 0u);
}

TEST(SceneDraw, WhatTheCameraCannotSeeIsLeftOutAndLikeBoxesAreDrawnTogether) {
    Field f;
    f.build();
    if (HasFatalFailure()) return;
    f.frames(2);
    // The 40 boxes behind the camera are not drawn (no light casts shadows here).
    EXPECT_EQ(f.window->meshesDrawnLastFrame(), 203u);
    // Grey and red, all boxes in one call.
    EXPECT_EQ(f.window->drawCallsLastFrame(), 1u);
    // Turned round, the camera sees those and not the field.
    f.world.scene().find("Eye")->setRotation(Quat::euler(10, 180, 0));
    f.frames(1);
    EXPECT_EQ(f.window->meshesDrawnLastFrame(), 40u);
    EXPECT_EQ(f.window->drawCallsLastFrame(), 1u);
}

// Round shapes (spheres, cylinders, cones) near and far in sunlight: far
// off, where they are seen small, they are drawn with fewer faces, and the
// picture is the same but for a few pixels of their outlines; near, they
// keep every face. Drawn with their finest faces everywhere for the
// picture to match, and with the coarsest everywhere to show that the
// match would see the difference.
TEST(SceneDraw, RoundShapesSeenSmallAreDrawnWithFewerFacesAndLookTheSame) {
    struct Drawn {
        Picture picture;
        std::size_t triangles = 0, nearOnly = 0;
    };
    auto draw = [](float gap) {
        Drawn d;
        Small s;
        s.detailGap = gap;
        s.open(320, 180);
        if (::testing::Test::HasFatalFailure()) return d;
        s.eye({0, 1, 0}, 0, 0);
        SceneObject& sun = s.world.object("Sun");
        sun.setRotation(Quat::euler(40, 30, 0));
        auto& light = sun.add<Light>();
        light.shadows = Shadows::None;
        const Material& paint = s.material("Test.Paint", {0.8f, 0.3f, 0.2f, 1});
        auto shape = [&](const std::string& name, const char* mesh, Vec3 at, Vec3 size) {
            MeshRenderer& m = s.box(name, at, &paint);
            m.mesh = mesh;
            m.size = size;
            return &m.object();
        };
        shape("Near", "sphere", {-2.5f, 1, 7}, {2, 2, 2});
        std::vector<SceneObject*> far;
        // A fan across the view, farther off from left to right.
        for (int i = 0; i < 12; ++i) {
            const float z = 20.0f + 6.0f * static_cast<float>(i);
            const float x = z * std::tan((-35.0f + 6.5f * static_cast<float>(i)) * 0.01745f);
            const char* mesh = i % 3 == 0 ? "sphere" : i % 3 == 1 ? "cylinder" : "cone";
            far.push_back(shape("Far" + std::to_string(i), mesh, {x, 1 + static_cast<float>(i % 2) * 2, z}, {2, 2, 2}));
        }
        s.frames(2);
        d.picture = s.capture("round-shapes-" + std::to_string(gap));
        d.triangles = s.window->trianglesLastFrame();
        for (SceneObject* o : far) o->setActive(false);
        s.frames(1);
        d.nearOnly = s.window->trianglesLastFrame();
        return d;
    };
    const Drawn finest = draw(0), shipped = draw(WindowOptions{}.detailGap), coarsest = draw(8);
    if (HasFatalFailure()) return;
    // Near, the sphere is drawn whole (16 rings of 24 segments, less the
    // poles' halves): alone in the view, 720 faces either way.
    EXPECT_EQ(finest.nearOnly, 720u);
    EXPECT_EQ(shipped.nearOnly, 720u);
    EXPECT_LT(coarsest.nearOnly, 720u);
    // With the far ones, far fewer faces.
    EXPECT_LT(shipped.triangles * 2, finest.triangles) << shipped.triangles << " of " << finest.triangles;
    // Pixels far off the finest picture; the shapes' own take up many.
    auto off = [&](const Picture& p) {
        int n = 0;
        for (int y = 0; y < p.height; ++y)
            for (int x = 0; x < p.width; ++x) n += differ(p.at(x, y), finest.picture.at(x, y)) > 60 ? 1 : 0;
        return n;
    };
    int shapes = 0;  // in their red paint, against the blue sky
    for (std::uint32_t c : finest.picture.pixels) shapes += red(c) > blue(c) + 20 ? 1 : 0;
    EXPECT_GT(shapes, 1200) << "the shapes are seen";
    // About a pixel of each far outline at most.
    EXPECT_LE(off(shipped.picture), 24) << "of " << shapes;
    EXPECT_GT(off(coarsest.picture), 96) << "the coarsest faces everywhere would show";
}

// Flat ground in low sunlight, seen at a glancing angle from a driver's
// height: where shadow-map acne or two surfaces fighting over the same depth
// would draw bands across it.
TEST(SceneDraw, FlatSunlitGroundHasNoStripes) {
    Small s;
    s.open(320, 180);
    if (HasFatalFailure()) return;
    s.eye({0, 1.6f, 0}, 8, 0);
    SceneObject& sun = s.world.object("Sun");
    sun.setRotation(Quat::euler(18, 60, 0));  // low, from the left behind
    sun.add<Light>().intensity = 1.5f;
    const Material& grass = s.material("Test.Grass", {0.35f, 0.6f, 0.25f, 1});
    const Material& asphalt = s.material("Test.Road", {0.3f, 0.3f, 0.32f, 1});
    SceneObject& ground = s.world.object("Ground");
    auto& g = ground.add<MeshRenderer>();
    g.mesh = "plane";
    g.size = {400, 1, 400};
    g.castShadows = true;
    g.materials = {&grass};
    // A road lying on the ground a few centimetres up, as the levels lay
    // them, along the left half of the view.
    SceneObject& road = s.world.object("Road");
    road.setPosition({-15, 0.03f, 100});
    auto& r = road.add<MeshRenderer>();
    r.mesh = "plane";
    r.size = {30, 1, 200};
    r.castShadows = true;
    r.materials = {&asphalt};
    // A house far off to the right casts its shadow away from the patch looked at.
    MeshRenderer& house = s.box("House", {40, 4, 60}, &asphalt);
    house.size = {8, 8, 8};
    house.castShadows = true;
    s.frames(2);
    const Picture p = s.capture("sunlit-ground");
    // Two patches below the horizon: the road, and the grass right of it.
    struct Patch {
        const char* what;
        int x0, x1, y0, y1;
    };
    for (const Patch& patch : {Patch{"road", 30, 130, 100, 175}, Patch{"grass", 190, 290, 100, 175}}) {
        SCOPED_TRACE(patch.what);
        std::vector<double> rows;
        double worstSpread = 0;
        for (int y = patch.y0; y < patch.y1; ++y) {
            double sum = 0, sum2 = 0;
            for (int x = patch.x0; x < patch.x1; ++x) {
                const double l = light(p.at(x, y));
                sum += l;
                sum2 += l * l;
            }
            const double n = patch.x1 - patch.x0;
            rows.push_back(sum / n);
            worstSpread = std::max(worstSpread, std::sqrt(std::max(0.0, sum2 / n - (sum / n) * (sum / n))));
        }
        double worstStep = 0;
        for (std::size_t i = 1; i < rows.size(); ++i) worstStep = std::max(worstStep, std::abs(rows[i] - rows[i - 1]));
        EXPECT_GT(rows.front(), 30) << "the patch is lit";
        EXPECT_LT(worstStep, 2.5) << "a band from one row to the next";
        EXPECT_LT(worstSpread, 3.0) << "bands along a row";
    }
}

// The showroom's floor and backdrop fill the menu cameras' views on screens
// of every shape: its outer columns show the room, not the sky behind it.
// The sun's shadow map (16 bits a texel) puts a box's shadow on the ground
// on the side away from the sun and only there: of four ground points as
// far from the box each way, the one behind it is dark, the other three
// sunlit alike.
TEST(SceneDraw, ABoxCastsItsShadowAwayFromTheSun) {
    Small s;
    s.open(96, 96);
    if (HasFatalFailure()) return;
    s.eye({0, 12, 0}, 90, 0);  // straight down
    SceneObject& sun = s.world.object("Sun");
    sun.setRotation(Quat::euler(60, 0, 0));
    sun.add<Light>().intensity = 1.5f;
    const Material& grass = s.material("Test.Grass", {0.35f, 0.6f, 0.25f, 1});
    auto& g = s.world.object("Ground").add<MeshRenderer>();
    g.mesh = "plane";
    g.size = {60, 1, 60};
    g.castShadows = true;
    g.materials = {&grass};
    MeshRenderer& box = s.box("Box", {0, 2, 0}, &grass);
    box.size = {2, 4, 2};
    box.castShadows = true;
    s.frames(2);
    const Picture p = s.capture("box-shadow");
    // 2.5 m from the box's middle at 12 m below the eye, a 60 degree view
    // 96 pixels high: 17 pixels from the picture's middle.
    std::vector<double> ground;
    for (auto [dx, dy] : {std::pair{17, 0}, std::pair{-17, 0}, std::pair{0, 17}, std::pair{0, -17}}) {
        double sum = 0;
        for (int y = -1; y <= 1; ++y)
            for (int x = -1; x <= 1; ++x) sum += light(p.at(48 + dx + x, 48 + dy + y));
        ground.push_back(sum / 9);
    }
    std::vector<double> sorted = ground;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_LT(sorted[0], sorted[1] * 0.75) << "one point in the shadow";
    EXPECT_LT(sorted[3] - sorted[1], 3) << "three sunlit alike";
    EXPECT_GT(sorted[1], 40) << "sunlit";
}

TEST(SceneDraw, TheShowroomShowsNoEdgeOnAnyShapeOfScreen) {
    struct Shape {
        const char* name;
        int width, height;
    };
    for (const Shape& shape : {Shape{"4:3", 240, 180}, Shape{"16:9", 320, 180}, Shape{"20:9", 400, 180},
                               Shape{"9:20", 180, 400}}) {
        SCOPED_TRACE(shape.name);
        Small s;
        s.open(shape.width, shape.height);
        if (HasFatalFailure()) return;
        s.load("MainMenu");
        if (HasFatalFailure()) return;
        s.frames(2);
        Scene& scene = s.world.scene();
        SceneObject* ui = scene.find("UI");
        SceneObject* room = scene.find("Showroom");
        ASSERT_TRUE(ui && room);
        ui->setActive(false);  // the world alone
        const char* cameras[] = {"Cameras/Main_Cam", "Cameras/Driver_Cam", "Cameras/Charac_Cam"};
        for (const char* name : cameras) {
            SCOPED_TRACE(name);
            for (const char* other : cameras) scene.find(other)->setActive(false);
            scene.find(name)->setActive(true);
            room->setActive(true);
            s.frames(1);
            const Picture shown = s.capture(std::string("showroom-") + shape.name + "-" + (name + 8));
            room->setActive(false);
            const Picture bare = s.capture(std::string("showroom-bare-") + shape.name + "-" + (name + 8));
            int sky = 0;
            for (int y = 0; y < shown.height; ++y)
                for (int x : {0, 1, shown.width - 2, shown.width - 1})
                    if (differ(shown.at(x, y), bare.at(x, y)) <= 6) ++sky;
            EXPECT_EQ(sky, 0) << "pixels of the outer columns show what is behind the room";
        }
    }
}

// A particle is a soft round sprite: full in its middle, fading to nothing
// well inside the square it is drawn on.
TEST(SceneDraw, AParticleFadesTowardItsEdge) {
    SdlDisplay::Options o;
    o.width = o.height = 128;
    o.vsync = false;
    std::string error;
    auto display = SdlDisplay::open(o, error);
    ASSERT_NE(display, nullptr) << error;
    auto gl = GlRenderer::create(error);
    ASSERT_NE(gl, nullptr) << error;
    gl->begin(128, 128, Color{0, 0, 0, 1});
    GlRenderer::Camera cam;
    cam.eye = {0, 0, -2};
    cam.forward = {0, 0, 1};
    cam.fovRadians = 1.0471976f;
    gl->setCamera(cam);
    gl->setEnvironment({});
    gl->addParticle({{0, 0, 0}, 1, 1, Color{1, 1, 1, 1}, false});
    gl->drawScene();
    std::vector<std::uint32_t> px;
    gl->readPixels(128, 128, px);
    auto at = [&](float dx, float dy) {
        // The square is 1 m across at 2 m: 128 / (2 * 2 tan 30deg) pixels a metre.
        const float half = 0.5f * 128 / (4 * 0.57735f);
        const int x = static_cast<int>(std::lround(64 + dx * half)), y = static_cast<int>(std::lround(64 + dy * half));
        return light(px[static_cast<std::size_t>(y) * 128 + static_cast<std::size_t>(x)]);
    };
    const double middle = at(0, 0);
    EXPECT_GT(middle, 200);
    double last = middle;
    for (float r : {0.25f, 0.5f, 0.75f, 0.95f}) {
        const double v = at(r, 0);
        EXPECT_LT(v, last) << "fainter further out, at " << r;
        last = v;
    }
    EXPECT_LT(at(0.75f, 0), middle * 0.4) << "a soft edge, not a hard disc";
    EXPECT_LT(at(0, -0.95f), 25);
    for (auto [dx, dy] : {std::pair{0.9f, 0.9f}, std::pair{-0.9f, 0.9f}, std::pair{0.9f, -0.9f}, std::pair{-0.9f, -0.9f}})
        EXPECT_LT(at(dx, dy), 3) << "nothing in the square's corners";
}

// Every screen of the menu and of a level, alone, at a landscape and a
// portrait phone's size: drawn, and without an OpenGL error.
// The smoothing pass is built only when it is chosen (the default frames
// of a GPU or a software rasteriser never use it): chosen, it is there and
// draws the scene.
TEST(SceneDraw, TheSmoothingPassIsBuiltWhenItIsChosen) {
    for (auto mode : {WindowOptions::Smoothing::None, WindowOptions::Smoothing::Approximate}) {
        Small s;
        s.open(96, 64, mode);
        if (HasFatalFailure()) return;
        EXPECT_EQ(s.window->approximateSmoothing(), mode == WindowOptions::Smoothing::Approximate);
        s.eye({0, 2, -8}, 10, 0);
        Material paint;
        paint.name = "Test.Red";
        paint.color = {1, 0, 0, 1};
        paint.floats["emission"] = 1;
        s.box("Box", {0, 1, 0}, &s.world.scene().addMaterial(paint)).size = {3, 3, 3};
        s.frames(2);
        const Picture p = s.capture("smoothing-" + std::to_string(static_cast<int>(mode)));
        int reds = 0;
        for (std::uint32_t c : p.pixels) reds += red(c) > 150 && green(c) < 80 && blue(c) < 80 ? 1 : 0;
        EXPECT_GT(reds, 96 * 64 / 20) << "the box through the pass";
        EXPECT_EQ(s.window->glErrorsSeen(), 0u);
    }
}

TEST(SceneDraw, EveryScreenIsDrawnWithoutOpenGLErrors) {
    struct Size {
        int width, height;
    };
    for (const Size size : {Size{1280, 720}, Size{1080, 2400}}) {
        for (const char* sceneName : {"MainMenu", "GamePlay"}) {
            SCOPED_TRACE(std::string(sceneName) + " at " + std::to_string(size.width) + "x" + std::to_string(size.height));
            Small s;
            s.open(size.width, size.height);
            if (HasFatalFailure()) return;
            s.load(sceneName, 1);
            if (HasFatalFailure()) return;
            s.frames(2);
            SceneObject* ui = s.world.scene().find("UI");
            ASSERT_NE(ui, nullptr);
            int screens = 0, drawn = 0;
            for (std::size_t i = 0; i < ui->childCount(); ++i) {
                for (std::size_t j = 0; j < ui->childCount(); ++j) ui->child(j)->setActive(j == i);
                const Picture p = s.capture(std::string("screen-") + sceneName + "-" + ui->child(i)->name() + "-" +
                                            std::to_string(size.width));
                ASSERT_EQ(p.width, size.width);
                ASSERT_EQ(p.height, size.height);
                std::vector<bool> seen(1 << 12);
                int colours = 0;
                for (std::uint32_t c : p.pixels) {
                    const std::size_t key = static_cast<std::size_t>((red(c) >> 4) << 8 | (green(c) >> 4) << 4 | (blue(c) >> 4));
                    if (!seen[key]) {
                        seen[key] = true;
                        ++colours;
                    }
                }
                // A fade panel is one colour; the others are pictures.
                if (colours > 8) ++drawn;
                ++screens;
            }
            EXPECT_GT(screens, 2);
            EXPECT_GE(drawn * 4, screens * 3) << drawn << " of " << screens << " screens drawn with colours";
            EXPECT_EQ(s.window->glErrorsSeen(), 0u);
        }
    }
}

// Snow lies on what is out in the open, not on a road under a roof: of two
// like strips of road in snow, the weathered one is whitened, the one marked
// sheltered keeps the colour both have in dry weather.
TEST(SceneDraw, SnowLiesInTheOpenNotUnderARoof) {
    Small s;
    s.open(160, 90);
    if (HasFatalFailure()) return;
    s.eye({0, 6, -4}, 45, 0);
    SceneObject& sun = s.world.object("Sun");
    sun.setRotation(Quat::euler(50, 30, 0));
    sun.add<Light>().intensity = 1.0f;
    Material open;
    open.name = "Test.Open";
    open.color = {0.3f, 0.3f, 0.32f, 1};
    open.floats["weathered"] = 1;
    Material covered = open;
    covered.name = "Test.Covered";
    covered.floats["sheltered"] = 1;
    Material sky;
    sky.name = "Test.SnowSky";
    sky.color = {0.7f, 0.72f, 0.75f, 1};
    Scene& scene = s.world.scene();
    const Material& openRoad = scene.addMaterial(open);
    const Material& coveredRoad = scene.addMaterial(covered);
    Material& snowSky = const_cast<Material&>(scene.addMaterial(sky));
    for (auto [name, x, material] : {std::tuple{"Open", -2.5f, &openRoad}, std::tuple{"Covered", 2.5f, &coveredRoad}}) {
        SceneObject& strip = s.world.object(name);
        strip.setPosition({x, 0, 6});
        auto& r = strip.add<MeshRenderer>();
        r.mesh = "plane";
        r.size = {4.5f, 1, 16};
        r.materials = {material};
    }
    RenderSettings& rs = RenderSettings::active();
    rs.skybox = &snowSky;
    rs.reflectionIntensity = 0;
    rs.fog = false;
    auto patches = [&](const std::string& name) {
        const Picture p = s.capture(name);
        double left = 0, right = 0;
        int n = 0;
        for (int y = p.height * 45 / 100; y < p.height * 70 / 100; ++y)
            for (int dx = 0; dx < p.width * 12 / 100; ++dx, ++n) {
                left += light(p.at(p.width * 30 / 100 + dx, y));
                right += light(p.at(p.width * 58 / 100 + dx, y));
            }
        return std::pair{left / n, right / n};
    };
    s.frames(2);
    const auto [openDry, coveredDry] = patches("snow-dry");
    snowSky.floats["snowCover"] = 1;
    s.frames(1);
    const auto [openSnow, coveredSnow] = patches("snow-lying");
    EXPECT_LT(std::abs(openDry - coveredDry), 3) << "alike in dry weather";
    EXPECT_GT(openSnow, openDry + 40) << "snow whitens the open road";
    EXPECT_LT(std::abs(coveredSnow - coveredDry), 3) << "none under the roof";
}

// On a software rasteriser the scene is drawn smaller than the window and
// scaled up to it: what it shows stays where it was, and the 2D layer drawn
// over it keeps its full sharpness.
TEST(SceneDraw, ASmallerSceneIsScaledUpUnderFullSizeWidgets) {
    struct Case {
        bool software;
        int width, height;
        float scale;
    };
    for (const Case c : {Case{true, 1280, 720, 0.75f}, Case{true, 2400, 1080, 0.5f}, Case{true, 1080, 2400, 0.5f},
                         Case{true, 960, 540, 1}, Case{true, 480, 270, 1}, Case{true, 4000, 3000, 0.5f},
                         Case{false, 2400, 1080, 1}})
        EXPECT_FLOAT_EQ(Window::autoSceneScale(c.software, c.width, c.height), c.scale)
            << c.width << "x" << c.height << (c.software ? " software" : " GPU");

    auto shoot = [](float scale, Picture& p, int& sceneWidth, int& sceneHeight) {
        Field f;
        f.sceneScale = scale;
        f.build();
        if (::testing::Test::HasFatalFailure()) return;
        f.frames(1);
        p = f.capture(scale < 1 ? "field-half" : "field-full");
        sceneWidth = f.window->sceneWidth();
        sceneHeight = f.window->sceneHeight();
    };
    Picture full, half;
    int fw = 0, fh = 0, hw = 0, hh = 0;
    shoot(1, full, fw, fh);
    shoot(0.5f, half, hw, hh);
    if (HasFatalFailure()) return;
    EXPECT_EQ(fw, 160);
    EXPECT_EQ(fh, 90);
    EXPECT_EQ(hw, 80);
    EXPECT_EQ(hh, 45);
    ASSERT_EQ(half.width, 160);
    ASSERT_EQ(half.height, 90);
    // The same picture, a little softer: blocks of 8x8 pixels agree.
    double worst = 0;
    for (int by = 0; by < 90 / 9; ++by)
        for (int bx = 0; bx < 160 / 8; ++bx) {
            double a = 0, b = 0;
            for (int y = by * 9; y < by * 9 + 9; ++y)
                for (int x = bx * 8; x < bx * 8 + 8; ++x) {
                    a += light(full.at(x, y));
                    b += light(half.at(x, y));
                }
            worst = std::max(worst, std::abs(a - b) / 72);
        }
    EXPECT_LT(worst, 24) << "a block of the scaled scene differs from the full-size one";

    // The 2D layer after the scene: a one-pixel line stays one pixel wide.
    SdlDisplay::Options o;
    o.width = o.height = 64;
    o.vsync = false;
    std::string error;
    auto display = SdlDisplay::open(o, error);
    ASSERT_NE(display, nullptr) << error;
    auto gl = GlRenderer::create(error);
    ASSERT_NE(gl, nullptr) << error;
    gl->setSceneScale(0.5f);
    gl->begin(64, 64, Color{0, 0, 0, 1});
    gl->beginScene();
    gl->rect({0, 0, 64, 64}, Color{0, 0, 1, 1});  // the scene's background
    gl->setCamera({});
    gl->setEnvironment({});
    gl->drawScene();
    EXPECT_EQ(gl->sceneWidth(), 32);
    gl->rect({21, 0, 1, 64}, Color{1, 1, 1, 1});
    std::vector<std::uint32_t> px;
    gl->readPixels(64, 64, px);
    for (int x = 19; x <= 23; ++x) {
        const std::uint32_t c = px[static_cast<std::size_t>(30 * 64 + x)];
        if (x == 21) EXPECT_EQ(c, 0xffffffffu) << x;
        else EXPECT_EQ(c, 0xff0000ffu) << x;
    }
}

// The window's own frame has no depth buffer (only the 2D layer is drawn
// there); the 3D scene, drawn at full size and not smoothed, still hides a
// far surface behind a near one, in a frame of its own.
TEST(SceneDraw, TheWindowsFrameHoldsNoDepthAndNearSurfacesStillHideFarOnes) {
    SdlDisplay::Options o;
    o.width = o.height = 48;
    o.vsync = false;
    std::string error;
    auto display = SdlDisplay::open(o, error);
    ASSERT_NE(display, nullptr) << error;
    auto gl = GlRenderer::create(error);
    ASSERT_NE(gl, nullptr) << error;
    GLint depthBits = -1;
    glGetIntegerv(GL_DEPTH_BITS, &depthBits);
    EXPECT_EQ(depthBits, 0) << "the window's frame";
    gl->setSmoothing(GlRenderer::Smoothing::None);
    gl->setSceneScale(1);
    const auto box = MeshData::primitive("box");
    ASSERT_TRUE(box.has_value());
    const GlRenderer::Mesh* mesh = gl->upload(*box);
    gl->begin(48, 48, Color{0, 0, 0, 1});
    gl->beginScene();
    GlRenderer::Camera camera;
    camera.eye = {0, 0, -10};
    camera.forward = {0, 0, 1};
    gl->setCamera(camera);
    gl->setEnvironment({});
    // Near surfaces are drawn first: without depth the far green box,
    // drawn after, would cover the near red one.
    auto add = [&](Vec3 at, float size, Color c) {
        GlRenderer::Surface s;
        s.mesh = mesh;
        placementMatrix(at, Quat{}, {size, size, size}, s.model);
        s.color = c;
        s.emission = 1;
        gl->add(s);
    };
    add({0, 0, 0}, 2, Color{1, 0, 0, 1});
    add({0, 0, 6}, 9, Color{0, 1, 0, 1});
    gl->drawScene();
    EXPECT_EQ(gl->sceneWidth(), 48);
    std::vector<std::uint32_t> px;
    gl->readPixels(48, 48, px);
    const std::uint32_t centre = px[24 * 48 + 24], side = px[24 * 48 + 14];
    EXPECT_GT(red(centre), 200) << std::hex << centre;
    EXPECT_LT(green(centre), 60) << std::hex << centre;
    EXPECT_GT(green(side), 200) << std::hex << side;
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// Opaque surfaces are drawn in an order that lets the depth test find most
// hidden pixels before they are shaded: what stands up into the view
// first, nearest first; then what lies below the eye, highest first (the
// road's surface before the boxes under it, the ground last), wherever
// their origins are.
TEST(SceneDraw, WhatLiesBelowTheEyeIsDrawnHighestFirstAfterWhatStandsUp) {
    SdlDisplay::Options o;
    o.width = o.height = 64;
    o.vsync = false;
    std::string error;
    auto display = SdlDisplay::open(o, error);
    ASSERT_NE(display, nullptr) << error;
    auto gl = GlRenderer::create(error);
    ASSERT_NE(gl, nullptr) << error;
    const auto box = MeshData::primitive("box"), plane = MeshData::primitive("plane");
    ASSERT_TRUE(box && plane);
    struct Thing {
        const char* name;
        const GlRenderer::Mesh* mesh;
        Vec3 at, size;
    };
    // The eye 3 m up; the road's surface 8 m wide from 100 m behind to
    // 300 m ahead (its origin 100 m ahead), on boxes whose origins are
    // nearer than the road's; a house 10 m high, a van below the eye.
    const std::vector<Thing> things = {
        {"ground", gl->upload(*plane), {0, -0.01f, 0}, {1000, 1, 1000}},
        {"box under the road", gl->upload(*box), {0, 0.05f, 6}, {8, 0.1f, 6}},
        {"road", gl->upload(*plane), {0, 0.12f, 100}, {8, 1, 400}},
        {"van", gl->upload(*box), {0, 1.2f, 12}, {2, 2, 5}},
        {"far house", gl->upload(*box), {-12, 5, 60}, {8, 10, 8}},
        {"near house", gl->upload(*box), {12, 5, 25}, {8, 10, 8}},
    };
    gl->begin(64, 64, Color{0, 0, 0, 1});
    GlRenderer::Camera cam;
    cam.eye = {0, 3, -10};
    cam.forward = Vec3{0, -0.2f, 1} * (1 / Vec3{0, -0.2f, 1}.length());
    gl->setCamera(cam);
    gl->setEnvironment({});
    for (const Thing& t : things) {
        GlRenderer::Surface s;
        s.mesh = t.mesh;
        s.color = {0.5f, 0.5f, 0.5f, 1};
        placementMatrix(t.at, Quat{}, t.size, s.model);
        gl->add(s);
    }
    gl->drawScene();
    const auto& order = gl->lastOpaqueOrder();
    ASSERT_EQ(order.size(), things.size());
    auto place = [&](const char* name) {
        for (const Thing& t : things)
            if (std::string(t.name) == name) return std::find(order.begin(), order.end(), t.mesh) - order.begin();
        return std::ptrdiff_t{-1};
    };
    const char* expected[] = {"near house", "far house", "van", "road", "box under the road", "ground"};
    for (std::size_t i = 0; i < std::size(expected); ++i) EXPECT_EQ(place(expected[i]), static_cast<std::ptrdiff_t>(i)) << expected[i];
}

// A frame builds the variants of the lit shader it needs when it first
// needs them (the lights it has, the sun's, weather and fog in or out):
// every one of them builds.
// The window lays out only the trees of the scene that hold widgets, not
// the level's many other objects: each frame's widgets are still those a
// walk of the whole scene finds, as widgets are added, shown, hidden,
// moved to another tree and removed.
TEST(SceneDraw, EachFramesWidgetsAreTheWholeScenesAsTheyComeAndGo) {
    Small s;
    s.open(64, 64);
    if (HasFatalFailure()) return;
    s.eye({0, 6, -30}, 10, 0);
    const Material& grey = s.material("Test.Grey", {0.5f, 0.5f, 0.5f, 1});
    for (int i = 0; i < 30; ++i) s.box("Box" + std::to_string(i), {(i % 10 - 4.5f) * 3, 0, 10.0f + (i / 10) * 3.0f}, &grey);
    SceneObject& panel = s.world.object("Panel");
    panel.add<Image>();
    auto& place = panel.add<UiRect>();
    place.size = {400, 300, 0};
    SceneObject& title = s.world.object("Title", &panel);
    title.add<TextLabel>().text = "Title";
    SceneObject& play = s.world.object("Play", &panel);
    play.add<Button>();
    SceneObject& road = *s.world.scene().find("Box3");

    // What the window laid out, against a walk of every root of the scene.
    auto same = [&](const char* step, std::size_t count) {
        s.frames(1);
        const auto whole = layoutWidgets(s.world.scene().roots(), s.window->canvas());
        const auto& shown = s.window->widgets();
        EXPECT_EQ(shown.size(), count) << step;
        ASSERT_EQ(shown.size(), whole.size()) << step;
        for (std::size_t i = 0; i < whole.size(); ++i) {
            EXPECT_EQ(shown[i].object, whole[i].object) << step << " " << i;
            EXPECT_EQ(shown[i].rect, whole[i].rect) << step << " " << whole[i].object->name();
            EXPECT_EQ(shown[i].button, whole[i].button) << step << " " << whole[i].object->name();
        }
    };
    same("at first", 3);
    // A new tree with a button, and a label made while hidden, then shown.
    SceneObject& corner = s.world.object("Corner");
    corner.add<Button>();
    SceneObject& later = s.world.object("Later", &panel, false);
    later.add<TextLabel>().text = "Later";
    same("a new tree", 4);
    later.setActive(true);
    same("shown", 5);
    // A widget moved under one of the level's boxes goes with it.
    play.setParent(&road);
    same("moved into the level", 5);
    // The whole panel hidden, then shown again; the corner's button switched off.
    panel.setActive(false);
    same("panel hidden", 2);
    panel.setActive(true);
    corner.get<Button>()->setEnabled(false);
    same("panel shown again", 4);
    // Removed (at the end of the frame they are removed in): gone from the
    // frames after.
    corner.remove();
    play.remove();
    s.frames(1);
    same("removed", 3);
    same("a frame later", 3);
}

// On X11 the context comes through GLX, and through EGL when the player
// asks for it; either way a window with vsync on (as the game starts
// without --seconds) clears and presents its frames.
TEST(SceneDraw, OnX11TheContextComesThroughGlxOrThroughEglWhenAsked) {
    const char* before = std::getenv("SDL_VIDEO_X11_FORCE_EGL");
    const std::string kept = before ? before : "";
    for (const char* api : {"GLX", "EGL"}) {
        if (std::string(api) == "EGL") setenv("SDL_VIDEO_X11_FORCE_EGL", "1", 1);
        else unsetenv("SDL_VIDEO_X11_FORCE_EGL");
        SdlDisplay::Options o;
        o.width = 32;
        o.height = 24;
        o.vsync = true;
        std::string error;
        auto display = SdlDisplay::open(o, error);
        ASSERT_NE(display, nullptr) << api << ": " << error;
        EXPECT_EQ(display->contextApi(), api);
        auto gl = GlRenderer::create(error);
        ASSERT_NE(gl, nullptr) << api << ": " << error;
        std::vector<std::uint32_t> pixels;
        for (int frame = 0; frame < 3; ++frame) {
            gl->begin(display->width(), display->height(), Color{0, 1, 0, 1});
            gl->flush();
            if (frame == 2) gl->readPixels(display->width(), display->height(), pixels);
            display->present();
        }
        ASSERT_FALSE(pixels.empty()) << api;
        EXPECT_EQ(pixels[pixels.size() / 2] & 0xffffffu, 0x00ff00u) << api << std::hex << " " << pixels[pixels.size() / 2];
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << api;
    }
    if (before) setenv("SDL_VIDEO_X11_FORCE_EGL", kept.c_str(), 1);
    else unsetenv("SDL_VIDEO_X11_FORCE_EGL");
}

TEST(SceneDraw, EveryVariantOfTheLitShaderBuilds) {
    SdlDisplay::Options o;
    o.width = o.height = 16;
    o.vsync = false;
    std::string error;
    auto display = SdlDisplay::open(o, error);
    ASSERT_NE(display, nullptr) << error;
    auto gl = GlRenderer::create(error);
    ASSERT_NE(gl, nullptr) << error;
    EXPECT_TRUE(gl->buildEveryVariant(error)) << error;
}

}  // namespace
}  // namespace vanride
