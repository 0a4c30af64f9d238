#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "platform/Button.h"
#include "platform/Camera.h"
#include "platform/Image.h"
#include "platform/PortraitRect.h"
#include "platform/UiRect.h"
#include "render/UiLayout.h"
#include "support/TestWorld.h"

namespace vanride {
namespace {

UiRect& rectOn(SceneObject& o, Vec3 anchor, Vec3 pivot, Vec3 offset, Vec3 size) {
    auto& r = o.add<UiRect>();
    r.anchor = anchor;
    r.pivot = pivot;
    r.offset = offset;
    r.size = size;
    return r;
}

const WidgetBox* boxOf(const std::vector<WidgetBox>& boxes, const SceneObject& o) {
    for (const auto& b : boxes)
        if (b.object == &o) return &b;
    return nullptr;
}

// The shorter side is 720 units, the longer at least 1280; a window taller
// than wide is portrait.
TEST(CanvasTest, ScalesByTheShorterSideAndGrowsAlongTheLongerOne) {
    struct Case {
        float w, h, scale, canvasW, canvasH;
        bool portrait;
    };
    for (const Case& c : {Case{1280, 720, 1, 1280, 720, false}, Case{1920, 1080, 1.5f, 1280, 720, false},
                          Case{640, 360, 0.5f, 1280, 720, false}, Case{2560, 720, 1, 2560, 720, false},
                          Case{2400, 1080, 1.5f, 1600, 720, false}, Case{1080, 2400, 1.5f, 720, 1600, true},
                          Case{720, 1280, 1, 720, 1280, true}, Case{1080, 1920, 1.5f, 720, 1280, true},
                          Case{1024, 768, 0.8f, 1280, 960, false}, Case{768, 1024, 0.8f, 960, 1280, true},
                          Case{1000, 1000, 1000.0f / 1280, 1280, 1280, false}}) {
        Canvas canvas{c.w, c.h};
        EXPECT_FLOAT_EQ(canvas.scale(), c.scale) << c.w << "x" << c.h;
        EXPECT_FLOAT_EQ(canvas.width(), c.canvasW) << c.w << "x" << c.h;
        EXPECT_FLOAT_EQ(canvas.height(), c.canvasH) << c.w << "x" << c.h;
        EXPECT_EQ(canvas.portrait(), c.portrait) << c.w << "x" << c.h;
    }
    // A window with no size yet (minimised) lays out at scale 1 rather than
    // dividing by nothing.
    EXPECT_FLOAT_EQ((Canvas{0, 0}.scale()), 1);
    EXPECT_FLOAT_EQ((Canvas{1280, -5}.scale()), 1);
}

// A widget with a PortraitRect takes its place on a portrait screen and its
// UiRect's on a landscape one; a child without one follows its parent there.
TEST(UiLayoutTest, APortraitRectPlacesTheWidgetOnATallScreen) {
    test::TestWorld world;
    auto& panel = world.object("Panel");
    panel.add<Image>();
    rectOn(panel, {0.5f, 0.5f, 0}, {0.5f, 0.5f, 0}, {0, 0, 0}, {1160, 500, 0});
    auto& tall = panel.add<PortraitRect>();
    tall.anchor = {0.5f, 0.5f, 0};
    tall.pivot = {0.5f, 0.5f, 0};
    tall.size = {680, 900, 0};
    auto& close = world.object("Close", &panel);
    close.add<Button>();
    rectOn(close, {1, 1, 0}, {1, 1, 0}, {-20, -20, 0}, {200, 64, 0});

    auto boxes = layoutWidgets(world.scene().roots(), Canvas{1280, 720});
    EXPECT_EQ(boxOf(boxes, panel)->rect, (Rect{60, 110, 1160, 500}));
    EXPECT_EQ(boxOf(boxes, close)->rect, (Rect{1000, 526, 200, 64}));

    boxes = layoutWidgets(world.scene().roots(), Canvas{1080, 2400});  // 720 x 1600 units at 1.5
    EXPECT_EQ(boxOf(boxes, panel)->rect, (Rect{20 * 1.5f, 350 * 1.5f, 680 * 1.5f, 900 * 1.5f}));
    EXPECT_EQ(boxOf(boxes, close)->rect, (Rect{480 * 1.5f, 1166 * 1.5f, 200 * 1.5f, 64 * 1.5f}));

    // Without its UiRect the portrait place is not used either: a widget
    // without a rect fills its parent in both shapes.
    auto& bare = world.object("Bare");
    bare.add<Image>();
    bare.add<PortraitRect>().size = {100, 100, 0};
    boxes = layoutWidgets(world.scene().roots(), Canvas{1080, 2400});
    EXPECT_EQ(boxOf(boxes, bare)->rect, (Rect{0, 0, 1080, 2400}));
}

TEST(CameraViewTest, APortraitScreenTakesTheCamerasPortraitView) {
    test::TestWorld world;
    auto& o = world.object("Cam");
    o.setPosition({6, 2, -7});
    o.setRotation(Quat::axisAngle({0, 1, 0}, 90));  // looking along +x
    auto& cam = o.add<Camera>();
    cam.fieldOfView = 60;
    cam.portraitFieldOfView = 80;
    cam.portraitOffset = {0, 1, -5};
    cam.portraitPitch = 30;

    const CameraView wide = cameraView(cam, Canvas{1280, 720});
    EXPECT_FLOAT_EQ(wide.fieldOfView, 60);
    EXPECT_NEAR((wide.eye - Vec3{6, 2, -7}).length(), 0, 1e-5);
    EXPECT_NEAR(wide.ahead.x, 1, 1e-5);

    const CameraView tall = cameraView(cam, Canvas{1080, 2400});
    EXPECT_FLOAT_EQ(tall.fieldOfView, 80);
    // Five metres back along its own view (-x) and one up.
    EXPECT_NEAR((tall.eye - Vec3{1, 3, -7}).length(), 0, 1e-4);
    // Tipped 30 degrees down, still facing +x.
    EXPECT_NEAR(tall.ahead.y, -0.5f, 1e-4);
    EXPECT_NEAR(tall.ahead.x, std::sqrt(3.0f) / 2, 1e-4);
    EXPECT_NEAR(tall.ahead.z, 0, 1e-4);
    EXPECT_NEAR(dot(tall.ahead, tall.up), 0, 1e-4);
    EXPECT_GT(tall.up.y, 0.8f);

    // A turn to the right about its own up comes before the tilt: facing +x,
    // a quarter turn right faces -z, then tipped down.
    cam.portraitYaw = 90;
    const CameraView turned = cameraView(cam, Canvas{1080, 2400});
    EXPECT_NEAR(turned.ahead.x, 0, 1e-4);
    EXPECT_NEAR(turned.ahead.y, -0.5f, 1e-4);
    EXPECT_NEAR(turned.ahead.z, -std::sqrt(3.0f) / 2, 1e-4);
    EXPECT_NEAR(dot(turned.ahead, turned.up), 0, 1e-4);
    EXPECT_GT(turned.up.y, 0.8f);
    // The step of the eye stays in the camera's own axes, before the turn.
    EXPECT_NEAR((turned.eye - Vec3{1, 3, -7}).length(), 0, 1e-4);
    // Landscape takes none of it.
    EXPECT_NEAR(cameraView(cam, Canvas{1280, 720}).ahead.x, 1, 1e-5);

    cam.portraitFieldOfView = 0;  // keeps the landscape field of view
    EXPECT_FLOAT_EQ(cameraView(cam, Canvas{1080, 2400}).fieldOfView, 60);
}

TEST(UiLayoutTest, AnchoredWidgetsFollowTheirEdgeAndScaleWithTheWindow) {
    test::TestWorld world;
    auto& ui = world.object("UI");
    auto& pause = world.object("Pause", &ui);
    pause.add<Button>();
    rectOn(pause, {1, 0, 0}, {1, 0, 0}, {-20, 20, 0}, {100, 60, 0});
    auto& panel = world.object("Panel", &ui);
    panel.add<Image>();
    auto& next = world.object("Next", &panel);
    next.add<Button>();
    rectOn(next, {0.5f, 0.5f, 0}, {0.5f, 0.5f, 0}, {260, 0, 0}, {220, 72, 0});

    auto boxes = layoutWidgets(world.scene().roots(), Canvas{1280, 720});
    ASSERT_NE(boxOf(boxes, pause), nullptr);
    EXPECT_EQ(boxOf(boxes, pause)->rect, (Rect{1160, 20, 100, 60}));
    EXPECT_EQ(boxOf(boxes, panel)->rect, (Rect{0, 0, 1280, 720}));  // no rect: fills its parent
    EXPECT_EQ(boxOf(boxes, next)->rect, (Rect{790, 324, 220, 72}));

    // Twice the size: everything doubles, the pause button stays in the corner.
    boxes = layoutWidgets(world.scene().roots(), Canvas{2560, 1440});
    EXPECT_EQ(boxOf(boxes, pause)->rect, (Rect{2320, 40, 200, 120}));
    EXPECT_EQ(boxOf(boxes, next)->rect, (Rect{1580, 648, 440, 144}));
    // A wider window: the corner button stays at the right edge at scale 1.
    boxes = layoutWidgets(world.scene().roots(), Canvas{1920, 720});
    EXPECT_EQ(boxOf(boxes, pause)->rect, (Rect{1800, 20, 100, 60}));
}

TEST(UiLayoutTest, WidgetsWithoutARectStandInACentredColumnThroughPlainGroups) {
    test::TestWorld world;
    auto& panel = world.object("Panel");
    panel.add<Image>();
    auto& first = world.object("First", &panel);
    first.add<Button>();
    auto& group = world.object("Group", &panel);  // no widget of its own
    auto& second = world.object("Second", &group);
    second.add<Button>();
    auto& hidden = world.object("Hidden", &panel, false);
    hidden.add<Button>();
    auto& third = world.object("Third", &panel);
    third.add<Button>();

    const auto boxes = layoutWidgets(world.scene().roots(), Canvas{1280, 720});
    const Rect a = boxOf(boxes, first)->rect, b = boxOf(boxes, second)->rect, c = boxOf(boxes, third)->rect;
    EXPECT_EQ(boxOf(boxes, hidden), nullptr);
    // One column in the middle, rows in order, none on top of another.
    EXPECT_FLOAT_EQ(a.centreX(), 640);
    EXPECT_FLOAT_EQ(b.centreX(), 640);
    EXPECT_FLOAT_EQ(c.centreX(), 640);
    EXPECT_LT(a.y + a.h, b.y + 0.01f);
    EXPECT_LT(b.y + b.h, c.y + 0.01f);
    EXPECT_NEAR((a.y + c.y + c.h) / 2, 360, 0.01);
    // With more than eight rows a second column opens beside the first.
    for (int i = 0; i < 7; ++i) world.object("More" + std::to_string(i), &panel).add<Button>();
    const auto many = layoutWidgets(world.scene().roots(), Canvas{1280, 720});
    const Rect last = boxOf(many, *panel.child(panel.childCount() - 1))->rect;
    EXPECT_GT(last.x, boxOf(many, first)->rect.x + 100);
    EXPECT_GE(boxOf(many, first)->rect.y, 0);
    EXPECT_LE(last.y + last.h, 720);
}

TEST(UiLayoutTest, HiddenObjectsAndDisabledWidgetsAreLeftOut) {
    test::TestWorld world;
    auto& panel = world.object("Panel", nullptr, false);
    world.object("Inside", &panel).add<Button>();
    auto& off = world.object("Off");
    off.add<Image>().setEnabled(false);
    auto& plain = world.object("Plain");  // no widget at all

    auto boxes = layoutWidgets(world.scene().roots(), Canvas{});
    EXPECT_TRUE(boxes.empty());
    panel.setActive(true);
    boxes = layoutWidgets(world.scene().roots(), Canvas{});
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].object->name(), "Inside");
    (void)plain;
}

TEST(UiLayoutTest, AnOpaquePanelBlocksTheButtonsBelowItAndASeeThroughOneDoesNot) {
    test::TestWorld world;
    auto& button = world.object("Button");
    button.add<Button>();
    rectOn(button, {0.5f, 0.5f, 0}, {0.5f, 0.5f, 0}, {}, {200, 100, 0});
    auto& cover = world.object("Cover");
    auto& image = cover.add<Image>();

    image.color = {0, 0, 0, 0.8f};
    auto boxes = layoutWidgets(world.scene().roots(), Canvas{});
    const WidgetBox* hit = widgetAt(boxes, 640, 360);
    ASSERT_NE(hit, nullptr);
    EXPECT_EQ(hit->object, &cover);

    image.color = {0, 0, 0, 0};
    boxes = layoutWidgets(world.scene().roots(), Canvas{});
    hit = widgetAt(boxes, 640, 360);
    ASSERT_NE(hit, nullptr);
    EXPECT_EQ(hit->object, &button);
    EXPECT_EQ(widgetAt(boxes, 10, 10), nullptr);
}

}  // namespace
}  // namespace vanride
