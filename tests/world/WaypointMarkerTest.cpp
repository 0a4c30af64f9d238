/*
 * Checks what waypoint markers draw, by passing `drawMarkers` a canvas that records the calls
 * instead of painting. The tests compare the recorded spheres and icons with the marker's world
 * position, radius, colour and icon name. The last one also runs the game with a marker present,
 * to show that it neither moves its object nor logs a complaint.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/scene/Markers.h"
#include "platform/Markers.h"
#include "support/TestWorld.h"
#include "world/WaypointForPopulation.h"

namespace vanride {
namespace {

using test::TestWorld;

// Warnings and errors logged so far.
std::size_t complaints(TestWorld& w) {
    std::size_t n = 0;
    for (const auto& line : w.log().lines()) n += line.level != LogLevel::Info;
    return n;
}

// Records what the overlay would draw.
class Recorder : public MarkerCanvas {
public:
    struct Sphere {
        Vec3 centre;
        float radius;
        Color color;
    };
    struct Icon {
        Vec3 position;
        std::string name;
    };
    std::vector<Sphere> spheres;
    std::vector<Icon> icons;
    void sphere(Vec3 centre, float radius, Color color) override { spheres.push_back({centre, radius, color}); }
    // The name arrives as a view, so it is copied into a string that outlives the call.
    void icon(Vec3 position, std::string_view name) override { icons.push_back({position, std::string(name)}); }
};

TEST(WaypointMarkerTest, EmptyIconNameDrawsOnlyTheSphere) {
    TestWorld w;
    SceneObject& road = w.object("Road");
    road.setLocalPosition({10, 0, 0});
    SceneObject& point = w.object("Waypoint", &road);
    point.setLocalPosition({0, 1, 5});
    auto& marker = point.add<WaypointForPopulation>();
    marker.color = {1, 0, 0, 0.5f};
    Recorder canvas;
    drawMarkers(w.scene(), canvas);
    ASSERT_EQ(canvas.spheres.size(), 1u);
    // The parent is not rotated, so the positions simply add: (10, 0, 0) and (0, 1, 5) give (10,
    // 1, 5). The radius checked next was never set and is the default.
    EXPECT_EQ(canvas.spheres[0].centre, (Vec3{10, 1, 5}));
    EXPECT_FLOAT_EQ(canvas.spheres[0].radius, 0.25f);
    EXPECT_EQ(canvas.spheres[0].color, (Color{1, 0, 0, 0.5f}));
    EXPECT_TRUE(canvas.icons.empty());
}

TEST(WaypointMarkerTest, IconSitsOneAndAHalfRadiiAbove) {
    TestWorld w;
    SceneObject& point = w.object("BusStop");
    point.setLocalPosition({2, 0, -3});
    auto& marker = point.add<WaypointForPopulation>();
    marker.radius = 2;
    marker.iconName = "bus";
    Recorder canvas;
    drawMarkers(w.scene(), canvas);
    ASSERT_EQ(canvas.spheres.size(), 1u);
    EXPECT_FLOAT_EQ(canvas.spheres[0].radius, 2);
    ASSERT_EQ(canvas.icons.size(), 1u);
    // One and a half times the radius of 2 is 3, added to the point's height of 0.
    EXPECT_EQ(canvas.icons[0].position, (Vec3{2, 3, -3}));
    EXPECT_EQ(canvas.icons[0].name, "bus");
}

TEST(WaypointMarkerTest, HiddenMarkersAreNotDrawnAndTheGameShowsNone) {
    TestWorld w;
    EXPECT_FALSE(MarkerOverlay::shown());
    // Two ways of being hidden: here the object is inactive, below the object is active but the
    // component is disabled.
    SceneObject& off = w.object("Off", nullptr, false);
    off.add<WaypointForPopulation>();
    SceneObject& disabled = w.object("Disabled");
    disabled.add<WaypointForPopulation>().setEnabled(false);
    Recorder canvas;
    drawMarkers(w.scene(), canvas);
    EXPECT_TRUE(canvas.spheres.empty());
    // Running the game with markers touches nothing.
    SceneObject& on = w.object("On");
    // Added only after the drawing check, since a visible marker would have put a sphere on the
    // canvas.
    on.add<WaypointForPopulation>();
    const Vec3 before = on.position();
    w.runFor(1);
    EXPECT_EQ(on.position(), before);
    EXPECT_EQ(complaints(w), 0u);
}

}  // namespace
}  // namespace vanride
