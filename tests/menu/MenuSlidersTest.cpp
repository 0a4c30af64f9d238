// The settings sliders: a slider starts where its scene file puts it, within
// its range; the shipped menu's sliders start at the player's stored volumes
// (the defaults for a new player) with the menu's own music playing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/GameClasses.h"
#include "engine/content/ClassRegistry.h"
#include "engine/content/SceneLoader.h"
#include "core/SoundSettings.h"
#include "engine/scene/Scene.h"
#include "menu/MainMenu.h"
#include "platform/AudioListener.h"
#include "platform/AudioSource.h"
#include "platform/Slider.h"
#include "support/ShippedContent.h"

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

class ShippedMenuSliders : public test::ShippedContentTest {
protected:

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

TEST_F(ShippedMenuSliders, TheSlidersStartAtTheDefaultVolumesAndTheMenuPlaysItsOwnMusic) {
    openMenu();
    EXPECT_FLOAT_EQ(menu->SoundSlider->value(), SoundSettings::kSoundDefault);
    EXPECT_FLOAT_EQ(menu->MusicSlider->value(), SoundSettings::kMusicDefault);
    EXPECT_FLOAT_EQ(AudioListener::soundVolume(), SoundSettings::kSoundDefault);
    EXPECT_FLOAT_EQ(AudioListener::musicVolume(), SoundSettings::kMusicDefault);
    ASSERT_NE(menu->bg->clip, nullptr);
    EXPECT_EQ(menu->bg->clip->name, "MenuMusic");
    EXPECT_EQ(menu->bg->clip->file, "audio/menumusic.ogg");
    EXPECT_TRUE(menu->bg->isPlaying());
    EXPECT_TRUE(menu->bg->loop);
    EXPECT_TRUE(menu->bg->music) << "the menu's music must follow the music slider";
    EXPECT_FALSE(menu->bg->spatial);
    EXPECT_FALSE(menu->BCS->music);
    // Starting the menu writes neither volume.
    EXPECT_FALSE(w.prefs().hasKey("SoundVolume"));
    EXPECT_FALSE(w.prefs().hasKey("MusicVolume"));
}

TEST_F(ShippedMenuSliders, TheSceneFilesSlidersStartAtTheDefaults) {
    // What the designer sees in the scene file is what a new player gets:
    // the sliders as loaded, before the menu's start has set them.
    w.prefs().setFloat("SoundVolume", 0.5f);
    w.prefs().setFloat("MusicVolume", 0.5f);
    ASSERT_TRUE(w.engine().scenes().loadNow(1));
    SceneObject* sound = w.scene().find("UI/SettingPanel/SoundSlider");
    SceneObject* music = w.scene().find("UI/SettingPanel/MusicSlider");
    ASSERT_TRUE(sound && music);
    EXPECT_FLOAT_EQ(sound->get<Slider>()->value(), SoundSettings::kSoundDefault);
    EXPECT_FLOAT_EQ(music->get<Slider>()->value(), SoundSettings::kMusicDefault);
    w.frame();  // the menu starts: the stored values win
    EXPECT_FLOAT_EQ(sound->get<Slider>()->value(), 0.5f);
    EXPECT_FLOAT_EQ(music->get<Slider>()->value(), 0.5f);
}

TEST_F(ShippedMenuSliders, AMoveSetsTheVolumeAndTheStoreAndTheNextMenuStartsThere) {
    openMenu();
    const float bgVolume = menu->bg->volume;
    menu->MusicSlider->setValue(0.2f);  // as the player's drag does
    menu->SoundSlider->setValue(0.3f);
    EXPECT_FLOAT_EQ(AudioListener::musicVolume(), 0.2f);
    EXPECT_FLOAT_EQ(AudioListener::soundVolume(), 0.3f);
    EXPECT_FLOAT_EQ(menu->bg->volume, bgVolume);
    EXPECT_FLOAT_EQ(w.prefs().getFloat("MusicVolume", -1), 0.2f);
    EXPECT_FLOAT_EQ(w.prefs().getFloat("SoundVolume", -1), 0.3f);

    AudioListener::setMusicVolume(1);  // as after a restart of the app: only the store remembers
    AudioListener::setSoundVolume(1);
    openMenu();
    EXPECT_FLOAT_EQ(menu->MusicSlider->value(), 0.2f);
    EXPECT_FLOAT_EQ(menu->SoundSlider->value(), 0.3f);
    EXPECT_FLOAT_EQ(AudioListener::musicVolume(), 0.2f);
    EXPECT_FLOAT_EQ(AudioListener::soundVolume(), 0.3f);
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
