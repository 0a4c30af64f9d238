// The shipped screens are laid out by design, on a landscape screen (1280 x
// 720, 2400 x 1080) and on a portrait one (1080 x 2400): every widget of the
// menu and of the in-level panels has its own place, inside the canvas, clear
// of the banner strip along the top, inside its panel, without a button over
// another and big enough for a thumb; the showroom's floor and backdrop fill
// every menu camera's view; the menu's driver and van stand on screen clear of
// the buttons; and every picture the screens name is a file of the content
// folder.
#include <gtest/gtest.h>


#include <cmath>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "engine/content/ClassRegistry.h"
#include "platform/Button.h"
#include "platform/Camera.h"
#include "platform/Image.h"
#include "platform/InputField.h"
#include "platform/MeshRenderer.h"
#include "platform/Slider.h"
#include "platform/TextLabel.h"
#include "platform/UiRect.h"
#include "render/AdOverlay.h"
#include "render/DrivingControls.h"
#include "render/UiLayout.h"
#include "support/ShippedContent.h"

namespace vanride {
namespace {

struct Screens {
    ClassRegistry classes;  // declared first: the scene built from it goes before it
    test::TestWorld world;
    SceneObject* ui = nullptr;

    explicit Screens(const char* scene) {
        EXPECT_TRUE(test::addShippedContent(classes, world));
        auto index = world.engine().scenes().indexOf(scene);
        EXPECT_TRUE(index && world.engine().scenes().loadNow(*index)) << scene;
        ui = world.scene().find("UI");
        // Buttons that live outside the UI (a van's paint buttons) are
        // screens of their own too.
        for (SceneObject* root : world.scene().roots())
            if (root != ui) findButtons(*root);
    }

    // Every panel, button and label of the scene's UI at once, as if each
    // screen were up, so that each widget gets its place.
    std::vector<WidgetBox> everything(const Canvas& canvas = Canvas{}) {
        showAll(*ui);
        std::vector<SceneObject*> roots{ui};
        for (SceneObject* b : buttonsOutside) {
            for (SceneObject* o = b; o; o = o->parent()) o->setActive(true);
            roots.push_back(b);
        }
        return layoutWidgets(roots, canvas);
    }
    void findButtons(SceneObject& o) {
        if (o.get<Button>()) buttonsOutside.push_back(&o);
        for (std::size_t i = 0; i < o.childCount(); ++i) findButtons(*o.child(i));
    }
    std::vector<SceneObject*> buttonsOutside;
    static void showAll(SceneObject& o) {
        o.setActive(true);
        for (std::size_t i = 0; i < o.childCount(); ++i) showAll(*o.child(i));
    }
};

bool takesPresses(const WidgetBox& b) { return b.button || b.slider || b.input; }

bool overlap(const Rect& a, const Rect& b) {
    return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

void everyImage(SceneObject& o, std::vector<Image*>& out) {
    if (Image* i = o.get<Image>()) out.push_back(i);
    for (std::size_t k = 0; k < o.childCount(); ++k) everyImage(*o.child(k), out);
}

struct Shape {
    const char* scene;
    float width, height;
};
std::string shapeName(const ::testing::TestParamInfo<Shape>& info) {
    return std::string(info.param.scene) + "_" + std::to_string(static_cast<int>(info.param.width)) + "x" +
           std::to_string(static_cast<int>(info.param.height));
}

class ScreenLayoutTest : public ::testing::TestWithParam<Shape> {
protected:
    Canvas canvas() const { return {GetParam().width, GetParam().height}; }
};

TEST_P(ScreenLayoutTest, EveryWidgetHasItsOwnPlace) {
    Screens s(GetParam().scene);
    ASSERT_NE(s.ui, nullptr);
    const auto boxes = s.everything(canvas());
    int widgets = 0;
    for (const WidgetBox& b : boxes) {
        if (!(b.button || b.label || b.slider || b.input)) continue;
        ++widgets;
        EXPECT_NE(b.object->get<UiRect>(), nullptr) << b.object->path() << " stands in the automatic grid";
    }
    EXPECT_GT(widgets, 10);
}

TEST_P(ScreenLayoutTest, ButtonsLieInsideTheCanvasClearOfTheBannerAndBigEnoughToPress) {
    Screens s(GetParam().scene);
    ASSERT_NE(s.ui, nullptr);
    const Canvas c = canvas();
    const float scale = c.scale();
    const Rect banner = AdOverlay::bannerRect(3, c);
    for (const WidgetBox& b : s.everything(c)) {
        if (!takesPresses(b)) continue;
        const Rect& r = b.rect;
        EXPECT_TRUE(r.x >= -0.01f && r.y >= -0.01f && r.x + r.w <= c.windowWidth + 0.01f &&
                    r.y + r.h <= c.windowHeight + 0.01f)
            << b.object->path() << " at " << r.x << "," << r.y << " " << r.w << "x" << r.h << " leaves the screen";
        EXPECT_GE(r.h / scale, 48 - 0.01f) << b.object->path() << " is " << r.h / scale << " units high";
        EXPECT_GE(r.w / scale, 48 - 0.01f) << b.object->path() << " is " << r.w / scale << " units wide";
        EXPECT_FALSE(overlap(r, banner)) << b.object->path() << " lies under the banner strip";
    }
}

// Two buttons of one panel either take turns at one place (an on and an off
// button) or stand apart.
TEST_P(ScreenLayoutTest, ButtonsOfOnePanelDoNotOverlap) {
    Screens s(GetParam().scene);
    ASSERT_NE(s.ui, nullptr);
    const auto boxes = s.everything(canvas());
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        if (!takesPresses(boxes[i])) continue;
        for (std::size_t j = i + 1; j < boxes.size(); ++j) {
            if (!takesPresses(boxes[j]) || boxes[i].object->parent() != boxes[j].object->parent()) continue;
            if (boxes[i].rect == boxes[j].rect) continue;
            EXPECT_FALSE(overlap(boxes[i].rect, boxes[j].rect))
                << boxes[i].object->path() << " overlaps " << boxes[j].object->path();
        }
    }
}

// A panel drawn as a card (an image with a place of its own) holds what it
// shows: its buttons and labels do not hang over its edge.
TEST_P(ScreenLayoutTest, TheWidgetsOfACardLieOnTheCard) {
    Screens s(GetParam().scene);
    ASSERT_NE(s.ui, nullptr);
    const auto boxes = s.everything(canvas());
    auto boxOf = [&](const SceneObject* o) -> const WidgetBox* {
        for (const WidgetBox& b : boxes)
            if (b.object == o) return &b;
        return nullptr;
    };
    int checked = 0;
    for (const WidgetBox& b : boxes) {
        if (!(b.button || b.label || b.slider)) continue;
        // The nearest card above it.
        const WidgetBox* card = nullptr;
        for (const SceneObject* p = b.object->parent(); p && !card; p = p->parent()) {
            const WidgetBox* pb = boxOf(p);
            if (pb && pb->image && p->get<UiRect>() && pb->rect.w < canvas().windowWidth - 1) card = pb;
        }
        if (!card) continue;
        ++checked;
        const Rect& r = b.rect;
        const Rect& k = card->rect;
        EXPECT_TRUE(r.x >= k.x - 0.5f && r.y >= k.y - 0.5f && r.x + r.w <= k.x + k.w + 0.5f &&
                    r.y + r.h <= k.y + k.h + 0.5f)
            << b.object->path() << " hangs over the edge of " << card->object->path();
    }
    EXPECT_GT(checked, 0);
}

TEST_P(ScreenLayoutTest, EveryPictureIsAFileOfTheContent) {
    Screens s(GetParam().scene);
    ASSERT_NE(s.ui, nullptr);
    std::vector<Image*> images;
    everyImage(*s.ui, images);
    int pictures = 0;
    for (Image* i : images) {
        if (i->sprite.empty()) continue;
        ++pictures;
        EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::path(VANRIDE_CONTENT_DIR) / i->sprite))
            << i->object().path() << ": no picture \"" << i->sprite << "\"";
    }
    if (std::string(GetParam().scene) == "MainMenu") {
        EXPECT_GT(pictures, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(ShippedScenes, ScreenLayoutTest,
                         ::testing::Values(Shape{"MainMenu", 1280, 720}, Shape{"MainMenu", 1080, 2400},
                                           Shape{"MainMenu", 2400, 1080}, Shape{"GamePlay", 1280, 720},
                                           Shape{"GamePlay", 1080, 2400}, Shape{"GamePlay", 2400, 1080}),
                         shapeName);

// ---------------------------------------------------------------------------
// The menu's cameras on screens of every shape.

// The view of `view` through the window point (px, py) of a screen of that
// size, as a ray from the eye.
struct Ray {
    Vec3 from, along;
};
Ray rayThrough(const CameraView& view, const Canvas& c, float px, float py) {
    const Vec3 right = cross(view.up, view.ahead);
    const float t = std::tan(view.fieldOfView * 0.5f * 3.14159265f / 180);
    const float aspect = c.windowWidth / c.windowHeight;
    const float nx = px / c.windowWidth * 2 - 1, ny = 1 - py / c.windowHeight * 2;
    return {view.eye, view.ahead + right * (nx * t * aspect) + view.up * (ny * t)};
}

// Where a point of the world falls on the screen, in window pixels; none
// behind the eye.
std::optional<std::pair<float, float>> project(const CameraView& view, const Canvas& c, Vec3 p) {
    const Vec3 right = cross(view.up, view.ahead);
    const Vec3 d = p - view.eye;
    const float z = dot(d, view.ahead);
    if (z <= 0.05f) return std::nullopt;
    const float t = std::tan(view.fieldOfView * 0.5f * 3.14159265f / 180);
    const float aspect = c.windowWidth / c.windowHeight;
    const float nx = dot(d, right) / (z * t * aspect), ny = dot(d, view.up) / (z * t);
    return std::pair{(nx + 1) / 2 * c.windowWidth, (1 - ny) / 2 * c.windowHeight};
}

// The corners of every mesh shown under `o` (unit primitives scaled by size);
// of a cylinder, points round its top and bottom rims, so that a round stand
// is not taken for the square around it.
void corners(const SceneObject& o, std::vector<Vec3>& out) {
    if (!o.activeInHierarchy()) return;
    if (const MeshRenderer* m = o.get<MeshRenderer>(); m && m->enabled()) {
        const Vec3 h = m->size * 0.5f;
        if (m->mesh == "cylinder") {
            for (int i = 0; i < 64; ++i) {
                const float a = static_cast<float>(i) * 6.2831853f / 64;
                const Vec3 local{std::cos(a) * h.x, i & 1 ? h.y : -h.y, std::sin(a) * h.z};
                out.push_back(o.position() + o.rotation().rotate(local));
            }
        } else {
            for (int i = 0; i < 8; ++i) {
                const Vec3 local{i & 1 ? h.x : -h.x, m->mesh == "plane" ? 0 : (i & 2 ? h.y : -h.y), i & 4 ? h.z : -h.z};
                out.push_back(o.position() + o.rotation().rotate(local));
            }
        }
    }
    for (std::size_t i = 0; i < o.childCount(); ++i) corners(*o.child(i), out);
}

const std::vector<Canvas>& everyShape() {
    static const std::vector<Canvas> shapes{{1024, 768}, {1280, 720}, {2400, 1080}, {1080, 2400}, {1080, 1920}};
    return shapes;
}

struct Showroom : Screens {
    Showroom() : Screens("MainMenu") {}
    Camera& camera(const char* name) {
        SceneObject* o = world.scene().find(std::string("Cameras/") + name);
        EXPECT_NE(o, nullptr) << name;
        return *o->get<Camera>();
    }
};

// Every ray from each menu camera meets the showroom's floor or the front of
// its backdrop: no edge of the room and nothing past it is seen.
TEST(ShowroomTest, TheFloorAndBackdropFillEveryMenuCamerasViewOnEveryShape) {
    Showroom s;
    SceneObject* floor = s.world.scene().find("Showroom/Floor");
    SceneObject* backdrop = s.world.scene().find("Showroom/Backdrop");
    ASSERT_TRUE(floor && backdrop);
    const Vec3 f = floor->position(), fs = floor->get<MeshRenderer>()->size;
    const Vec3 b = backdrop->position(), bs = backdrop->get<MeshRenderer>()->size;
    const float front = b.z - bs.z / 2;
    for (const char* name : {"Main_Cam", "Driver_Cam", "Charac_Cam"}) {
        const Camera& cam = s.camera(name);
        for (const Canvas& c : everyShape()) {
            const CameraView view = cameraView(cam, c);
            int missed = 0;
            for (int i = 0; i <= 16; ++i)
                for (int j = 0; j <= 16; ++j) {
                    const Ray r = rayThrough(view, c, c.windowWidth * static_cast<float>(i) / 16,
                                             c.windowHeight * static_cast<float>(j) / 16);
                    bool hit = false;
                    if (r.along.z > 1e-6f) {  // the backdrop's front face
                        const float t = (front - r.from.z) / r.along.z;
                        const Vec3 p = r.from + r.along * t;
                        hit = t > 0 && std::abs(p.x - b.x) <= bs.x / 2 && std::abs(p.y - b.y) <= bs.y / 2;
                    }
                    if (!hit && r.along.y < -1e-6f) {  // the floor, before the backdrop
                        const float t = (f.y - r.from.y) / r.along.y;
                        const Vec3 p = r.from + r.along * t;
                        hit = t > 0 && std::abs(p.x - f.x) <= fs.x / 2 && std::abs(p.z - f.z) <= fs.z / 2 && p.z <= front;
                    }
                    if (!hit) ++missed;
                }
            EXPECT_EQ(missed, 0) << name << " at " << c.windowWidth << "x" << c.windowHeight
                                 << " sees past the showroom";
        }
    }
}

// Where the objects under `paths` fall on a screen of that shape through the
// camera, as one box in window pixels.
Rect shownBox(Showroom& s, const Camera& camera, const Canvas& c, const std::vector<const char*>& paths) {
    const CameraView view = cameraView(camera, c);
    float left = 1e9f, top = 1e9f, right = -1e9f, bottom = -1e9f;
    for (const char* path : paths) {
        SceneObject* o = s.world.scene().find(path);
        EXPECT_NE(o, nullptr) << path;
        if (!o) continue;
        std::vector<Vec3> points;
        corners(*o, points);
        for (Vec3 p : points)
            if (auto at = project(view, c, p)) {
                left = std::min(left, at->first);
                top = std::min(top, at->second);
                right = std::max(right, at->first);
                bottom = std::max(bottom, at->second);
            }
    }
    return {left, top, right - left, bottom - top};
}

// On a tall phone the main menu shows its driver and its van one behind the
// other, each a fair share of the screen's height, whole and clear of one
// another and of the widgets, on turntables the screen shows whole: between the title
// and the buttons, as high on the screen as in landscape.
TEST(ShowroomTest, InPortraitTheMainMenuShowsTheDriverAndTheVanLargeAndWhole) {
    const char* driver = "Showroom/Drivers/Driver0";
    const char* van = "Showroom/Vans/Van0";
    for (const Canvas& tall : {Canvas{1080, 2400}, Canvas{1080, 1920}}) {
        Showroom s;
        for (std::size_t i = 0; i < s.ui->childCount(); ++i) s.ui->child(i)->setActive(false);
        SceneObject* panel = s.world.scene().find("UI/MainMenuPanel");
        ASSERT_NE(panel, nullptr);
        panel->setActive(true);
        const Camera& cam = s.camera("Main_Cam");
        const std::string where =
            std::to_string(static_cast<int>(tall.windowWidth)) + "x" + std::to_string(static_cast<int>(tall.windowHeight));
        const float W = tall.windowWidth, H = tall.windowHeight;
        const Rect d = shownBox(s, cam, tall, {driver}), v = shownBox(s, cam, tall, {van});
        for (const auto& [name, r] : {std::pair{driver, d}, std::pair{van, v}}) {
            EXPECT_GT(r.h / H, 0.1f) << name << " is small on " << where << ": " << r.h << " of " << H;
            EXPECT_TRUE(r.x >= W * 0.03f && r.y >= 0 && r.x + r.w <= W * 0.97f && r.y + r.h <= H)
                << name << " is cut by the edge of " << where << ": " << r.x << "," << r.y << " to " << r.x + r.w
                << "," << r.y + r.h;
            // Clear of every label and button of the screen: the title and
            // tagline above, the buttons below.
            for (const WidgetBox& w : layoutWidgets({s.ui}, tall)) {
                if (w.label || takesPresses(w)) {
                    EXPECT_FALSE(overlap(w.rect, r)) << w.object->path() << " covers " << name << " on " << where;
                }
            }
        }
        for (const char* stand : {"Showroom/DriverTurntable", "Showroom/VanTurntable"}) {
            const Rect turntable = shownBox(s, cam, tall, {stand});
            EXPECT_TRUE(turntable.x >= 0 && turntable.x + turntable.w <= W)
                << stand << " is cut by the edge of " << where << ": " << turntable.x << " to "
                << turntable.x + turntable.w;
        }
        // One does not hide the other: they share little of their boxes.
        const float sharedW = std::min(d.x + d.w, v.x + v.w) - std::max(d.x, v.x);
        const float sharedH = std::min(d.y + d.h, v.y + v.h) - std::max(d.y, v.y);
        EXPECT_LT(std::max(0.0f, sharedW) * std::max(0.0f, sharedH), 0.2f * d.w * d.h)
            << "the driver and the van cover each other on " << where;
        // Together they stand where they stand in landscape, as a share of the height.
        const Canvas wide{1280, 720};
        const Rect both = shownBox(s, cam, wide, {driver, van}), tallBoth = shownBox(s, cam, tall, {driver, van});
        EXPECT_NEAR((tallBoth.y + tallBoth.h / 2) / H, (both.y + both.h / 2) / wide.windowHeight, 0.03f)
            << "the driver and van stand low or high on " << where;
    }
}

// Each driver of the showroom shows the player his face, not the back of his
// head: from every menu camera that shows him, on a wide and a tall screen,
// his nose is nearer the eye than the middle of his head.
TEST(ShowroomTest, EveryDriverFacesTheCamerasThatShowHim) {
    Showroom s;
    for (const char* name : {"Main_Cam", "Driver_Cam"}) {
        const Camera& cam = s.camera(name);
        for (const Canvas& c : {Canvas{1280, 720}, Canvas{1080, 2400}}) {
            const Vec3 eye = cameraView(cam, c).eye;
            for (int i = 0; i < 4; ++i) {
                const std::string figure = "Showroom/Drivers/Driver" + std::to_string(i) + "/Figure/";
                SceneObject* nose = s.world.scene().find(figure + "Nose");
                SceneObject* head = s.world.scene().find(figure + "Head");
                ASSERT_TRUE(nose && head) << figure;
                EXPECT_LT((nose->position() - eye).length(), (head->position() - eye).length())
                    << figure << " turns his back to " << name << " at " << c.windowWidth << "x" << c.windowHeight;
            }
        }
    }
}

// What a screen's camera shows (the driver and the van of the main menu,
// the van or the driver of a showroom) is whole on screen and no button of
// the screen lies over it.
TEST(ShowroomTest, TheDriverAndTheVanStandOnScreenClearOfTheWidgets) {
    struct Case {
        const char* camera;
        const char* panel;
        std::vector<const char*> shown;
    };
    const std::vector<Case> cases{
        {"Main_Cam", "UI/MainMenuPanel", {"Showroom/Drivers/Driver0", "Showroom/Vans/Van0"}},
        {"Main_Cam", "UI/ModePanel", {"Showroom/Drivers/Driver0", "Showroom/Vans/Van0"}},
        {"Charac_Cam", "UI/Character_Selection", {"Showroom/Vans/Van0"}},
        {"Driver_Cam", "UI/Driver_Selection", {"Showroom/Drivers/Driver0"}},
    };
    for (const Canvas& c : {Canvas{1280, 720}, Canvas{2400, 1080}, Canvas{1080, 2400}}) {
        for (const Case& k : cases) {
            Showroom s;
            // This screen alone, as the menu shows it.
            for (std::size_t i = 0; i < s.ui->childCount(); ++i) s.ui->child(i)->setActive(false);
            SceneObject* panel = s.world.scene().find(k.panel);
            ASSERT_NE(panel, nullptr);
            panel->setActive(true);
            std::vector<WidgetBox> widgets = layoutWidgets({s.ui}, c);
            const CameraView view = cameraView(s.camera(k.camera), c);
            const std::string where = std::string(k.camera) + " at " + std::to_string(static_cast<int>(c.windowWidth)) +
                                      "x" + std::to_string(static_cast<int>(c.windowHeight));
            for (const char* path : k.shown) {
                SceneObject* o = s.world.scene().find(path);
                ASSERT_NE(o, nullptr) << path;
                std::vector<Vec3> points;
                corners(*o, points);
                ASSERT_FALSE(points.empty()) << path;
                Rect box{1e9f, 1e9f, 0, 0};
                float right = -1e9f, bottom = -1e9f;
                bool behind = false;
                for (Vec3 p : points) {
                    auto at = project(view, c, p);
                    if (!at) {
                        behind = true;
                        continue;
                    }
                    box.x = std::min(box.x, at->first);
                    box.y = std::min(box.y, at->second);
                    right = std::max(right, at->first);
                    bottom = std::max(bottom, at->second);
                }
                box.w = right - box.x;
                box.h = bottom - box.y;
                EXPECT_FALSE(behind) << path << " behind " << where;
                EXPECT_TRUE(box.x >= 0 && box.y >= 0 && right <= c.windowWidth && bottom <= c.windowHeight)
                    << path << " leaves the screen of " << where << ": " << box.x << "," << box.y << " to " << right
                    << "," << bottom;
                EXPECT_GT(box.h, c.windowHeight * 0.05f) << path << " is a speck on " << where;
                for (const WidgetBox& w : widgets) {
                    if (!takesPresses(w)) continue;
                    EXPECT_FALSE(overlap(w.rect, box)) << w.object->path() << " covers " << path << " on " << where;
                }
            }
        }
    }
}

}  // namespace
}  // namespace vanride

namespace vanride {
namespace {

// The on-screen driving buttons and the speed readout on every shape: on
// screen, big enough for a thumb, none over another, none under the cabin
// buttons of the driving screen.
TEST(DrivingPadsTest, EveryPadIsOnScreenBigAndClearOfTheOthersOnEveryShape) {
    Screens s("GamePlay");
    ASSERT_NE(s.ui, nullptr);
    for (const Canvas& c : {Canvas{1280, 720}, Canvas{2400, 1080}, Canvas{1080, 2400}, Canvas{1024, 768}}) {
        const auto p = DrivingControls::padsFor(c);
        const std::string where = std::to_string(static_cast<int>(c.windowWidth)) + "x" +
                                  std::to_string(static_cast<int>(c.windowHeight));
        const std::vector<std::pair<const char*, Rect>> pads{{"left", p.left},   {"right", p.right},
                                                             {"accelerate", p.accelerate}, {"brake", p.brake},
                                                             {"wheel", p.wheel}, {"speed", p.speed}};
        for (const auto& [name, r] : pads) {
            EXPECT_TRUE(r.x >= 0 && r.y >= 0 && r.x + r.w <= c.windowWidth && r.y + r.h <= c.windowHeight)
                << name << " leaves the screen at " << where;
            EXPECT_GE(r.h / c.scale(), 48) << name << " at " << where;
        }
        for (std::size_t i = 0; i < pads.size(); ++i)
            for (std::size_t j = i + 1; j < pads.size(); ++j) {
                const std::string a = pads[i].first, b = pads[j].first;
                // The wheel stands where the steering buttons do in the other mode.
                if (a == "wheel" || b == "wheel") {
                    if ((a == "left" || a == "right") || (b == "left" || b == "right")) continue;
                }
                EXPECT_FALSE(overlap(pads[i].second, pads[j].second)) << a << " overlaps " << b << " at " << where;
            }
        // The driving screen's own buttons stand clear of the pads.
        SceneObject* controls = s.world.scene().find("UI/Controls");
        ASSERT_NE(controls, nullptr);
        for (std::size_t i = 0; i < s.ui->childCount(); ++i) s.ui->child(i)->setActive(s.ui->child(i) == controls);
        Screens::showAll(*controls);
        for (const WidgetBox& b : layoutWidgets({s.ui}, c)) {
            if (!takesPresses(b)) continue;
            for (const auto& [name, r] : pads)
                EXPECT_FALSE(overlap(b.rect, r)) << b.object->path() << " lies over the " << name << " pad at " << where;
        }
    }
}

}  // namespace
}  // namespace vanride

