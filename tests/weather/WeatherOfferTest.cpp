/*
 * Checks the weather offer from the moment a van enters a tagged zone to the player's answer. The
 * van's relay and the offer it points to run a timed sequence, and the tests read its effects from
 * the manager, the controller, the stored settings and the scripted adverts. Entering the zone
 * records the time from which the later instants are counted, so the timing helpers need that step
 * first. An accept takes effect with the advert's reward and a decline after a short wait; the
 * first to count shuts out the other. Level number and manager pointer are static and are reset
 * after each test.
 */
#include <array>
#include <map>
#include <string>
#include <vector>

#include "WeatherFixture.h"
#include "core/PrefsKeys.h"
#include "gameplay/GameManager.h"
#include "menu/MainMenu.h"
#include "platform/RigidBody.h"
#include "platform/Time.h"
#include "platform/TriggerVolume.h"
#include "support/ScriptedAdService.h"
#include "weather/PlayerWeatherTrigger.h"
#include "weather/WeatherTriggerRelay.h"

namespace vanride::test {
namespace {

using Mode = ScriptedAdService::RewardMode;

// The weather scene with the gameplay objects the offer uses (a manager
// that is published but never started, so no level intro runs), the offer
// with its five cameras, four panels and fifteen effect objects, and the
// relay on the van Player2, which levelNo 0 drives.
class WeatherOfferTest : public WeatherTest {
protected:
    GameManager* gm = nullptr;
    PlayerWeatherTrigger* offer = nullptr;
    WeatherTriggerRelay* relay = nullptr;
    std::array<SceneObject*, 4> rigs{};  // Player1 to Player4
    std::array<RigidBody*, 4> bodies{};
    std::array<SceneObject*, 5> cameras{};
    // Keyed by weather because the offered one is drawn at random, so tests look its panel up with
    // the value they read back.
    std::map<WeatherType, SceneObject*> panels;
    // effects[kind][set]: kind 0 rain, 1 snow, 2 thunder.
    std::array<std::array<SceneObject*, 5>, 3> effects{};
    SceneObject* zone = nullptr;
    SceneObject* van = nullptr;  // Player2
    double te = 0;               // game time the van entered the zone

    // The base part runs first since it creates the scene's controller and materials. Level and
    // connection are set here so that no test depends on what an earlier one or the machine left;
    // offline tests switch the connection later.
    void SetUp() override {
        WeatherTest::SetUp();
        MainMenu::levelNo = 0;
        Device::instance().setInternetOverride(true);

        SceneObject& holder = w.object("GameManager", nullptr, false);
        gm = &holder.add<GameManager>();
        // Published by hand, because the holder is inactive and the manager's own start-up does
        // not run.
        GameManager::Instance = gm;
        gm->Controls = &w.object("Controls");
        gm->BlackPanel = &w.object("BlackPanel", nullptr, false);
        gm->AD_Pannel = &w.object("AD_Pannel", nullptr, false);
        gm->FollowCamera = &w.object("FollowCamera");
        for (int i = 0; i < 4; ++i) {
            rigs[i] = &w.object("Player" + std::to_string(i + 1));
            // The rigs stand at x -100 to -400, far from the zone at x 500, so a van enters only
            // when a test drives it there.
            rigs[i]->setPosition({-100.0f * static_cast<float>(i + 1), 0, -100});
            bodies[i] = &rigs[i]->add<RigidBody>();
            // Differs from the drags 2, 10 and 0.01 that the sequence sets, so 0.05 proves a body
            // was left alone.
            bodies[i]->drag = 0.05f;
        }
        gm->Player1 = rigs[0];
        gm->Player2 = rigs[1];
        gm->Player3 = rigs[2];
        gm->Player4 = rigs[3];
        van = rigs[1];

        SceneObject& offerObject = w.object("WeatherOffer");
        offer = &offerObject.add<PlayerWeatherTrigger>();
        for (int i = 0; i < 5; ++i) cameras[i] = &w.object("TriggerCamL" + std::to_string(i + 1), nullptr, false);
        offer->TriggerCamL1 = cameras[0];
        offer->TriggerCamL2 = cameras[1];
        offer->TriggerCamL3 = cameras[2];
        offer->TriggerCamL4 = cameras[3];
        offer->TriggerCamL5 = cameras[4];
        // Pairs each weather with the offer's panel field as a pointer to member, so one loop can
        // create the object, remember it in panels and assign it.
        const std::array<std::pair<WeatherType, SceneObject* PlayerWeatherTrigger::*>, 4> panelFields{{
            {WeatherType::Sunny, &PlayerWeatherTrigger::dayPanel},
            {WeatherType::Rain, &PlayerWeatherTrigger::rainPanel},
            {WeatherType::Snow, &PlayerWeatherTrigger::snowPanel},
            {WeatherType::Thunder, &PlayerWeatherTrigger::thunderPanel},
        }};
        for (auto [weather, field] : panelFields) {
            panels[weather] = &w.object(weatherName(weather) + "Panel", nullptr, false);
            offer->*field = panels[weather];
        }
        using P = PlayerWeatherTrigger;
        // Rows are kinds and columns are sets, in the same order as effects[kind][set]. Both
        // tables are walked with the same indices below, so reordering one alone would mix up the
        // kinds.
        const std::array<std::array<SceneObject* P::*, 5>, 3> effectFields{{
            {&P::rainEffect, &P::rainEffectL2, &P::rainEffectL3, &P::rainEffectL4, &P::rainEffectL5},
            {&P::snowEffect, &P::snowEffectL2, &P::snowEffectL3, &P::snowEffectL4, &P::snowEffectL5},
            {&P::thunderEffect, &P::thunderEffectL2, &P::thunderEffectL3, &P::thunderEffectL4, &P::thunderEffectL5},
        }};
        const char* kinds[] = {"Rain", "Snow", "Thunder"};
        for (int k = 0; k < 3; ++k)
            for (int s = 0; s < 5; ++s) {
                // Fifteen objects, all inactive: k 1 and s 0 give "SnowEffect1", stored in
                // effects[1][0] and in the offer's snowEffect.
                effects[k][s] = &w.object(std::string(kinds[k]) + "Effect" + std::to_string(s + 1), nullptr, false);
                offer->*effectFields[k][s] = effects[k][s];
            }

        // The relay sits on the van that enters the zone, while the offer lives on an object of
        // its own and is reached through this pointer.
        relay = &van->add<WeatherTriggerRelay>();
        relay->weatherTrigger = offer;
        zone = &w.object("WeatherZone");
        // The tag is what makes this volume start the offer; OtherVolumesAreIgnored drives into
        // one with a different tag.
        zone->setTag("WeatherAni");
        zone->setPosition({500, 0, 0});
        zone->add<TriggerVolume>().size = {10, 10, 10};
    }

    void TearDown() override {
        WeatherTest::TearDown();
        // Cleared only if it is still this test's manager, since a test may have replaced it. The
        // object goes away with the scene, and the static pointer must not outlive it.
        if (GameManager::Instance == gm) GameManager::Instance = nullptr;
        MainMenu::levelNo = 0;
    }

    // Starts the scene and drives the van into the zone.
    void enterZone() {
        // Start-up has to be over before the van enters, so that the controller has its weather
        // and the offer can be shown from it.
        w.frame();
        w.driveInto(*van, *zone);
        // Read once the van is inside, so later times leave out the start-up frame and the drive.
        te = w.time();
    }
    // Runs to `t` seconds after the entry, a frame and a half short or past.
    void justBefore(double t) { w.runUntil(te + t - 1.5 * kFrame); }
    // Adds two and a half frames, about 0.042 s, so a step that falls a frame or two late still
    // counts: justAfter(2) runs to about 2.042 s after the entry.
    void justAfter(double t) { w.runUntil(te + t + 2.5 * kFrame); }

    std::string shownEffects(int kind) const { return pattern({effects[kind].begin(), effects[kind].end()}); }
    // Counts over all kinds. Together with shownEffects it proves that one kind is fully on and
    // the other two are off: "11111" for a kind and a total of 5.
    int effectsShown() const {
        int n = 0;
        for (const auto& kind : effects)
            for (auto* e : kind) n += e->activeSelf() ? 1 : 0;
        return n;
    }
    std::string shownCameras() const { return pattern({cameras.begin(), cameras.end()}); }
    // Makes the next offer from Sunny the given weather.
    static void nextOfferFromSunnyIs(WeatherType wanted) {
        // Tries seeds until the first draw gives the wanted weather, then seeds again, because the
        // trial used that draw up. The result holds only while the offer is the next to draw and
        // Sunny is the weather shown.
        for (std::uint32_t seed = 1; seed < 1000; ++seed) {
            Random::seed(seed);
            if (PlayerWeatherTrigger::GetRandomWeather(WeatherType::Sunny) == wanted) {
                Random::seed(seed);
                return;
            }
        }
        ADD_FAILURE() << "no seed offers " << weatherName(wanted);
    }
};

TEST_F(WeatherOfferTest, TheOfferFollowsItsTimeline) {
    enterZone();
    // The zone goes inactive on entry, so the same zone cannot start the sequence twice.
    EXPECT_FALSE(zone->activeSelf());
    EXPECT_FLOAT_EQ(bodies[1]->drag, 2);
    EXPECT_TRUE(gm->Controls->activeSelf());

    // Each step is checked just before and just after its time, so a step that comes early fails
    // as surely as one that comes late.
    justBefore(2);
    EXPECT_TRUE(gm->Controls->activeSelf());
    EXPECT_FALSE(gm->BlackPanel->activeSelf());
    justAfter(2);
    EXPECT_FALSE(gm->Controls->activeSelf());
    EXPECT_FLOAT_EQ(bodies[1]->drag, 10);
    EXPECT_TRUE(gm->BlackPanel->activeSelf());

    justBefore(4);
    EXPECT_EQ(wc->currentWeather, WeatherType::Sunny);
    EXPECT_EQ(shownCameras(), "00000");
    EXPECT_TRUE(gm->FollowCamera->activeSelf());
    justAfter(4);
    // The offer is random here, so the checks that follow use the value read back instead of a
    // fixed weather.
    const WeatherType offered = offer->pendingWeather;
    EXPECT_NE(offered, WeatherType::Sunny);
    EXPECT_EQ(wc->currentWeather, offered);
    EXPECT_EQ(offer->previousWeather, WeatherType::Sunny);
    EXPECT_TRUE(panels[offered]->activeSelf());
    EXPECT_EQ(offer->activePanel, panels[offered]);
    // Rain is 1, Snow 2 and Thunder 3, so subtracting 1 gives the row in effects: Snow becomes row
    // 1.
    EXPECT_EQ(shownEffects(static_cast<int>(offered) - 1), "11111");
    EXPECT_EQ(effectsShown(), 5);
    // Level 0 uses the first of the five cameras. The follow camera is off for as long as this one
    // films.
    EXPECT_EQ(shownCameras(), "10000");
    EXPECT_FALSE(gm->FollowCamera->activeSelf());
    EXPECT_TRUE(gm->BlackPanel->activeSelf());
    EXPECT_TRUE(w.log().contains("Weatheeeeeeeeeeeeeeeeeeeeer"));

    justBefore(5);
    EXPECT_TRUE(gm->BlackPanel->activeSelf());
    justAfter(5);
    EXPECT_FALSE(gm->BlackPanel->activeSelf());

    justBefore(14);
    EXPECT_FALSE(gm->BlackPanel->activeSelf());
    justAfter(14);
    EXPECT_TRUE(gm->BlackPanel->activeSelf());

    // The camera goes off 1.2 s after the black panel came at 14 s, so the change of view happens
    // behind the panel.
    justBefore(15.2);
    EXPECT_EQ(shownCameras(), "10000");
    EXPECT_FLOAT_EQ(bodies[1]->drag, 10);
    justAfter(15.2);
    EXPECT_EQ(shownCameras(), "00000");
    EXPECT_TRUE(gm->FollowCamera->activeSelf());
    // All four bodies end at 0.01, not just that of the van that entered.
    for (auto* b : bodies) EXPECT_FLOAT_EQ(b->drag, 0.01f);

    justBefore(17);
    EXPECT_TRUE(gm->BlackPanel->activeSelf());
    justAfter(17);
    EXPECT_FALSE(gm->BlackPanel->activeSelf());
    // Unanswered, the offer panel stays and the controls stay hidden.
    w.runFor(10);
    EXPECT_TRUE(panels[offered]->activeSelf());
    EXPECT_FALSE(gm->Controls->activeSelf());
}

TEST_F(WeatherOfferTest, AnOfferFromSunnyIsNeverSunnyAndEachOtherWeatherEquallyLikely) {
    std::map<WeatherType, int> seen;
    // With 3000 draws each of the three weathers should come about 1000 times. The allowance of
    // 300 is more than ten standard deviations (about 26), so chance alone practically never fails
    // the test although it sets no seed.
    const int draws = 3000;
    for (int i = 0; i < draws; ++i) ++seen[PlayerWeatherTrigger::GetRandomWeather(WeatherType::Sunny)];
    EXPECT_EQ(seen[WeatherType::Sunny], 0);
    for (WeatherType other : {WeatherType::Rain, WeatherType::Snow, WeatherType::Thunder})
        EXPECT_NEAR(seen[other], draws / 3, draws / 10) << weatherName(other);
    // And from Snow, never Snow.
    for (int i = 0; i < 200; ++i) EXPECT_NE(PlayerWeatherTrigger::GetRandomWeather(WeatherType::Snow), WeatherType::Snow);
}

TEST_F(WeatherOfferTest, AnOfferOfSunnyShowsTheDayPanelAndNoEffects) {
    w.frame();
    // Rain goes first so that a panel and effects are showing which the Sunny offer has to take
    // away.
    offer->ShowWeatherPanel(WeatherType::Rain);
    offer->ShowWeatherPanel(WeatherType::Sunny);
    EXPECT_TRUE(panels[WeatherType::Sunny]->activeSelf());
    EXPECT_FALSE(panels[WeatherType::Rain]->activeSelf());
    EXPECT_EQ(effectsShown(), 0);
}

TEST_F(WeatherOfferTest, AcceptingSnowStoresItAndShowsTheFiveSnowEffects) {
    // Must come before the van enters, as the offer draws its weather during the sequence.
    nextOfferFromSunnyIs(WeatherType::Snow);
    enterZone();
    // Six seconds is after the black panel has lifted at 5 s and well before the fade at 14 s, so
    // the offer stands open.
    justAfter(6);
    ASSERT_EQ(offer->pendingWeather, WeatherType::Snow);
    // Start-up may have used the advert service too, so the record is emptied to count just what
    // the answer causes.
    w.ads().clear();
    const int saves = w.prefs().saveCount();
    offer->ApplyWeatherWithAd();
    EXPECT_EQ(w.ads().count(AdOp::ShowRewarded), 1u);
    EXPECT_FALSE(w.prefs().hasKey(keys::SelectedWeather));  // not before the reward
    // The scripted reward arrives with the next frame, which is why the check above still finds
    // nothing stored.
    w.frame();

    EXPECT_EQ(w.prefs().getInt(keys::SelectedWeather, -1), 2);
    EXPECT_GT(w.prefs().saveCount(), saves);
    EXPECT_EQ(wc->currentWeather, WeatherType::Snow);
    EXPECT_EQ(offer->currentWeather, WeatherType::Snow);
    EXPECT_EQ(shownEffects(1), "11111");
    EXPECT_EQ(effectsShown(), 5);
    EXPECT_FALSE(panels[WeatherType::Snow]->activeSelf());
    EXPECT_TRUE(gm->Controls->activeSelf());
    EXPECT_TRUE(gm->FollowCamera->activeSelf());
    EXPECT_FALSE(gm->BlackPanel->activeSelf());
    EXPECT_EQ(shownCameras(), "00000");
    for (auto* b : bodies) EXPECT_FLOAT_EQ(b->drag, 0.01f);
    // An answer before 14 s is still followed by the camera sequence's fade.
    justAfter(14);
    EXPECT_TRUE(gm->BlackPanel->activeSelf());
    justAfter(17);
    EXPECT_FALSE(gm->BlackPanel->activeSelf());
}

TEST_F(WeatherOfferTest, DecliningBringsThePreviousWeatherBackAfterAnInterstitial) {
    // Stored before the first frame, so the controller starts with Rain and the offer is drawn
    // from Rain. Sunny is then a possible offer, and Rain is the one weather excluded.
    w.prefs().setInt(keys::SelectedWeather, 1);  // Rain
    enterZone();
    justAfter(6);
    const WeatherType offered = offer->pendingWeather;
    ASSERT_NE(offered, WeatherType::Rain);
    ASSERT_EQ(wc->currentWeather, offered);
    w.ads().clear();
    const int saves = w.prefs().saveCount();
    const double tc = w.time();
    offer->CancelWeatherChange();
    EXPECT_TRUE(gm->AD_Pannel->activeSelf());
    // The advert panel announces the interstitial for 2 s. Until then no advert is shown and the
    // controls stay hidden.
    w.runUntil(tc + 2 - 1.5 * kFrame);
    EXPECT_TRUE(gm->AD_Pannel->activeSelf());
    EXPECT_EQ(w.ads().count(AdOp::ShowInterstitial), 0u);
    EXPECT_FALSE(gm->Controls->activeSelf());
    w.runUntil(tc + 2 + 1.5 * kFrame);
    EXPECT_FALSE(gm->AD_Pannel->activeSelf());
    EXPECT_EQ(w.ads().count(AdOp::ShowInterstitial), 1u);
    EXPECT_EQ(wc->currentWeather, WeatherType::Rain);
    EXPECT_EQ(render().skybox, skies[1]);
    EXPECT_EQ(effectsShown(), 0);
    EXPECT_FALSE(panels[offered]->activeSelf());
    EXPECT_TRUE(gm->Controls->activeSelf());
    EXPECT_TRUE(gm->FollowCamera->activeSelf());
    // The offered weather was just a preview: the stored value is still 1 and nothing was saved.
    EXPECT_EQ(w.prefs().getInt(keys::SelectedWeather), 1);
    EXPECT_EQ(w.prefs().saveCount(), saves);
}

// Runs the timeline once per level number, given as the parameter.
class WeatherOfferLevelTest : public WeatherOfferTest, public ::testing::WithParamInterface<int> {};

TEST_P(WeatherOfferLevelTest, TheLevelsOwnCameraFilmsForTenSecondsAndNoneOutsideTheList) {
    const int levelNo = GetParam();
    const bool inList = levelNo >= 0 && levelNo < 5;
    // Set after SetUp, which chose level 0, and before the van enters, since the sequence picks
    // its camera by this number.
    MainMenu::levelNo = levelNo;
    enterZone();
    justAfter(4);
    std::string expected(5, '0');
    // Level 3 gives "00010"; a number outside 0 to 4 leaves "00000".
    if (inList) expected[static_cast<std::size_t>(levelNo)] = '1';
    EXPECT_EQ(shownCameras(), expected);
    // Without a camera the black panel comes at the start of the sequence,
    // else after the camera's 10 s.
    const double back = inList ? 15.2 : 5.2;
    EXPECT_TRUE(gm->BlackPanel->activeSelf());
    if (inList) {
        justBefore(14);
        EXPECT_FALSE(gm->BlackPanel->activeSelf());
        justAfter(14);
        EXPECT_TRUE(gm->BlackPanel->activeSelf());
    }
    // With a camera the follow camera returns at 4 + 10 + 1.2 = 15.2 s, without one at 4 + 1.2 =
    // 5.2 s.
    justBefore(back);
    EXPECT_FALSE(gm->FollowCamera->activeSelf());
    justAfter(back);
    EXPECT_TRUE(gm->FollowCamera->activeSelf());
    EXPECT_EQ(shownCameras(), "00000");
    for (auto* b : bodies) EXPECT_FLOAT_EQ(b->drag, 0.01f);
    // The black panel lifts 1.8 s after the view has changed, at 17 s with a camera and at 7 s
    // without.
    justAfter(back + 1.8);
    EXPECT_FALSE(gm->BlackPanel->activeSelf());
}

// 0 to 4 each have a camera; 5 and -1 are the nearest numbers beyond the two ends.
INSTANTIATE_TEST_SUITE_P(LevelNumbers, WeatherOfferLevelTest, ::testing::Values(0, 1, 2, 3, 4, 5, -1));

TEST_F(WeatherOfferTest, AcceptingOfflineShowsThePanelForThreeSecondsAndStillAsks) {
    enterZone();
    justAfter(6);
    // The connection drops after the offer has opened, so just the accept meets the offline state.
    Device::instance().setInternetOverride(false);
    // The advert closes without a reward, so the panel's 3 s can be watched without the offer
    // being settled.
    w.ads().setRewardMode(Mode::Close);
    w.ads().clear();
    const double ta = w.time();
    offer->ApplyWeatherWithAd();
    EXPECT_TRUE(panel->activeSelf());
    EXPECT_EQ(w.ads().count(AdOp::ShowRewarded), 1u);
    w.runUntil(ta + 3 - 1.5 * kFrame);
    EXPECT_TRUE(panel->activeSelf());
    w.runUntil(ta + 3 + 1.5 * kFrame);
    EXPECT_FALSE(panel->activeSelf());
    // Closed without reward: the offer stays open.
    EXPECT_TRUE(panels[offer->pendingWeather]->activeSelf());
    EXPECT_FALSE(w.prefs().hasKey(keys::SelectedWeather));
}

// --- The first answer wins --------------------------------------------------------

TEST_F(WeatherOfferTest, ARewardArrivingAfterADeclineChangesNothing) {
    enterZone();
    justAfter(6);
    // In this mode the advert stays open until finishRewarded is called, which lets the decline
    // come in between.
    w.ads().setRewardMode(Mode::Manual);
    offer->ApplyWeatherWithAd();
    offer->CancelWeatherChange();  // while the advert runs
    // Longer than the decline's 2 s wait, so Sunny is already back when the reward arrives.
    w.runFor(3);
    ASSERT_TRUE(w.ads().finishRewarded(true));
    w.frame();
    EXPECT_EQ(wc->currentWeather, WeatherType::Sunny);
    EXPECT_EQ(effectsShown(), 0);
    EXPECT_FALSE(w.prefs().hasKey(keys::SelectedWeather));
}

TEST_F(WeatherOfferTest, ADeclineAfterTheRewardChangesNothing) {
    enterZone();
    justAfter(6);
    const WeatherType offered = offer->pendingWeather;
    offer->ApplyWeatherWithAd();
    w.frame();
    ASSERT_EQ(w.prefs().getInt(keys::SelectedWeather, -1), static_cast<int>(offered));
    w.ads().clear();
    offer->CancelWeatherChange();
    EXPECT_FALSE(gm->AD_Pannel->activeSelf());
    // Also outlasts the 2 s wait, so an interstitial started by the late decline would have shown
    // by now.
    w.runFor(3);
    EXPECT_EQ(w.ads().count(AdOp::ShowInterstitial), 0u);
    EXPECT_EQ(wc->currentWeather, offered);
    EXPECT_EQ(effectsShown(), 5);
    // A second accept asks for no second advert either.
    offer->ApplyWeatherWithAd();
    EXPECT_EQ(w.ads().count(AdOp::ShowRewarded), 0u);
}

// --- One lead-in per level ---------------------------------------------------------

TEST_F(WeatherOfferTest, ASecondZoneInTheLevelRunsNoLeadIn) {
    enterZone();
    justAfter(6);
    offer->ApplyWeatherWithAd();
    // The answer came at about 6 s, so this reaches about 18 s, after the last step at 17 s.
    w.runFor(12);  // past the camera sequence
    ASSERT_TRUE(gm->Controls->activeSelf());

    SceneObject& second = w.object("SecondZone");
    second.setTag("WeatherAni");
    second.setPosition({900, 0, 0});
    second.add<TriggerVolume>().size = {10, 10, 10};
    w.driveInto(*van, second);
    EXPECT_FALSE(second.activeSelf());
    // The lead-in would have set 2 on entry. The 0.01 left by the first sequence shows that it did
    // not run.
    EXPECT_FLOAT_EQ(bodies[1]->drag, 0.01f);
    // Covers the marks at 2, 4 and 5 s where a second sequence would hide the controls, change the
    // camera or show the black panel.
    w.runFor(6);
    EXPECT_TRUE(gm->Controls->activeSelf());
    EXPECT_TRUE(gm->FollowCamera->activeSelf());
    EXPECT_FALSE(gm->BlackPanel->activeSelf());
    EXPECT_FLOAT_EQ(bodies[1]->drag, 0.01f);
    EXPECT_EQ(relay->runningSequenceCount(), 0u);
}

TEST_F(WeatherOfferTest, OtherVolumesAreIgnored) {
    SceneObject& other = w.object("SpeedZone");
    other.setTag("SpeedL3");
    other.setPosition({700, 0, 0});
    other.add<TriggerVolume>().size = {10, 10, 10};
    w.frame();
    w.driveInto(*van, other);
    EXPECT_TRUE(other.activeSelf());
    EXPECT_FLOAT_EQ(bodies[1]->drag, 0.05f);
    EXPECT_EQ(relay->runningSequenceCount(), 0u);
}

// --- Missing instances ---------------------------------------------------------------

TEST_F(WeatherOfferTest, WithoutAGameManagerTheOfferWarnsOnceAndKeepsItsTimes) {
    // Removed before the first frame, so relay and offer meet the missing manager from the start.
    // The fixture's gm still reaches the objects for the checks below.
    GameManager::Instance = nullptr;
    enterZone();
    justAfter(4);
    EXPECT_TRUE(offer->triggered);
    EXPECT_TRUE(panels[offer->pendingWeather]->activeSelf());
    EXPECT_EQ(shownCameras(), "10000");
    justBefore(15.2);
    EXPECT_EQ(shownCameras(), "10000");
    justAfter(15.2);
    EXPECT_EQ(shownCameras(), "00000");
    // Passes the 17 s mark, where the black panel would have been switched for the last time.
    w.runFor(5);
    // Nothing of the manager's was touched.
    EXPECT_TRUE(gm->Controls->activeSelf());
    EXPECT_FALSE(gm->BlackPanel->activeSelf());
    EXPECT_FLOAT_EQ(bodies[0]->drag, 0.05f);
    EXPECT_EQ(w.log().containing("GameManager.Instance").size(), 2u);  // the relay's and the offer's
    for (const auto& line : w.log().containing("GameManager.Instance")) EXPECT_EQ(line.level, LogLevel::Warning);
}

TEST_F(WeatherOfferTest, WithoutAWeatherControllerTheOfferStillShowsItsPanel) {
    // Has to happen before the first frame, because the controller publishes itself when it
    // starts.
    wc->object().setActive(false);  // never starts, never publishes
    enterZone();
    ASSERT_EQ(WeatherController::instance, nullptr);
    justAfter(4);
    EXPECT_NE(offer->pendingWeather, WeatherType::Sunny);
    EXPECT_TRUE(panels[offer->pendingWeather]->activeSelf());
    offer->CancelWeatherChange();
    // Gives the decline its 2 s. The controls come back even though there is no controller to
    // restore a weather.
    w.runFor(3);
    EXPECT_TRUE(gm->Controls->activeSelf());
    EXPECT_EQ(w.log().containing("WeatherController.instance").size(), 1u);
}

}  // namespace
}  // namespace vanride::test
