#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/Math.h"

namespace vanride {

// A mesh as the renderer uploads it: triangles over shared vertices, split
// into material slots. Front faces wind counter-clockwise as the viewer
// sees them on screen.
struct MeshData {
    struct Vertex {
        Vec3 position;
        Vec3 normal;
        Vec2 uv;
    };
    struct Slot {
        std::uint32_t first = 0;  // into indices
        std::uint32_t count = 0;
    };
    std::vector<Vertex> vertices;
    std::vector<std::uint32_t> indices;
    std::vector<Slot> slots;
    Vec3 boundsMin, boundsMax;
    // How far the flat faces of a round shape stray from the true round
    // (at most), as a share of its radius; 0 for shapes that are exact.
    float roundingGap = 0;

    // One of the game's primitives, centred on the origin with unit size:
    // "box", "sphere", "cylinder" and "cone" (standing along y), "plane"
    // (flat, facing up). None for another name.
    // The round ones come in coarser levels of `detail` too (0 the finest;
    // each next about half as many edges round), for where they are seen
    // small; a level past the last, or any but 0 for the flat-faced ones,
    // is none.
    static constexpr int kDetails = 3;
    static std::optional<MeshData> primitive(const std::string& name, int detail = 0);
    // An OBJ file: positions, texture coordinates and normals (worked out
    // per face where the file has none), one slot per `usemtl`. None, and a
    // one-line `error`, for a file that cannot be read or has no faces.
    static std::optional<MeshData> loadObj(const std::filesystem::path& file, std::string& error);

    // Adds a triangle that faces along `facing`, whichever way its corners
    // were listed.
    void triangle(std::uint32_t a, std::uint32_t b, std::uint32_t c, Vec3 facing);
    void computeBounds();
};

}  // namespace vanride
