// Tunnels keep the van's rain and snow effects off while it is inside.
#include <string>
#include <vector>

#include "levels/LevelFixture.h"
#include "weather/WeatherController.h"

namespace vanride::test {
namespace {

// Drives the van through tunnel volumes under each kind of weather and reads which effects are on.
// startWith sets up a WeatherController with three rain and three snow effects, starts L1 and puts
// the effects in the state that fits the weather. Entering sets the script's tunnel flag, the
// frames that follow keep the matching effects off, and leaving clears the flag and shows them
// again.
class TunnelTest : public LevelTest {
protected:
    WeatherController* weather = nullptr;
    std::vector<SceneObject*> rain, snow;

    void startWith(WeatherType current) {
        SceneObject& o = w.object("WeatherController");
        weather = &o.add<WeatherController>();
        for (int i = 0; i < 3; ++i) {
            rain.push_back(&w.object("Rain" + std::to_string(i)));
            snow.push_back(&w.object("Snow" + std::to_string(i)));
        }
        // An unset entry is skipped.
        weather->RainEffects = {rain[0], nullptr, rain[1], rain[2]};
        // The gap sits at a different place in each list, so effects before and after an unset
        // entry are both covered.
        weather->SnowEffects = {snow[0], snow[1], nullptr, snow[2]};
        w.prefs().setInt("SelectedWeather", static_cast<int>(current));
        startLevel(2);
        // A failed ASSERT returns only from this helper, not from the test that called it.
        ASSERT_EQ(WeatherController::instance, weather);
        // Set after startLevel, along with the effects below, so the test begins from a known
        // state whatever happened during the start.
        weather->currentWeather = current;
        for (auto* e : rain) e->setActive(current == WeatherType::Rain);
        for (auto* e : snow) e->setActive(current == WeatherType::Snow);
    }
    static std::string pattern(const std::vector<SceneObject*>& objects) {
        std::string s;
        for (auto* o : objects) s += o->activeSelf() ? '1' : '0';
        return s;
    }
};

TEST_F(TunnelTest, RainStopsInsideAndComesBackOnLeaving) {
    startWith(WeatherType::Rain);
    SceneObject& tunnel = enter("TunnelCube");
    EXPECT_TRUE(script->inTunnel());
    // The effects are checked after a frame because they are switched off by the per-frame work;
    // on leaving they are expected back with no frame in between.
    w.frame();
    EXPECT_EQ(pattern(rain), "000");
    // Switched on again by the weather while inside: off again the next frame.
    rain[1]->setActive(true);
    w.frame();
    EXPECT_EQ(pattern(rain), "000");
    EXPECT_EQ(pattern(snow), "000");
    leave(tunnel);
    EXPECT_FALSE(script->inTunnel());
    EXPECT_EQ(pattern(rain), "111");
    // A further second shows that the switching off has really ended and does not resume.
    w.runFor(1);
    EXPECT_EQ(pattern(rain), "111");
}

TEST_F(TunnelTest, SnowStopsInsideAndComesBackOnLeaving) {
    startWith(WeatherType::Snow);
    SceneObject& tunnel = enter("TunnelCube");
    w.frame();
    EXPECT_EQ(pattern(snow), "000");
    EXPECT_EQ(pattern(rain), "000");
    leave(tunnel);
    EXPECT_EQ(pattern(snow), "111");
    EXPECT_EQ(pattern(rain), "000");
}

TEST_F(TunnelTest, ThunderChangesNoEffect) {
    startWith(WeatherType::Thunder);
    // One effect of each kind is on and the others are off, so a wrong switch in either direction
    // would show up in the patterns.
    rain[0]->setActive(true);
    snow[2]->setActive(true);
    SceneObject& tunnel = enter("TunnelCube");
    w.runFor(0.5);
    EXPECT_EQ(pattern(rain), "100");
    EXPECT_EQ(pattern(snow), "001");
    leave(tunnel);
    EXPECT_EQ(pattern(rain), "100");
    EXPECT_EQ(pattern(snow), "001");
}

TEST_F(TunnelTest, SunnyChangesNoEffect) {
    startWith(WeatherType::Sunny);
    rain[2]->setActive(true);
    SceneObject& tunnel = enter("TunnelCube");
    w.runFor(0.5);
    leave(tunnel);
    EXPECT_EQ(pattern(rain), "001");
    EXPECT_EQ(pattern(snow), "000");
}

TEST_F(TunnelTest, LeavingWithoutEnteringShowsTheEffects) {
    startWith(WeatherType::Rain);
    // The effects are turned off by hand, so "111" at the end can only come from the exit, which
    // restores them without asking whether an entry was noted.
    for (auto* e : rain) e->setActive(false);
    SceneObject& tunnel = volume("TunnelCube");
    // The van starts inside the tunnel's box before it is a tunnel to it.
    tunnel.setTag("Untagged");
    enter(tunnel);
    tunnel.setTag("TunnelCube");
    EXPECT_FALSE(script->inTunnel());
    leave(tunnel);
    EXPECT_FALSE(script->inTunnel());
    EXPECT_EQ(pattern(rain), "111");
}

TEST_F(TunnelTest, TwoOverlappingTunnelsClearOnTheFirstExit) {
    startWith(WeatherType::Rain);
    SceneObject& a = enter("TunnelCube");
    SceneObject& b = volume("TunnelCube");
    b.setPosition(a.position());
    // The step lets the van's overlap with the second box register before it leaves.
    w.runFixedSteps(1);
    leave(b);
    // The tunnel state is a flag and not a count, so two entries do not need two exits.
    EXPECT_FALSE(script->inTunnel());
    EXPECT_EQ(pattern(rain), "111");
}

TEST_F(LevelTest, WithoutAWeatherControllerTheTunnelWarnsOnceAndChangesNothing) {
    startLevel(2);
    ASSERT_EQ(WeatherController::instance, nullptr);
    SceneObject& tunnel = enter("TunnelCube");
    // The controller is missed over many frames and at the exit as well, and still only one
    // warning is logged.
    w.runFor(1);
    leave(tunnel);
    EXPECT_FALSE(script->inTunnel());
    EXPECT_EQ(w.log().containing("WeatherController.instance").size(), 1u);
}

}  // namespace
}  // namespace vanride::test
