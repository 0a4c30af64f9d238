/*
 * Builds indexed triangle meshes, either from a primitive's name or from an OBJ file. Vertices are
 * appended first and then joined by MeshData::triangle, which turns each triangle to one winding
 * from a rough facing direction, so the builders need not care about corner order. Index ranges
 * are then recorded as slots, and the bounds are computed last, once all vertices are in place.
 * Either way the caller gets a finished mesh or nothing.
 */
#include "render/MeshData.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <fstream>
#include <map>
#include <sstream>
#include <tuple>

namespace vanride {

namespace {

constexpr float kPi = 3.14159265358979f;

// A vector without length becomes straight up, which avoids a division by zero.
Vec3 normalised(Vec3 v) {
    const float l = v.length();
    return l > 0 ? v * (1 / l) : Vec3{0, 1, 0};
}

std::uint32_t add(MeshData& m, Vec3 p, Vec3 n, Vec2 uv) {
    m.vertices.push_back({p, n, uv});
    return static_cast<std::uint32_t>(m.vertices.size() - 1);
}

// The corners go round the edge, a to b along the picture's bottom (v = 1) and d to c along its
// top (v = 0). The four vertices are the quad's own, so its normal stays flat at edges shared with
// other quads.
void quad(MeshData& m, Vec3 a, Vec3 b, Vec3 c, Vec3 d, Vec3 n) {
    const auto i0 = add(m, a, n, {0, 1}), i1 = add(m, b, n, {1, 1}), i2 = add(m, c, n, {1, 0}), i3 = add(m, d, n, {0, 0});
    m.triangle(i0, i1, i2, n);
    m.triangle(i0, i2, i3, n);
}

MeshData box() {
    MeshData m;
    const float h = 0.5f;
    // Each face: its normal and two axes across it.
    const Vec3 faces[6][3] = {{{0, 0, -1}, {1, 0, 0}, {0, 1, 0}}, {{0, 0, 1}, {-1, 0, 0}, {0, 1, 0}},
                              {{1, 0, 0}, {0, 0, 1}, {0, 1, 0}},  {{-1, 0, 0}, {0, 0, -1}, {0, 1, 0}},
                              {{0, 1, 0}, {1, 0, 0}, {0, 0, 1}},  {{0, -1, 0}, {1, 0, 0}, {0, 0, -1}}};
    for (const auto& f : faces) {
        // The first face has its centre at (0, 0, -0.5) and its first corner at (-0.5, -0.5,
        // -0.5). The two axes settle how the picture lies; the winding comes from the normal.
        const Vec3 c = f[0] * h, u = f[1] * h, v = f[2] * h;
        quad(m, c - u - v, c + u - v, c + u + v, c - u + v, f[0]);
    }
    return m;
}

// The gap between a circle and the polygon of `sides` inside it, as a
// share of the radius.
float chordGap(int sides) { return 1 - std::cos(kPi / static_cast<float>(sides)); }

MeshData sphere(int rings, int segments) {
    MeshData m;
    // Pole to pole is only half a circle, so a full one has twice `rings` sides. For 16 rings and
    // 24 segments the larger gap is that of 24 sides, about 0.0086.
    m.roundingGap = std::max(chordGap(2 * rings), chordGap(segments));
    for (int r = 0; r <= rings; ++r) {
        const float t = static_cast<float>(r) / rings, phi = t * kPi;
        // One vertex more than there are segments: the last repeats the first position with u = 1,
        // so the texture does not run backwards across the seam.
        for (int s = 0; s <= segments; ++s) {
            const float u = static_cast<float>(s) / segments, theta = u * 2 * kPi;
            const Vec3 n{std::sin(phi) * std::cos(theta), std::cos(phi), std::sin(phi) * std::sin(theta)};
            add(m, n * 0.5f, n, {u, t});
        }
    }
    for (int r = 0; r < rings; ++r)
        for (int s = 0; s < segments; ++s) {
            const auto a = static_cast<std::uint32_t>(r * (segments + 1) + s), b = a + 1,
                       c = a + static_cast<std::uint32_t>(segments + 1), d = c + 1;
            const Vec3 facing = m.vertices[a].normal + m.vertices[d].normal;
            // In the first row a and b both lie on the pole, and in the last row c and d do; the
            // triangle that would have no area is left out there.
            if (r != 0) m.triangle(a, b, d, facing);
            if (r != rings - 1) m.triangle(a, d, c, facing);
        }
    return m;
}

// A cylinder (top radius as the bottom's) or a cone (top radius 0).
MeshData round(bool cone, int segments) {
    MeshData m;
    m.roundingGap = chordGap(segments);
    const float r = 0.5f, slope = cone ? 0.5f : 0.0f;  // radius lost per unit of height
    for (int s = 0; s <= segments; ++s) {
        const float u = static_cast<float>(s) / segments, a = u * 2 * kPi;
        const float cx = std::cos(a), cz = std::sin(a);
        // The cone's side drops 1 while going out 0.5, so (1, 0.5) stands at right angles to it;
        // normalised, that is about (0.894, 0.447). The cylinder's normal stays level.
        const Vec3 n = normalised({cx, slope, cz});
        add(m, {cx * r, -0.5f, cz * r}, n, {u, 1});
        add(m, cone ? Vec3{0, 0.5f, 0} : Vec3{cx * r, 0.5f, cz * r}, n, {u, 0});
    }
    for (int s = 0; s < segments; ++s) {
        // Vertices come in pairs, bottom then top: a and c are at the bottom, b and d above them.
        // On a cone b and d meet at the tip, so the second triangle is skipped.
        const auto a = static_cast<std::uint32_t>(2 * s), b = a + 1, c = a + 2, d = a + 3;
        const Vec3 facing = m.vertices[a].normal + m.vertices[c].normal;
        m.triangle(a, c, d, facing);
        if (!cone) m.triangle(a, d, b, facing);
    }
    for (int cap = 0; cap < (cone ? 1 : 2); ++cap) {
        const float y = cap == 0 ? -0.5f : 0.5f;
        const Vec3 n{0, cap == 0 ? -1.0f : 1.0f, 0};
        // Caps get vertices of their own because the rim's side normals point outwards, not up or
        // down.
        const auto centre = add(m, {0, y, 0}, n, {0.5f, 0.5f});
        for (int s = 0; s <= segments; ++s) {
            const float a = static_cast<float>(s) / segments * 2 * kPi;
            add(m, {std::cos(a) * r, y, std::sin(a) * r}, n, {0.5f + std::cos(a) / 2, 0.5f + std::sin(a) / 2});
        }
        for (int s = 0; s < segments; ++s)
            m.triangle(centre, centre + 1 + static_cast<std::uint32_t>(s), centre + 2 + static_cast<std::uint32_t>(s), n);
    }
    return m;
}

MeshData plane() {
    MeshData m;
    const Vec3 n{0, 1, 0};
    quad(m, {-0.5f, 0, -0.5f}, {0.5f, 0, -0.5f}, {0.5f, 0, 0.5f}, {-0.5f, 0, 0.5f}, n);
    return m;
}

// The whole word has to be a number: "1.5x" is refused, and so is an empty word.
bool parseFloat(std::string_view s, float& out) {
    const char* end = s.data() + s.size();
    auto [p, ec] = std::from_chars(s.data(), end, out);
    return ec == std::errc{} && p == end;
}

}  // namespace

void MeshData::triangle(std::uint32_t a, std::uint32_t b, std::uint32_t c, Vec3 facing) {
    const Vec3 pa = vertices[a].position, pb = vertices[b].position, pc = vertices[c].position;
    // The game's axes are left-handed (x right, y up, z ahead): a triangle
    // is seen counter-clockwise when this cross product points away from
    // the viewer.
    if (dot(cross(pb - pa, pc - pa), facing) > 0) std::swap(b, c);
    indices.insert(indices.end(), {a, b, c});
}

void MeshData::computeBounds() {
    if (vertices.empty()) return;
    // Starting from a real vertex rather than zero keeps the box tight for a mesh away from the
    // origin.
    boundsMin = boundsMax = vertices[0].position;
    for (const auto& v : vertices) {
        boundsMin = {std::min(boundsMin.x, v.position.x), std::min(boundsMin.y, v.position.y), std::min(boundsMin.z, v.position.z)};
        boundsMax = {std::max(boundsMax.x, v.position.x), std::max(boundsMax.y, v.position.y), std::max(boundsMax.z, v.position.z)};
    }
}

std::optional<MeshData> MeshData::primitive(const std::string& name, int detail) {
    // Rings (an even number: the equator is kept) and segments of each
    // level of the sphere, segments of the cylinder's and the cone's.
    static constexpr int kSphere[kDetails][2] = {{16, 24}, {8, 12}, {6, 8}};
    static constexpr int kRound[kDetails] = {20, 10, 6};
    const bool curved = name == "sphere" || name == "cylinder" || name == "cone";
    // Checked before `detail` is used as an index. The box and the plane have level 0 only.
    if (detail < 0 || detail >= (curved ? kDetails : 1)) return std::nullopt;
    MeshData m;
    const auto d = static_cast<std::size_t>(detail);
    if (name == "box") m = box();
    else if (name == "sphere") m = sphere(kSphere[d][0], kSphere[d][1]);
    else if (name == "cylinder") m = round(false, kRound[d]);
    else if (name == "cone") m = round(true, kRound[d]);
    else if (name == "plane") m = plane();
    else return std::nullopt;
    m.slots.push_back({0, static_cast<std::uint32_t>(m.indices.size())});
    m.computeBounds();
    return m;
}

std::optional<MeshData> MeshData::loadObj(const std::filesystem::path& file, std::string& error) {
    std::ifstream in(file);
    if (!in) {
        error = "cannot open " + file.string();
        return std::nullopt;
    }
    std::vector<Vec3> positions, normals;
    std::vector<Vec2> uvs;
    MeshData m;
    // Maps each combination of position, texture coordinate and normal to its vertex. Corners that
    // agree in all three share one; a different texture coordinate at the same position makes
    // another.
    std::map<std::tuple<int, int, int>, std::uint32_t> shared;
    std::string line;
    int lineNo = 0;
    auto fail = [&](const std::string& why) {
        error = file.string() + ":" + std::to_string(lineNo) + ": " + why;
        return std::nullopt;
    };
    while (std::getline(in, line)) {
        ++lineNo;
        std::istringstream words(line);
        std::string tag;
        words >> tag;
        std::vector<std::string> rest;
        for (std::string w; words >> w;) rest.push_back(w);
        auto floats = [&](std::size_t n, float* out) {
            if (rest.size() < n) return false;
            for (std::size_t i = 0; i < n; ++i)
                if (!parseFloat(rest[i], out[i])) return false;
            return true;
        };
        // OBJ files are right-handed: x is mirrored into the game's axes.
        if (tag == "v") {
            float v[3];
            if (!floats(3, v)) return fail("a vertex needs three numbers");
            positions.push_back({-v[0], v[1], v[2]});
        } else if (tag == "vn") {
            float v[3];
            if (!floats(3, v)) return fail("a normal needs three numbers");
            normals.push_back(normalised({-v[0], v[1], v[2]}));
        } else if (tag == "vt") {
            float v[2];
            if (!floats(2, v)) return fail("a texture coordinate needs two numbers");
            // OBJ counts v from the bottom, the meshes here from the top: 0.25 becomes 0.75.
            uvs.push_back({v[0], 1 - v[1]});
        } else if (tag == "usemtl") {
            const auto at = static_cast<std::uint32_t>(m.indices.size());
            if (!m.slots.empty() && m.slots.back().first == at) continue;  // an empty slot is not kept
            // A slot's length is known only when the next one starts: if it began at 0 and 36
            // indices are in, it gets 36. The last slot is closed after the loop. Material names
            // are not compared, so returning to an earlier one opens a new slot.
            if (!m.slots.empty()) m.slots.back().count = at - m.slots.back().first;
            m.slots.push_back({at, 0});
        } else if (tag == "f") {
            if (rest.size() < 3) return fail("a face needs three corners");
            std::vector<std::uint32_t> corners;
            for (const auto& w : rest) {
                int idx[3] = {0, 0, 0};
                std::size_t part = 0, start = 0;
                // The end of the word closes a part just as a slash does. "7//3" gives 7, 0, 3:
                // the empty middle part keeps its 0, which means not given, as OBJ indices start
                // at 1.
                for (std::size_t i = 0; i <= w.size() && part < 3; ++i)
                    if (i == w.size() || w[i] == '/') {
                        if (i > start) {
                            auto [p, ec] = std::from_chars(w.data() + start, w.data() + i, idx[part]);
                            if (ec != std::errc{} || p != w.data() + i) return fail("bad face corner \"" + w + "\"");
                        }
                        ++part;
                        start = i + 1;
                    }
                // Negative indices count back from what has been read so far: with 8 positions, -1
                // becomes 7, while 3 becomes 2. A missing position ends up as -1 and is refused
                // below; a missing texture coordinate or normal is allowed.
                auto resolve = [](int i, std::size_t n) { return i < 0 ? static_cast<int>(n) + i : i - 1; };
                const int p = resolve(idx[0], positions.size()), t = idx[1] ? resolve(idx[1], uvs.size()) : -1,
                          n = idx[2] ? resolve(idx[2], normals.size()) : -1;
                if (p < 0 || p >= static_cast<int>(positions.size()) || t >= static_cast<int>(uvs.size()) ||
                    n >= static_cast<int>(normals.size()) || (idx[1] && t < 0) || (idx[2] && n < 0))
                    return fail("face corner \"" + w + "\" names no vertex");
                auto [it, fresh] = shared.try_emplace({p, t, n}, 0);
                if (fresh) {
                    // The default normal marks the vertex as having none, to be filled in after
                    // the last line.
                    it->second = add(m, positions[static_cast<std::size_t>(p)],
                                     n >= 0 ? normals[static_cast<std::size_t>(n)] : Vec3{},
                                     t >= 0 ? uvs[static_cast<std::size_t>(t)] : Vec2{});
                }
                corners.push_back(it->second);
            }
            if (m.slots.empty()) m.slots.push_back({0, 0});
            // A fan over the corners; the face's own normals say which way
            // it faces, else the file's winding (mirrored) does.
            for (std::size_t i = 1; i + 1 < corners.size(); ++i) {
                const auto a = corners[0], b = corners[i], c = corners[i + 1];
                const Vec3 pa = m.vertices[a].position, pb = m.vertices[b].position, pc = m.vertices[c].position;
                Vec3 facing = m.vertices[a].normal + m.vertices[b].normal + m.vertices[c].normal;
                // Facing against the cross product makes the test in triangle negative, so the
                // corners keep the file's order. That is the right winding here because mirroring
                // x has already turned the face round.
                if (facing.length() < 1e-6f) facing = cross(pb - pa, pc - pa) * -1.0f;
                m.triangle(a, b, c, facing);
            }
        }
    }
    // Past this check at least one face was read, and a face makes sure there is a slot, so
    // slots.back() below is valid.
    if (m.indices.empty()) {
        lineNo = 0;
        error = file.string() + ": no faces";
        return std::nullopt;
    }
    m.slots.back().count = static_cast<std::uint32_t>(m.indices.size()) - m.slots.back().first;
    // Corners without a normal from the file take their faces' normals.
    std::vector<Vec3> sum(m.vertices.size());
    bool anyMissing = false;
    for (const auto& v : m.vertices) anyMissing = anyMissing || v.normal.length() < 1e-6f;
    if (anyMissing) {
        for (std::size_t i = 0; i + 2 < m.indices.size(); i += 3) {
            const auto a = m.indices[i], b = m.indices[i + 1], c = m.indices[i + 2];
            // The winding set by triangle makes the cross product point away from the viewer,
            // hence the -1. Its length is twice the triangle's area, so larger faces weigh more in
            // the sum.
            const Vec3 n = cross(m.vertices[b].position - m.vertices[a].position,
                                 m.vertices[c].position - m.vertices[a].position) * -1.0f;
            for (auto k : {a, b, c}) sum[k] = sum[k] + n;
        }
        for (std::size_t i = 0; i < m.vertices.size(); ++i)
            if (m.vertices[i].normal.length() < 1e-6f) m.vertices[i].normal = normalised(sum[i]);
    }
    m.computeBounds();
    return m;
}

}  // namespace vanride
