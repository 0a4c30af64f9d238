// No text lies over a button it does not belong to, on any screen the
// campaign shows: the whole campaign is played by the autopilot from an
// empty store, headless, and every screen it shows is laid out on a
// landscape and a portrait phone and looked at.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/Autoplay.h"
#include "app/GameClasses.h"
#include "engine/content/ClassRegistry.h"
#include "engine/content/Content.h"
#include "engine/scene/Scene.h"
#include "engine/services/SimulatedAdService.h"
#include "menu/MainMenu.h"
#include "physics/BulletPhysics.h"
#include "platform/Button.h"
#include "platform/Image.h"
#include "platform/TextLabel.h"
#include "render/UiLayout.h"
#include "support/TestWorld.h"

namespace vanride {
namespace {

bool within(const SceneObject* o, const SceneObject* ancestor) {
    for (; o; o = o->parent())
        if (o == ancestor) return true;
    return false;
}

float overlapArea(const Rect& a, const Rect& b) {
    const float w = std::min(a.x + a.w, b.x + b.w) - std::max(a.x, b.x);
    const float h = std::min(a.y + a.h, b.y + b.h) - std::max(a.y, b.y);
    return w > 0 && h > 0 ? w * h : 0;
}

// Labels drawn after a button, not its own, that cover a tenth of it or more.
std::vector<std::string> textOverButtons(const std::vector<WidgetBox>& boxes) {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        const WidgetBox& b = boxes[i];
        if (!b.button || b.rect.w <= 0 || b.rect.h <= 0) continue;
        for (std::size_t j = i + 1; j < boxes.size(); ++j) {
            const WidgetBox& t = boxes[j];
            if (!t.label || t.button || t.label->text.empty() || t.label->color.a <= 0.05f) continue;
            if (within(t.object, b.object)) continue;
            if (overlapArea(t.rect, b.rect) <= 0.1f * b.rect.w * b.rect.h) continue;
            // Hidden where the text lies by an opaque picture drawn over it
            // (a panel's card, the label's own background)?
            const Rect r{std::max(t.rect.x, b.rect.x), std::max(t.rect.y, b.rect.y),
                         std::min(t.rect.x + t.rect.w, b.rect.x + b.rect.w) - std::max(t.rect.x, b.rect.x),
                         std::min(t.rect.y + t.rect.h, b.rect.y + b.rect.h) - std::max(t.rect.y, b.rect.y)};
            bool hidden = false;
            for (std::size_t k = i + 1; k <= j && !hidden; ++k) {
                const WidgetBox& c = boxes[k];
                if (!c.image || c.image->color.a < 0.9f || within(c.object, b.object)) continue;
                hidden = c.rect.x <= r.x && c.rect.y <= r.y && c.rect.x + c.rect.w >= r.x + r.w &&
                         c.rect.y + c.rect.h >= r.y + r.h;
            }
            if (!hidden) out.push_back("\"" + t.label->text + "\" (" + t.object->path() + ") over " + b.object->path());
        }
    }
    return out;
}

TEST(ScreenText, NoTextLiesOverAButtonOfAnotherOnAnyScreenOfTheCampaign) {
    ClassRegistry classes;
    test::TestWorld w;
    BulletPhysics physics(w.engine());
    SimulatedAdService ads;
    AdService::setInstance(&ads);
    addGameClasses(classes);
    ASSERT_TRUE(addContentScenes(VANRIDE_CONTENT_DIR, classes, w.engine().scenes()));
    MainMenu::levelNo = 0;
    ASSERT_TRUE(w.engine().scenes().loadNow(0));
    Autoplay::Options options;
    options.ads = &ads;
    Autoplay autoplay(w.engine(), options);
    std::map<std::string, std::string> faults;  // the first time of each
    int looked = 0;
    std::set<std::string> scenes;
    while (w.time() < 3600 && autoplay.beforeFrame() == Autoplay::State::Running) {
        ads.update();
        w.frame();
        if (w.engine().frameCount() % 6 != 0) continue;
        scenes.insert(w.scene().name());
        for (const Canvas& c : {Canvas{1280, 720}, Canvas{1080, 2400}}) {
            ++looked;
            for (const std::string& f : textOverButtons(layoutWidgets(w.scene().roots(), c))) {
                if (faults.count(f)) continue;
                std::ostringstream at;
                at << "at " << w.time() << " s on " << c.windowWidth << "x" << c.windowHeight;
                faults[f] = at.str();
            }
        }
    }
    AdService::setInstance(nullptr);
    EXPECT_EQ(autoplay.state(), Autoplay::State::Done) << autoplay.error();
    for (const auto& [f, at] : faults) ADD_FAILURE() << f << " " << at;
    EXPECT_GT(looked, 1000);
    EXPECT_TRUE(scenes.count("MainMenu") && scenes.count("GamePlay"));
}

// The check itself: a label of its own button passes, another's does not.
TEST(ScreenText, ALabelOverAnotherButtonIsFoundAndItsOwnIsNot) {
    test::TestWorld w;
    SceneObject& button = w.object("Button");
    SceneObject& own = w.object("Label", &button);
    SceneObject& stray = w.object("Stray");
    Button b;
    TextLabel ownText, strayText;
    ownText.text = "Go";
    strayText.text = "Advert coming up";
    std::vector<WidgetBox> boxes{{&button, {100, 100, 200, 80}, nullptr, nullptr, &b},
                                 {&own, {100, 100, 200, 80}, nullptr, &ownText},
                                 {&stray, {150, 120, 300, 40}, nullptr, &strayText}};
    const auto faults = textOverButtons(boxes);
    ASSERT_EQ(faults.size(), 1u);
    EXPECT_NE(faults[0].find("Advert coming up"), std::string::npos);
    // Drawn below the button, it is hidden by it: no fault.
    std::swap(boxes[0], boxes[2]);
    EXPECT_TRUE(textOverButtons(boxes).empty());
}

}  // namespace
}  // namespace vanride
