// The shipped screens are laid out by design: every widget of the menu and of
// the in-level panels has its own place on the 1280 x 720 canvas, inside it,
// clear of the banner strip along the top, without a button over another, and
// every picture the screens name is a file of the content folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/GameClasses.h"
#include "engine/content/ClassRegistry.h"
#include "engine/content/Content.h"
#include "platform/Button.h"
#include "platform/Image.h"
#include "platform/InputField.h"
#include "platform/Slider.h"
#include "platform/TextLabel.h"
#include "platform/UiRect.h"
#include "render/AdOverlay.h"
#include "render/UiLayout.h"
#include "support/TestWorld.h"

namespace vanride {
namespace {

struct Screens {
    ClassRegistry classes;  // declared first: the scene built from it goes before it
    test::TestWorld world;
    SceneObject* ui = nullptr;

    explicit Screens(const char* scene) {
        addGameClasses(classes);
        EXPECT_TRUE(addContentScenes(VANRIDE_CONTENT_DIR, classes, world.engine().scenes()));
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
    std::vector<WidgetBox> everything() {
        showAll(*ui);
        std::vector<SceneObject*> roots{ui};
        for (SceneObject* b : buttonsOutside) {
            for (SceneObject* o = b; o; o = o->parent()) o->setActive(true);
            roots.push_back(b);
        }
        return layoutWidgets(roots, Canvas{});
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

class ScreenLayoutTest : public ::testing::TestWithParam<const char*> {};

TEST_P(ScreenLayoutTest, EveryWidgetHasItsOwnPlace) {
    Screens s(GetParam());
    ASSERT_NE(s.ui, nullptr);
    const auto boxes = s.everything();
    int widgets = 0;
    for (const WidgetBox& b : boxes) {
        if (!(b.button || b.label || b.slider || b.input)) continue;
        ++widgets;
        EXPECT_NE(b.object->get<UiRect>(), nullptr) << b.object->path() << " stands in the automatic grid";
    }
    EXPECT_GT(widgets, 10);
}

TEST_P(ScreenLayoutTest, ButtonsLieInsideTheCanvasAndClearOfTheBanner) {
    Screens s(GetParam());
    ASSERT_NE(s.ui, nullptr);
    const Canvas canvas;
    const Rect banner = AdOverlay::bannerRect(3, canvas);
    for (const WidgetBox& b : s.everything()) {
        if (!takesPresses(b)) continue;
        const Rect& r = b.rect;
        EXPECT_TRUE(r.x >= 0 && r.y >= 0 && r.x + r.w <= canvas.width() && r.y + r.h <= canvas.height())
            << b.object->path() << " at " << r.x << "," << r.y << " " << r.w << "x" << r.h << " leaves the canvas";
        EXPECT_GT(r.w * r.h, 0) << b.object->path() << " has no size";
        EXPECT_FALSE(overlap(r, banner)) << b.object->path() << " lies under the banner strip";
    }
}

// Two buttons of one panel either take turns at one place (an on and an off
// button) or stand apart.
TEST_P(ScreenLayoutTest, ButtonsOfOnePanelDoNotOverlap) {
    Screens s(GetParam());
    ASSERT_NE(s.ui, nullptr);
    const auto boxes = s.everything();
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

TEST_P(ScreenLayoutTest, EveryPictureIsAFileOfTheContent) {
    Screens s(GetParam());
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
    if (std::string(GetParam()) == "MainMenu") {
        EXPECT_GT(pictures, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(ShippedScenes, ScreenLayoutTest, ::testing::Values("MainMenu", "GamePlay"));

}  // namespace
}  // namespace vanride
