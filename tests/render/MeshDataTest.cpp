// The round primitives' coarser levels: fewer faces each, the same shape
// (corners on the true round, the same extent and facing), and a gap to
// the true round that grows as the faces go.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "render/MeshData.h"

namespace vanride {
namespace {

// How far a point lies from the primitive's true surface, for the shapes
// whose every corner lies on it: the sphere's and the side of the cylinder
// and the cone (caps and tips are flat or points).
float offRound(const std::string& shape, Vec3 p) {
    if (shape == "sphere") return std::abs(p.length() - 0.5f);
    const float across = std::sqrt(p.x * p.x + p.z * p.z);
    if (across < 1e-4f) return 0;  // the centre of a cap, the cone's tip
    const float radius = shape == "cone" ? 0.5f * (0.5f - p.y) : 0.5f;
    return std::abs(across - radius);
}

TEST(MeshData, RoundShapesComeInCoarserLevelsOfTheSameShape) {
    for (const std::string shape : {"sphere", "cylinder", "cone"}) {
        SCOPED_TRACE(shape);
        std::size_t faces = 0;
        float gap = 0;
        for (int d = 0; d < MeshData::kDetails; ++d) {
            SCOPED_TRACE(d);
            const auto m = MeshData::primitive(shape, d);
            ASSERT_TRUE(m.has_value());
            ASSERT_EQ(m->slots.size(), 1u);
            const std::size_t n = m->indices.size() / 3;
            if (d > 0) {
                EXPECT_LT(n * 3, faces * 2) << "at most two thirds of the faces of the level before";
                EXPECT_GT(m->roundingGap, gap);
            }
            EXPECT_GT(m->roundingGap, 0.0f);
            EXPECT_LT(m->roundingGap, 0.2f);
            faces = n;
            gap = m->roundingGap;
            for (const auto& v : m->vertices) EXPECT_LT(offRound(shape, v.position), 1e-4f);
            // The same extent: a unit size, standing on y from -0.5 to 0.5.
            EXPECT_NEAR(m->boundsMin.y, -0.5f, 1e-4f);
            EXPECT_NEAR(m->boundsMax.y, 0.5f, 1e-4f);
            EXPECT_NEAR(m->boundsMax.x, 0.5f, 1e-4f);
            EXPECT_NEAR(m->boundsMin.x, -0.5f, 1e-4f);
            // Every face turned outwards: counter-clockwise as seen from
            // outside (the game's axes are left-handed, so the cross product
            // of its edges points inwards).
            for (std::size_t i = 0; i < m->indices.size(); i += 3) {
                const Vec3 a = m->vertices[m->indices[i]].position, b = m->vertices[m->indices[i + 1]].position,
                           c = m->vertices[m->indices[i + 2]].position;
                const Vec3 centre = (a + b + c) * (1.0f / 3);
                EXPECT_LE(dot(cross(b - a, c - a), centre), 1e-6f) << "face " << i / 3;
            }
        }
        EXPECT_FALSE(MeshData::primitive(shape, MeshData::kDetails).has_value());
        EXPECT_FALSE(MeshData::primitive(shape, -1).has_value());
    }
    // The finest sphere, as it always was: 16 rings of 24 segments.
    EXPECT_EQ(MeshData::primitive("sphere")->indices.size() / 3, 720u);
    // Flat-faced shapes are exact and have one level only.
    for (const std::string shape : {"box", "plane"}) {
        ASSERT_TRUE(MeshData::primitive(shape).has_value()) << shape;
        EXPECT_EQ(MeshData::primitive(shape)->roundingGap, 0.0f) << shape;
        EXPECT_FALSE(MeshData::primitive(shape, 1).has_value()) << shape;
    }
    EXPECT_FALSE(MeshData::primitive("teapot").has_value());
}

}  // namespace
}  // namespace vanride
