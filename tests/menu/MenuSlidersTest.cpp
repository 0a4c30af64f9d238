// The settings sliders: a slider starts where its scene file puts it, within
// its range, and the shipped menu's sliders start at their sources' volumes
// with the menu's own music playing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/GameClasses.h"
#include "engine/content/ClassRegistry.h"
#include "engine/content/Content.h"
#include "engine/content/SceneLoader.h"
#include "engine/scene/Scene.h"
#include "menu/MainMenu.h"
#include "platform/AudioSource.h"
#include "platform/Slider.h"
#include "support/TestWorld.h"

namespace vanride {
namespace {

// A slider whose change hides "Seen": the start must not count as a change.
std::string sliderScene(const std::string& fields) {
    return R"({"objects": [{"name": "Seen"}, {"name": "S", "components": [{"type": "Slider", "fields": {)" + fields +
           R"(}, "onValueChanged": [{"target": "Seen", "handler": "SetActive", "arg": false}]}]}]})";
}

struct SliderCase {
    const char* fields;
    float start;  // when the scene loads
    std::vector<std::string> faults;
};

TEST(MenuSliders, ASliderStartsAtItsSceneValueWithinItsRange) {
    const std::vector<SliderCase> cases = {
        {R"("minValue": 0, "maxValue": 1, "value": 0.25)", 0.25f, {}},
        {R"("minValue": 0, "maxValue": 1, "value": 1)", 1, {}},
        {R"("minValue": -1, "maxValue": 1, "value": -0.5)", -0.5f, {}},
        {R"("minValue": 0, "maxValue": 1)", 0, {}},
        {R"("minValue": 0, "maxValue": 1, "value": 1.5)", 0,
         {"content/T.json: S: Slider.value: 1.5 lies outside minValue..maxValue (0 to 1)"}},
        {R"("minValue": 0.5, "maxValue": 1)", 0,
         {"content/T.json: S: Slider.value: 0 lies outside minValue..maxValue (0.5 to 1)"}},
        {R"("minValue": 2, "maxValue": 1, "value": 1.5)", 0,
         {"content/T.json: S: Slider.maxValue: 1 is below minValue 2"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fields);
        ClassRegistry classes;
        addGameClasses(classes);
        Scene scene("T", 1);
        EXPECT_EQ(SceneLoader(classes).loadText(sliderScene(c.fields), "content/T.json", scene), c.faults);
        if (!c.faults.empty()) continue;
        SceneObject* seen = scene.find("Seen");
        SceneObject* object = scene.find("S");
        ASSERT_TRUE(seen && object);
        auto* slider = object->get<Slider>();
        ASSERT_NE(slider, nullptr);
        EXPECT_FLOAT_EQ(slider->value(), c.start);
        EXPECT_TRUE(seen->activeSelf()) << "the start was reported as a change";
        // The binding is live: a move the player makes is reported.
        slider->setValue(c.start == slider->maxValue ? slider->minValue : slider->maxValue);
        EXPECT_FALSE(seen->activeSelf());
    }
}

class ShippedMenuSliders : public ::testing::Test {
protected:
    ClassRegistry classes;  // declared first: the scenes built from it go before it
    test::TestWorld w;

    void SetUp() override {
        MainMenu::levelNo = 0;
        addGameClasses(classes);
        ASSERT_TRUE(addContentScenes(VANRIDE_CONTENT_DIR, classes, w.engine().scenes()));
    }
    void TearDown() override { MainMenu::levelNo = 0; }

    void openMenu() {
        ASSERT_TRUE(w.engine().scenes().loadNow(1));
        ASSERT_EQ(w.scene().name(), "MainMenu");
        w.frame();
        menu = w.scene().find("Managers/MainMenu")->get<MainMenu>();
        ASSERT_NE(menu, nullptr);
        ASSERT_TRUE(menu->SoundSlider && menu->MusicSlider && menu->BCS && menu->bg);
    }
    MainMenu* menu = nullptr;
};

TEST_F(ShippedMenuSliders, TheSlidersStartAtTheirSourcesVolumesAndTheMenuPlaysItsOwnMusic) {
    openMenu();
    EXPECT_FLOAT_EQ(menu->SoundSlider->value(), menu->BCS->volume);
    EXPECT_FLOAT_EQ(menu->MusicSlider->value(), menu->bg->volume);
    EXPECT_GT(menu->MusicSlider->value(), 0) << "the music would be silent at the first move";
    EXPECT_GT(menu->SoundSlider->value(), 0);
    ASSERT_NE(menu->bg->clip, nullptr);
    EXPECT_EQ(menu->bg->clip->name, "MenuMusic");
    EXPECT_EQ(menu->bg->clip->file, "audio/menumusic.ogg");
    EXPECT_TRUE(menu->bg->isPlaying());
    EXPECT_TRUE(menu->bg->loop);
    // Starting the menu writes neither volume.
    EXPECT_FALSE(w.prefs().hasKey("SoundVolume"));
    EXPECT_FALSE(w.prefs().hasKey("MusicVolume"));
}

TEST_F(ShippedMenuSliders, AMoveSetsTheSourceAndTheStoreAndTheNextMenuStartsAtTheSceneValues) {
    openMenu();
    const float sound = menu->SoundSlider->value();
    const float music = menu->MusicSlider->value();
    menu->MusicSlider->setValue(0.2f);  // as the player's drag does
    menu->SoundSlider->setValue(0.3f);
    EXPECT_FLOAT_EQ(menu->bg->volume, 0.2f);
    EXPECT_FLOAT_EQ(menu->BCS->volume, 0.3f);
    EXPECT_FLOAT_EQ(w.prefs().getFloat("MusicVolume", -1), 0.2f);
    EXPECT_FLOAT_EQ(w.prefs().getFloat("SoundVolume", -1), 0.3f);

    openMenu();
    EXPECT_FLOAT_EQ(menu->MusicSlider->value(), music);
    EXPECT_FLOAT_EQ(menu->bg->volume, music);
    EXPECT_FLOAT_EQ(menu->SoundSlider->value(), sound);
    EXPECT_FLOAT_EQ(menu->BCS->volume, sound);
    EXPECT_FLOAT_EQ(w.prefs().getFloat("MusicVolume", -1), 0.2f);
}

// A source that plays on create starts when its object is first active in
// the running scene; one without the flag waits to be played.
TEST(SceneAudio, ASourceThatPlaysOnCreateStartsWhenItsObjectIsFirstShown) {
    test::TestWorld w;
    w.addScene(0, "Sources", [](Scene& scene) {
        auto source = [&](const char* name, bool active, bool playOnCreate) {
            SceneObject& o = scene.create(name, nullptr, active);
            auto& a = o.add<AudioSource>();
            a.playOnCreate = playOnCreate;
        };
        source("Shown", true, true);
        source("Hidden", false, true);
        source("Plain", true, false);
        return true;
    });
    ASSERT_TRUE(w.engine().scenes().loadNow(0));
    auto source = [&](const char* name) { return w.scene().find(name)->get<AudioSource>(); };
    EXPECT_TRUE(source("Shown")->isPlaying());
    EXPECT_FALSE(source("Hidden")->isPlaying());
    EXPECT_FALSE(source("Plain")->isPlaying());
    w.frame();
    w.scene().find("Hidden")->setActive(true);
    EXPECT_TRUE(source("Hidden")->isPlaying());
    EXPECT_EQ(source("Hidden")->playCount(), 1);
    // Once only: stopped, hidden and shown again, it stays quiet.
    source("Hidden")->stop();
    w.scene().find("Hidden")->setActive(false);
    w.scene().find("Hidden")->setActive(true);
    EXPECT_FALSE(source("Hidden")->isPlaying());
    EXPECT_EQ(source("Hidden")->playCount(), 1);
    EXPECT_FALSE(source("Plain")->isPlaying());
}

}  // namespace
}  // namespace vanride
