#include "render/Window.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <random>
#include <set>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "engine/content/SceneLoader.h"
#include "engine/scene/Scene.h"
#include "engine/services/SimulatedAdService.h"
#include "platform/Button.h"
#include "platform/Camera.h"
#include "platform/DrivingPanel.h"
#include "platform/Image.h"
#include "platform/InputField.h"
#include "platform/Light.h"
#include "platform/Log.h"
#include "platform/MeshRenderer.h"
#include "platform/ParticleEmitter.h"
#include "platform/RenderSettings.h"
#include "platform/Slider.h"
#include "platform/TextLabel.h"
#include "platform/UiRect.h"
#include "platform/VehicleSettings.h"
#include "render/AdOverlay.h"
#include "render/DrivingControls.h"
#include "render/FontAtlas.h"
#include "render/Gl.h"
#include "render/GlRenderer.h"
#include "render/MeshData.h"
#include "render/PngFile.h"
#include "render/SdlDisplay.h"
#include "render/UiInput.h"

namespace vanride {

namespace {

Color mix(Color a, Color b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}
Color scaled(Color c, float k) { return {c.r * k, c.g * k, c.b * k, c.a}; }

const Color kDefaultSky{0.56f, 0.72f, 0.88f, 1};
const Color kDefaultButton{0.18f, 0.42f, 0.78f, 1};

// How each kind of weather particle moves and looks (metres, seconds).
struct ParticleLook {
    Vec3 velocity;
    float width, height;
    float life;
    float spread;   // sideways speed at random, m/s
    float gravity;  // m/s^2 downwards
    bool falls;     // born in the upper part of the area, else at its floor
    bool fills;     // born anywhere in the area's height (a haze)
    bool streak;
    float sizeSpread;  // each particle's size varies by this share either way
    float alpha;       // of the emitter's colour
};
ParticleLook lookOf(ParticleKind kind) {
    switch (kind) {
        // Flakes that drift as they fall.
        case ParticleKind::Snow: return {{0, -2.2f, 0}, 0.16f, 0.16f, 6.0f, 0.9f, 0, true, false, false, 0.45f, 1};
        case ParticleKind::Splash: return {{0, 4.5f, 0}, 0.12f, 0.18f, 0.45f, 2.2f, 18, false, false, false, 0.4f, 1};
        // Dust in a storm: wide, faint clouds that drift with the wind and
        // overlap into a haze.
        case ParticleKind::Dust: return {{4.5f, 0.4f, 1.0f}, 7.0f, 4.5f, 6.0f, 1.2f, 0, false, true, false, 0.5f, 0.4f};
        case ParticleKind::Rain:
        default: return {{0.6f, -26, 0}, 0.035f, 0.75f, 0.9f, 0, 0, true, false, true, 0.3f, 1};
    }
}

// How far off the sky stands in the fog (metres): the weather's fog veils
// it as it veils a far hill.
constexpr float kSkyDistance = 500;

}  // namespace

struct Window::Impl {
    std::unique_ptr<SdlDisplay> display;
    std::unique_ptr<GlRenderer> gl;
    std::vector<InputEvent> events;
    WindowOptions options;
    std::unique_ptr<FontAtlas> font;
    std::unique_ptr<FontAtlas> bold;
    std::string rendererName;
    bool softwareRaster = false;
    std::uint64_t frames = 0;
    std::vector<WidgetBox> widgets;
    bool captureArmed = false;
    bool drawing = true;
    std::vector<const DrivingPanel*> drivingPanels;  // active ones
    int capturedWidth = 0, capturedHeight = 0;
    std::vector<std::uint32_t> captured;
    std::size_t particlesDrawn = 0;
    std::size_t glErrors = 0;
    std::string speedShown;

    // A mesh as uploaded; a round primitive in its coarser levels too,
    // drawn where it is seen small.
    struct MeshLevels {
        const GlRenderer::Mesh* level[MeshData::kDetails] = {};
        float gap[MeshData::kDetails] = {};  // how far each strays from the round shape, a share of the radius
        int count = 0;
    };

    // The nodes, in the order their components joined: the order they are
    // drawn in, the same every run.
    struct MeshNode {
        MeshRenderer* renderer = nullptr;
        bool visible = false;
        std::string mesh;
        const GlRenderer::Mesh* gpu = nullptr;  // at full detail
        const MeshLevels* levels = nullptr;     // with its coarser levels
        // Where it was last placed: its object's place and the renderer's
        // size then, and a sphere round it in the world.
        Vec3 size;
        float model[16] = {};
        Vec3 centre;
        float radius = 0;
        std::uint64_t placedInFrame = ~std::uint64_t{0};
    };
    struct LightNode {
        Light* light = nullptr;
        bool visible = false;
    };
    struct Particle {
        Vec3 position, velocity;
        float age = 0, life = 1, size = 1;
    };
    struct ParticleNode {
        ParticleEmitter* emitter = nullptr;
        bool visible = false;
        std::vector<Particle> live;
        float owed = 0;  // particles due but not yet born
    };
    template <class Node>
    struct Nodes {
        std::vector<Node> list;  // null component: dropped
        std::unordered_map<const Component*, std::size_t> index;
        std::size_t dropped = 0;
        Node* find(const Component* c) {
            auto it = index.find(c);
            return it == index.end() ? nullptr : &list[it->second];
        }
        Node& make(const Component* c) {
            if (Node* n = find(c)) return *n;
            index.emplace(c, list.size());
            return list.emplace_back();
        }
        void drop(const Component* c) {
            auto it = index.find(c);
            if (it == index.end()) return;
            list[it->second] = Node{};
            index.erase(it);
            // Packed again once half is gone, keeping the order.
            if (++dropped > 64 && dropped * 2 > list.size()) {
                std::vector<Node> kept;
                index.clear();
                for (auto& n : list)
                    if (component(n)) {
                        index.emplace(component(n), kept.size());
                        kept.push_back(std::move(n));
                    }
                list = std::move(kept);
                dropped = 0;
            }
        }
        static const Component* component(const MeshNode& n) { return n.renderer; }
        static const Component* component(const LightNode& n) { return n.light; }
        static const Component* component(const ParticleNode& n) { return n.emitter; }
    };
    Nodes<MeshNode> meshes;
    // The mesh renderers of each object that has a node, to follow moves.
    std::unordered_map<const SceneObject*, std::vector<const Component*>> renderersOf;
    std::vector<SceneObject*> moved, walk;  // scratch of each frame
    std::size_t placements = 0;      // nodes placed since the last frame was drawn
    std::size_t lastPlacements = 0;  // of the last drawn frame
    std::size_t meshesDrawn = 0, drawCalls = 0;
    Nodes<LightNode> lights;
    Nodes<ParticleNode> particles;
    // The components that have taken part on objects that carry a widget or
    // a UiRect, and how many each such object has: a frame lays out only the
    // trees these objects stand in, not the level's thousands of others.
    std::unordered_set<const Component*> widgetParts;
    std::unordered_map<const SceneObject*, int> widgetObjects;
    std::unordered_set<const SceneObject*> widgetTops;  // scratch of each frame
    std::vector<SceneObject*> widgetRoots;              // scratch of each frame
    std::minstd_rand random{12345};
    double lastNow = -1;

    std::unordered_map<std::string, MeshLevels> meshCache;
    struct Texture {
        unsigned id = 0;
        int width = 0, height = 0;
    };
    // Pictures by file: those on the scene's surfaces, with mipmaps, and
    // those of the 2D layer and the sky, drawn about their own size, without.
    std::unordered_map<std::string, Texture> textures, pictures;
    std::set<std::string> missing;  // assets already reported
    // A scene has gone since the last frame: what only it used is let go.
    bool releaseDue = false;

    Color sky = kDefaultSky;
    std::unordered_map<std::string, Color> horizons;  // of the sky pictures

    ~Impl() {
        font.reset();
        bold.reset();
        for (const auto* set : {&textures, &pictures})
            for (const auto& [name, t] : *set)
                if (t.id) gl->deleteTexture(t.id);
        gl.reset();
        display.reset();
    }

    // A content file, refused by the scene loader's own rules when it would
    // leave the content folder: an absolute path, "..", or a link (of the
    // file or of a folder on its way) that leads out. `why` says why there
    // is none; `refused` is set when it is there but may not be read.
    std::optional<std::filesystem::path> contentFile(const std::string& file, std::string& why, bool& refused) {
        refused = false;
        if (!SceneLoader::isContentPath(file) || !SceneLoader::staysInside(options.contentDir, file)) {
            why = "leads outside the content folder";
            refused = true;
            return std::nullopt;
        }
        const auto path = options.contentDir / file;
        std::error_code ec;
        if (file.empty() || !std::filesystem::exists(path, ec)) {
            why = "no such file";
            return std::nullopt;
        }
        return path;
    }
    // Says once that a mesh or picture is not drawn: an error when content
    // names a file outside its folder, a warning when the file is missing.
    void reportMissing(const std::string& key, const std::string& what, bool refused) {
        if (!missing.insert(key).second) return;
        if (refused)
            Log::error("Window: " + what);
        else
            Log::warning("Window: " + what);
    }

    const MeshLevels& meshFor(const std::string& name) {
        if (auto it = meshCache.find(name); it != meshCache.end()) return it->second;
        std::optional<MeshData> data;
        std::string why;
        bool refused = false;
        if (name.ends_with(".obj")) {
            if (auto path = contentFile(name, why, refused)) data = MeshData::loadObj(*path, why);
        } else {
            data = MeshData::primitive(name);
            if (!data) why = "no such primitive";
        }
        MeshLevels levels;
        if (data && (levels.level[0] = gl->upload(*data))) {
            levels.gap[0] = data->roundingGap;
            levels.count = 1;
            if (!name.ends_with(".obj"))
                for (int d = 1; d < MeshData::kDetails; ++d) {
                    auto coarser = MeshData::primitive(name, d);
                    const GlRenderer::Mesh* m = coarser ? gl->upload(*coarser) : nullptr;
                    if (!m) break;
                    levels.level[levels.count] = m;
                    levels.gap[levels.count++] = coarser->roundingGap;
                }
        }
        if (!levels.level[0]) reportMissing("mesh:" + name, "no mesh \"" + name + "\" (" + why + "), not drawn", refused);
        return meshCache.emplace(name, levels).first->second;
    }

    // The level of a node's mesh to draw: the coarsest whose faces stray
    // from the round shape by at most `detailGap` pixels where it is seen.
    const GlRenderer::Mesh* levelToDraw(const MeshNode& m) {
        const MeshLevels& l = *m.levels;
        if (l.count < 2 || options.detailGap <= 0) return m.gpu;
        const float pixels = gl->screenRadius(m.centre, m.radius);
        for (int d = l.count - 1; d > 0; --d)
            if (l.gap[d] * pixels <= options.detailGap) return l.level[d];
        return m.gpu;
    }

    // A surface's picture (with mipmaps: surfaces are seen from afar).
    const Texture& textureFor(const std::string& file) { return textureIn(textures, file, true); }
    // A picture of the 2D layer or the sky.
    const Texture& pictureFor(const std::string& file) { return textureIn(pictures, file, false); }
    const Texture& textureIn(std::unordered_map<std::string, Texture>& set, const std::string& file, bool mipmaps) {
        static const Texture none;
        if (file.empty()) return none;
        if (auto it = set.find(file); it != set.end()) return it->second;
        Texture t;
        RgbaImage image;
        std::string why;
        bool refused = false;
        if (auto path = contentFile(file, why, refused); path && readPng(*path, image, why)) {
            t.id = gl->texture(image, mipmaps);
            t.width = image.width;
            t.height = image.height;
        } else {
            reportMissing("tex:" + file, "no image \"" + file + "\" (" + why + "), drawn as its colour", refused);
        }
        return set.emplace(file, t).first->second;
    }

    // Lets go of the meshes and pictures no node needs any more: those of
    // a scene that has gone. Shown again, a picture or mesh is read again.
    // The 2D layer's pictures all go; the next frame reads those it draws.
    void releaseUnused() {
        releaseDue = false;
        std::set<const GlRenderer::Mesh*> used;
        std::set<std::string> files;
        for (const MeshNode& m : meshes.list) {
            if (!m.renderer) continue;
            used.insert(m.gpu);
            for (const Material* mat : m.renderer->materials)
                if (mat && !mat->texture.empty()) files.insert(mat->texture);
        }
        std::erase_if(meshCache, [&](const auto& entry) {
            const MeshLevels& l = entry.second;
            if (!l.level[0] || used.count(l.level[0])) return false;
            for (int d = 0; d < l.count; ++d) gl->release(l.level[d]);
            return true;
        });
        std::erase_if(textures, [&](const auto& entry) {
            if (files.count(entry.first)) return false;
            if (entry.second.id) gl->deleteTexture(entry.second.id);
            return true;
        });
        for (const auto& [name, t] : pictures)
            if (t.id) gl->deleteTexture(t.id);
        pictures.clear();
    }

    // Works out where a node is drawn, from its object's place now.
    void place(MeshNode& m) {
        MeshRenderer& r = *m.renderer;
        if (r.mesh != m.mesh || (!m.gpu && !r.mesh.empty())) {
            m.mesh = r.mesh;
            m.levels = r.mesh.empty() ? nullptr : &meshFor(r.mesh);
            m.gpu = m.levels ? m.levels->level[0] : nullptr;
        }
        const SceneObject& o = r.object();
        m.size = r.size;
        placementMatrix(o.position(), o.rotation(), r.size, m.model);
        const GlRenderer::Sphere b = gl->bounds(m.gpu);
        const float* c = m.model;
        m.centre = Vec3{c[0] * b.centre.x + c[4] * b.centre.y + c[8] * b.centre.z + c[12],
                        c[1] * b.centre.x + c[5] * b.centre.y + c[9] * b.centre.z + c[13],
                        c[2] * b.centre.x + c[6] * b.centre.y + c[10] * b.centre.z + c[14]};
        float stretch = 0;
        for (int axis = 0; axis < 3; ++axis)
            stretch = std::max(stretch, Vec3{c[axis * 4], c[axis * 4 + 1], c[axis * 4 + 2]}.length());
        m.radius = b.radius * stretch;
        m.placedInFrame = frames;
        ++placements;
    }

    // The objects moved since the last frame, with everything below them:
    // only their nodes are placed again.
    void followMoves(Scene& scene) {
        scene.takeMoved(moved);
        for (SceneObject* top : moved) {
            walk.clear();
            walk.push_back(top);
            while (!walk.empty()) {
                SceneObject* o = walk.back();
                walk.pop_back();
                for (std::size_t i = 0, n = o->childCount(); i < n; ++i) walk.push_back(o->child(i));
                auto it = renderersOf.find(o);
                if (it == renderersOf.end()) continue;
                for (const Component* c : it->second)
                    if (MeshNode* m = meshes.find(c); m && m->renderer && m->placedInFrame != frames) place(*m);
            }
        }
    }

    // Each frame: the surfaces of the visible meshes that can be seen or
    // can cast a shadow that can, with their materials as they are now.
    void submitMeshes(bool shadowsOn) {
        meshesDrawn = 0;
        for (MeshNode& m : meshes.list) {
            if (!m.visible || !m.renderer) continue;
            MeshRenderer& r = *m.renderer;
            if (r.mesh != m.mesh || !(r.size == m.size)) place(m);
            if (!m.gpu) continue;
            const bool seen = gl->inView(m.centre, m.radius);
            const bool casts = r.castShadows && shadowsOn && gl->inShadowMap(m.centre, m.radius);
            if (!seen && !casts) continue;
            ++meshesDrawn;
            GlRenderer::Surface s;
            s.mesh = levelToDraw(m);
            std::copy(std::begin(m.model), std::end(m.model), s.model);
            s.castsShadow = casts;
            s.inView = seen;
            const std::uint32_t slots = gl->slotCount(m.gpu);
            for (std::uint32_t i = 0; i < slots; ++i) {
                const Material* src = nullptr;
                if (!r.materials.empty()) src = r.materials[std::min<std::size_t>(i, r.materials.size() - 1)];
                s.slot = i;
                s.color = src ? src->color : Color{0.7f, 0.7f, 0.7f, 1};
                s.emission = 0;
                s.texture = 0;
                s.uvTransform = {1, 1, 0, 0};
                s.weathered = false;
                if (src) {
                    // Out in the open unless under a roof (a tunnel's road).
                    if (auto f = src->floats.find("weathered"); f != src->floats.end()) s.weathered = f->second > 0;
                    if (auto f = src->floats.find("sheltered"); f != src->floats.end() && f->second > 0) s.weathered = false;
                    s.uvTransform = {src->mainTextureScale.x, src->mainTextureScale.y, src->mainTextureOffset.x,
                                     src->mainTextureOffset.y};
                    if (!src->floats.empty()) {
                        if (auto f = src->floats.find("offsetU"); f != src->floats.end()) s.uvTransform.z += f->second;
                        if (auto f = src->floats.find("offsetV"); f != src->floats.end()) s.uvTransform.w += f->second;
                        if (auto f = src->floats.find("emission"); f != src->floats.end()) s.emission = f->second;
                    }
                    s.texture = textureFor(src->texture).id;
                }
                // The renderer's own property block for this slot wins over the shared material.
                if (!r.propertyBlocks.empty())
                    if (auto pb = r.propertyBlocks.find(static_cast<int>(i)); pb != r.propertyBlocks.end()) {
                        if (auto cc = pb->second.colors.find("color"); cc != pb->second.colors.end()) s.color = cc->second;
                        if (auto v = pb->second.vectors.find("_MainTex_ST"); v != pb->second.vectors.end())
                            s.uvTransform = v->second;
                        if (auto f = pb->second.floats.find("offsetU"); f != pb->second.floats.end()) s.uvTransform.z = f->second;
                        if (auto f = pb->second.floats.find("offsetV"); f != pb->second.floats.end()) s.uvTransform.w = f->second;
                    }
                if (s.color.a <= 0) continue;
                gl->add(s);
            }
        }
    }

    void stepParticles(double now) {
        float dt = lastNow < 0 ? 0.0f : static_cast<float>(std::clamp(now - lastNow, 0.0, 0.1));
        lastNow = now;
        particlesDrawn = 0;
        std::uniform_real_distribution<float> unit(0, 1);
        for (ParticleNode& p : particles.list) {
            if (!p.emitter) continue;
            if (!p.visible) {
                p.live.clear();
                p.owed = 0;
                continue;
            }
            const ParticleEmitter& e = *p.emitter;
            const ParticleLook look = lookOf(e.kind);
            const Vec3 at = e.object().position();
            const Vec3 a = e.area;
            for (Particle& q : p.live) {
                q.age += dt;
                q.velocity.y -= look.gravity * dt;
                q.position = q.position + q.velocity * dt;
            }
            std::erase_if(p.live, [](const Particle& q) { return q.age >= q.life; });
            const float rate = std::clamp(e.rate, 0.0f, 5000.0f);
            p.owed += rate * dt;
            const std::size_t cap = static_cast<std::size_t>(rate * look.life) + 16;
            while (p.owed >= 1 && p.live.size() < cap) {
                p.owed -= 1;
                Particle q;
                const float y = look.falls ? a.y * (0.4f + 0.6f * unit(random))
                                : look.fills ? a.y * unit(random)
                                             : 0.2f * unit(random);
                q.position = at + Vec3{(unit(random) - 0.5f) * a.x, y, (unit(random) - 0.5f) * a.z};
                q.velocity = look.velocity +
                             Vec3{(unit(random) - 0.5f) * 2 * look.spread, 0, (unit(random) - 0.5f) * 2 * look.spread};
                q.life = look.life * (0.8f + 0.4f * unit(random));
                q.size = 1 + (unit(random) * 2 - 1) * look.sizeSpread;
                p.live.push_back(q);
            }
            p.owed = std::min(p.owed, 1.0f);
            for (const Particle& q : p.live) {
                // Fades in over its first tenth, out over the second half of
                // its life: none pops in or out.
                const float t = q.age / q.life;
                Color c = e.color;
                c.a *= look.alpha * std::min(1.0f, t * 10) * (t < 0.5f ? 1.0f : std::max(0.0f, (1 - t) * 2));
                gl->addParticle({q.position, look.width * q.size, look.height * q.size, c, look.streak});
                ++particlesDrawn;
            }
        }
    }

    // The sky behind the world: the sky material's picture (a band from
    // the zenith, v 0, down to the horizon, v 1, four times round the
    // compass) as the camera sees it, else a gradient of its colour; then
    // the fog over it as over something far off. A sky whose float `drift`
    // is set moves its picture round the compass by that many picture widths
    // a second of game time (a storm's haze). Returns the colour seen at the
    // horizon, which wet ground mirrors.
    Color drawSky(const RenderSettings& rs, const GlRenderer::Camera& cam, const Canvas& c, double now) {
        const Rect screen{0, 0, c.windowWidth, c.windowHeight};
        const float fovY = std::clamp(cam.fovRadians, 0.05f, 3.0f);
        const float aspect = c.windowHeight > 0 ? c.windowWidth / c.windowHeight : 1;
        const Vec3 f = cam.forward.length() > 1e-6f ? cam.forward * (1 / cam.forward.length()) : Vec3{0, 0, 1};
        const float pitch = std::asin(std::clamp(f.y, -1.0f, 1.0f));
        const float yaw = std::atan2(f.x, f.z);
        const float halfY = std::tan(fovY / 2), halfX = halfY * aspect;
        // The elevation seen at a row (0 the top, 1 the bottom).
        auto elevation = [&](float row) { return pitch + std::atan((1 - 2 * row) * halfY); };
        const float kHalfPi = 1.5707963f, kTwoPi = 6.2831853f;
        // Where the horizon crosses the screen, 0 to 1 (beyond: off screen).
        float horizonRow = 1;
        if (elevation(1) < 0) {
            const float t = std::tan(-pitch) / halfY;  // rows from the centre, -1..1 upwards
            horizonRow = std::clamp((1 + t) / 2, 0.0f, 1.0f);
        }
        const Texture* tex = nullptr;
        if (rs.skybox && !rs.skybox->texture.empty())
            if (const Texture& t = pictureFor(rs.skybox->texture); t.id) tex = &t;
        Color horizon = mix(sky, Color{1, 1, 1, 1}, 0.35f);
        const float skyH = screen.h * horizonRow;
        if (tex) {
            const float vTop = std::clamp(1 - elevation(0) / kHalfPi, 0.0f, 1.0f);
            float u0 = yaw / kTwoPi * 4;
            const float du = 2 * std::atan(halfX) / kTwoPi * 4;
            if (auto d = rs.skybox->floats.find("drift"); d != rs.skybox->floats.end() && std::isfinite(d->second))
                u0 -= static_cast<float>(std::fmod(static_cast<double>(d->second) * now, 1.0));  // the picture repeats
            if (skyH > 0) gl->image(tex->id, {0, 0, screen.w, skyH}, u0 - du / 2, vTop, u0 + du / 2, 0.995f, Color{1, 1, 1, 1});
            horizon = textureHorizon(rs.skybox->texture);
        } else if (skyH > 0) {
            const float vTop = std::clamp(1 - elevation(0) / kHalfPi, 0.0f, 1.0f);
            gl->gradient({0, 0, screen.w, skyH}, mix(horizon, scaled(sky, 0.8f), vTop), horizon);
        }
        if (skyH < screen.h) gl->rect({0, skyH, screen.w, screen.h - skyH}, horizon);
        // The fog: thickest at the horizon, thinner overhead, where the air
        // between the eye and the sky is thinner.
        if (rs.fog && rs.fogDensity > 0) {
            const float atHorizon = 1 - std::exp(-rs.fogDensity * kSkyDistance);
            const float overhead = 1 - std::exp(-rs.fogDensity * kSkyDistance * 0.35f);
            const float top = overhead + (atHorizon - overhead) * std::clamp(1 - elevation(0) / kHalfPi, 0.0f, 1.0f);
            Color fogTop = rs.fogColor, fogBottom = rs.fogColor;
            fogTop.a = top;
            fogBottom.a = atHorizon;
            if (skyH > 0) gl->gradient({0, 0, screen.w, skyH}, fogTop, fogBottom);
            if (skyH < screen.h) gl->rect({0, skyH, screen.w, screen.h - skyH}, fogBottom);
            horizon = mix(horizon, rs.fogColor, atHorizon);
        }
        horizon.a = 1;
        return horizon;
    }

    // The mean colour of a sky picture's lowest rows: its horizon.
    Color textureHorizon(const std::string& file) {
        if (auto it = horizons.find(file); it != horizons.end()) return it->second;
        Color mean{0.7f, 0.75f, 0.8f, 1};
        RgbaImage image;
        std::string why;
        bool refused = false;
        if (auto path = contentFile(file, why, refused);
            path && readPng(*path, image, why) && image.width > 0 && image.height > 4) {
            double r = 0, g = 0, b = 0;
            std::size_t n = 0;
            for (int y = image.height - 4; y < image.height; ++y)
                for (int x = 0; x < image.width; ++x, ++n) {
                    const std::size_t i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(image.width) +
                                           static_cast<std::size_t>(x)) * 4;
                    r += image.pixels[i];
                    g += image.pixels[i + 1];
                    b += image.pixels[i + 2];
                }
            const double k = 1.0 / (255.0 * static_cast<double>(n));
            mean = {static_cast<float>(r * k), static_cast<float>(g * k), static_cast<float>(b * k), 1};
        }
        return horizons.emplace(file, mean).first->second;
    }

    void drawWorld(Scene& scene, double now) {
        // Sky, fog and ambient light come from the scene's render
        // settings, which the weather changes.
        const RenderSettings& rs = RenderSettings::active();
        sky = rs.skybox ? rs.skybox->color : kDefaultSky;
        sky.a = 1;
        GlRenderer::Environment env;
        // A floor under the ambient light, so that faces turned from the
        // sun still show their colour.
        auto part = [](float v) { return std::clamp(v * 0.55f, 0.3f, 0.5f); };
        env.ambient = {part(rs.ambientLight.r), part(rs.ambientLight.g), part(rs.ambientLight.b), 1};
        env.fog = rs.fog;
        env.fogColor = rs.fogColor;
        env.fogDensity = rs.fogDensity;
        // Shiny weather is wet weather: the ground mirrors the sky as much as
        // the settings reflect it. The sky says whether snow lies.
        env.wetness = std::clamp(rs.reflectionIntensity, 0.0f, 1.0f);
        if (rs.skybox)
            if (auto f = rs.skybox->floats.find("snowCover"); f != rs.skybox->floats.end())
                env.snow = std::clamp(f->second, 0.0f, 1.0f);
        bool shadowsOn = false;
        for (const LightNode& l : lights.list) {
            if (!l.visible || !l.light) continue;
            // The weather's intensities run to 1.5 (sunny); with the
            // ambient light on top that would wash every colour out.
            const float k = std::max(0.0f, l.light->intensity) * 0.6f;
            GlRenderer::DirectionalLight d;
            d.travel = l.light->object().rotation().rotate({0, 0, 1});
            d.color = {l.light->color.r * k, l.light->color.g * k, l.light->color.b * k, 1};
            d.shadows = l.light->shadows != Shadows::None;
            shadowsOn = shadowsOn || d.shadows;
            env.lights.push_back(d);
        }

        gl->beginScene();
        const Canvas c = canvasNow();
        // The camera the engine chose for this frame, as billboards and the
        // listener see it.
        GlRenderer::Camera cam;
        if (const Camera* best = Camera::mainCamera()) {
            // A portrait screen may see through the camera's portrait view.
            const CameraView view = cameraView(*best, canvasNow());
            cam.eye = view.eye;
            cam.forward = view.ahead;
            cam.up = view.up;
            cam.nearClip = std::max(0.01f, best->nearClip);
            cam.farClip = std::max(best->nearClip + 1, best->farClip);
            cam.fovRadians = std::clamp(view.fieldOfView, 5.0f, 170.0f) * 0.0174532925f;
        } else {
            cam.eye = {0, 5, -12};
            cam.forward = Vec3{0, -5, 12} * (1 / 13.0f);
        }
        const Color seen = drawSky(rs, cam, c, now);
        env.sky = seen;
        gl->setEnvironment(env);
        gl->setCamera(cam);
        followMoves(scene);
        submitMeshes(shadowsOn);
        stepParticles(now);
        gl->drawScene();
        drawCalls = gl->lastDrawCalls();
    }

    // The widgets of the scene on this canvas: its roots that hold an object
    // with a widget, laid out in the scene's order.
    std::vector<WidgetBox> layout(Scene& scene, const Canvas& c) {
        widgetTops.clear();
        for (const auto& [object, count] : widgetObjects) {
            const SceneObject* top = object;
            while (top->parent()) top = top->parent();
            widgetTops.insert(top);
        }
        widgetRoots.clear();
        for (SceneObject* root : scene.roots())
            if (widgetTops.count(root)) widgetRoots.push_back(root);
        return layoutWidgets(widgetRoots, c);
    }

    // The cab's widgets are not shown while the player is not driving.
    void dropCabin() {
        if (drivingPanels.empty()) return;
        std::erase_if(widgets, [&](const WidgetBox& b) {
            for (const SceneObject* o = b.object; o; o = o->parent())
                for (const DrivingPanel* d : drivingPanels)
                    if (std::find(d->cabin.begin(), d->cabin.end(), o) != d->cabin.end()) return true;
            return false;
        });
    }

    // A software rasteriser shades every pixel on the CPU: the scene is
    // drawn smaller there and scaled up, keeping 540 rows or columns.
    float sceneScale(const Canvas& c) const {
        if (options.sceneScale > 0) return std::min(options.sceneScale, 1.0f);
        return Window::autoSceneScale(softwareRaster, static_cast<int>(c.windowWidth), static_cast<int>(c.windowHeight));
    }

    Canvas canvasNow() const {
        return {static_cast<float>(display->width()), static_cast<float>(display->height())};
    }

    void fillRect(const Rect& r, Color c) {
        if (c.a > 0) gl->rect(r, c);
    }

    void outline(const Rect& r, Color c, float width) {
        fillRect({r.x, r.y, r.w, width}, c);
        fillRect({r.x, r.y + r.h - width, r.w, width}, c);
        fillRect({r.x, r.y, width, r.h}, c);
        fillRect({r.x + r.w - width, r.y, width, r.h}, c);
    }

    void text(std::string_view s, float px, const Rect& box, Color c, bool strong = false,
              FontAtlas::Align align = FontAtlas::Align::Centre) {
        FontAtlas* f = strong && bold ? bold.get() : font.get();
        if (f) f->draw(s, static_cast<int>(std::lround(px)), box, c, align);
    }

    void drawImage(const Image& img, const Rect& r) { drawImage(img, r, img.color); }
    void drawImage(const Image& img, const Rect& r, Color tint) {
        Rect fill = r;
        const float amount = std::clamp(img.fillAmount, 0.0f, 1.0f);
        fill.w *= amount;
        if (const Texture& tex = pictureFor(img.sprite); tex.id) {
            gl->image(tex.id, fill, 0, 0, amount, 1, tint);
        } else {
            fillRect(fill, tint);
        }
    }

    void drawWidgets(const UiInput* ui, double now, float scale) {
        for (const WidgetBox& b : widgets) {
            if (b.button) {
                Color base = b.image ? b.image->color : kDefaultButton;
                const bool hover = ui && ui->hovered() == b.object;
                const bool pressed = ui && ui->pressed() == b.object;
                if (!b.button->interactable) {
                    const float grey = (base.r + base.g + base.b) / 3;
                    base = mix(base, Color{grey, grey, grey, base.a}, 0.7f);
                    base.a *= 0.55f;
                } else if (pressed) {
                    base = scaled(base, 0.7f);
                } else if (hover) {
                    base = mix(base, Color{1, 1, 1, base.a}, 0.22f);
                }
                if (b.image && pictureFor(b.image->sprite).id) {
                    drawImage(*b.image, b.rect, base);
                } else {
                    fillRect(b.rect, base);
                }
                // The chosen one of a set (a steering mode, a gender) stands out
                // in a gold frame and keeps its colour: chosen, not disabled.
                if (b.button->selected) outline(b.rect, Color{1, 0.82f, 0.2f, 1}, std::max(3.0f, 6 * scale));
                if (ui && ui->focused() == b.object) outline(b.rect, Color{1, 1, 1, 0.95f}, std::max(2.0f, 3 * scale));
            } else if (b.image) {
                drawImage(*b.image, b.rect);
            }
            if (b.slider) {
                const Slider& s = *b.slider;
                const float range = s.maxValue - s.minValue;
                const float t = range > 0 ? std::clamp((s.value() - s.minValue) / range, 0.0f, 1.0f) : 0.0f;
                const Rect track{b.rect.x, b.rect.centreY() - 5 * scale, b.rect.w, 10 * scale};
                fillRect(track, Color{0.15f, 0.15f, 0.18f, 0.9f});
                fillRect({track.x, track.y, track.w * t, track.h}, Color{0.25f, 0.7f, 0.35f, 1});
                const float knob = std::max(track.h * 2.4f, 18 * scale);
                fillRect({track.x + track.w * t - knob / 2, b.rect.centreY() - knob / 2, knob, knob}, Color{1, 1, 1, 1});
            }
            if (b.input) {
                const bool editing = ui && ui->editing() && ui->focused() == b.object;
                fillRect(b.rect, Color{1, 1, 1, 0.95f});
                outline(b.rect, editing ? Color{0.2f, 0.5f, 0.95f, 1} : Color{0.35f, 0.35f, 0.4f, 1},
                        std::max(1.0f, 2 * scale));
                std::string shown = editing ? ui->editText() : b.input->text;
                const bool caret = (editing || b.input->focused) && std::fmod(now, 1.0) < 0.6;
                Rect inner{b.rect.x + 10 * scale, b.rect.y, b.rect.w - 20 * scale, b.rect.h};
                if (shown.empty() && !b.input->placeholder.empty()) {
                    // The hint, in grey, with the caret before it while focused.
                    text((caret ? "|" : " ") + b.input->placeholder, b.rect.h * 0.5f, inner,
                         Color{0.55f, 0.56f, 0.6f, 1}, false, FontAtlas::Align::Left);
                } else {
                    if (caret) shown += "|";
                    text(shown, b.rect.h * 0.5f, inner, Color{0.1f, 0.1f, 0.12f, 1}, false, FontAtlas::Align::Left);
                }
            }
            if (b.label) {
                const float px = static_cast<float>(std::max(1, b.label->fontSize)) * scale;
                text(b.label->text, px, b.rect, b.label->color, b.button != nullptr);
            }
        }
    }

    void drawDriving(const DrivingControls& d, int mode, float speedKmh, float throttle, float scale) {
        const auto& p = d.pads();
        auto pad = [&](const Rect& r, std::string_view label, Color c) {
            const bool held = d.padHeld(r);
            fillRect(r, held ? scaled(c, 0.7f) : c);
            outline(r, Color{1, 1, 1, 0.5f}, std::max(1.0f, 2 * scale));
            text(label, 30 * scale, r, Color{1, 1, 1, 0.95f}, true);
        };
        if (mode == 2) {
            const Rect& w = p.wheel;
            fillRect(w, Color{0.1f, 0.1f, 0.12f, 0.45f});
            outline(w, Color{1, 1, 1, 0.6f}, std::max(2.0f, 6 * scale));
            const float angle = d.wheel() * 2.4f;  // radians at full lock
            const float cx = w.centreX(), cy = w.centreY(), rad = w.w * 0.42f;
            const float kx = cx + std::sin(angle) * rad, ky = cy - std::cos(angle) * rad;
            fillRect({kx - 14 * scale, ky - 14 * scale, 28 * scale, 28 * scale}, Color{1, 0.8f, 0.2f, 0.95f});
            text("WHEEL", 22 * scale, {w.x, cy - 15 * scale, w.w, 30 * scale}, Color{1, 1, 1, 0.8f}, true);
        } else if (mode == 0) {
            pad(p.left, "<", Color{0.1f, 0.1f, 0.12f, 0.45f});
            pad(p.right, ">", Color{0.1f, 0.1f, 0.12f, 0.45f});
        }
        pad(p.accelerate, "GO", Color{0.15f, 0.6f, 0.25f, 0.6f});
        pad(p.brake, "STOP", Color{0.7f, 0.15f, 0.15f, 0.6f});
        const Rect& speed = p.speed;
        fillRect(speed, Color{0, 0, 0, 0.45f});
        speedShown = DrivingControls::speedText(speedKmh, throttle);
        text(speedShown, 34 * scale, speed, Color{1, 1, 1, 1}, true);
    }

    void drawAds(const SimulatedAdService& ads, double now, const Canvas& canvas) {
        const float scale = canvas.scale();
        const AdOverlay::State st = AdOverlay::stateOf(ads, now, canvas);
        for (const auto& b : st.banners) {
            fillRect(b.rect, Color{0.98f, 0.93f, 0.55f, 1});
            outline(b.rect, Color{0.55f, 0.45f, 0.1f, 1}, std::max(1.0f, 2 * scale));
            text("Advert  -  banner " + std::to_string(b.slot), 28 * scale, b.rect, Color{0.3f, 0.22f, 0.05f, 1}, true);
        }
        if (!st.fullScreen) return;
        fillRect(st.panel, st.rewarded ? Color{0.12f, 0.08f, 0.3f, 0.97f} : Color{0.08f, 0.22f, 0.3f, 0.97f});
        const Rect card{st.panel.w * 0.2f, st.panel.h * 0.22f, st.panel.w * 0.6f, st.panel.h * 0.56f};
        fillRect(card, st.rewarded ? Color{0.95f, 0.75f, 0.2f, 1} : Color{0.35f, 0.8f, 0.9f, 1});
        text(st.title, 64 * scale, {card.x, card.y + card.h * 0.1f, card.w, card.h * 0.4f}, Color{0.1f, 0.08f, 0.15f, 1}, true);
        text(st.countdown, 40 * scale, {card.x, card.y + card.h * 0.55f, card.w, card.h * 0.3f}, Color{0.1f, 0.08f, 0.15f, 1});
        const Color closeColor = st.closable ? Color{0.9f, 0.9f, 0.92f, 1} : Color{0.45f, 0.45f, 0.5f, 0.6f};
        fillRect(st.close, closeColor);
        text("X", 48 * scale, st.close, Color{0.1f, 0.1f, 0.1f, st.closable ? 1.0f : 0.5f}, true);
    }
};

Window::Window(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Window::~Window() = default;

std::unique_ptr<Window> Window::open(const WindowOptions& options, std::string& error) {
    auto impl = std::make_unique<Impl>();
    impl->options = options;
    SdlDisplay::Options d;
    d.width = options.width;
    d.height = options.height;
    d.fullscreen = options.fullscreen;
    d.vsync = options.vsync;
    d.software = options.driver == WindowOptions::Driver::Software;
    impl->display = SdlDisplay::open(d, error);
    if (!impl->display) return nullptr;
    impl->rendererName = impl->display->rendererName();
    if (impl->rendererName.empty()) impl->rendererName = "?";
    impl->softwareRaster = impl->rendererName.find("llvmpipe") != std::string::npos ||
                           impl->rendererName.find("softpipe") != std::string::npos ||
                           impl->rendererName.find("SwiftShader") != std::string::npos;
    // A software rasteriser pays for every sample and texel on the CPU: a
    // smaller shadow map and no smoothing (four samples a pixel, or one
    // smoothing pass over the frame, cost it more than the rest of the
    // scene). A GPU multisamples where it can, else smooths in one pass.
    impl->gl = GlRenderer::create(error, impl->softwareRaster ? 1024 : 2048);
    if (!impl->gl) return nullptr;
    using S = GlRenderer::Smoothing;
    switch (options.smoothing) {
        case WindowOptions::Smoothing::Auto: impl->gl->setSmoothing(impl->softwareRaster ? S::None : S::Multisample); break;
        case WindowOptions::Smoothing::None: impl->gl->setSmoothing(S::None); break;
        case WindowOptions::Smoothing::Multisample: impl->gl->setSmoothing(S::Multisample); break;
        case WindowOptions::Smoothing::Approximate: impl->gl->setSmoothing(S::Approximate); break;
    }
    std::string fontError;
    impl->font = FontAtlas::open(*impl->gl, options.fontFile.string(), fontError);
    if (!impl->font) Log::error("Window: " + fontError + "; text is not drawn");
    std::string boldError;
    impl->bold = FontAtlas::open(*impl->gl, options.boldFontFile.string(), boldError);
    return std::unique_ptr<Window>(new Window(std::move(impl)));
}

bool Window::pump() { return impl_->display->poll(impl_->events); }

std::vector<InputEvent> Window::takeEvents() { return std::exchange(impl_->events, {}); }

double Window::seconds() const { return impl_->display->seconds(); }

void Window::setTextInput(bool on) { impl_->display->setTextInput(on); }

void Window::show(Component& component) {
    Impl& w = *impl_;
    if (const SceneObject& o = component.object();
        (o.get<UiRect>() || o.get<Image>() || o.get<TextLabel>() || o.get<Button>() || o.get<Slider>() ||
         o.get<InputField>()) &&
        w.widgetParts.insert(&component).second)
        ++w.widgetObjects[&o];
    if (auto* r = dynamic_cast<MeshRenderer*>(&component)) {
        auto& n = w.meshes.make(r);
        if (!n.renderer) w.renderersOf[&r->object()].push_back(r);
        n.renderer = r;
        n.visible = true;
        w.place(n);
    } else if (auto* l = dynamic_cast<Light*>(&component)) {
        auto& n = w.lights.make(l);
        n.light = l;
        n.visible = true;
    } else if (auto* p = dynamic_cast<ParticleEmitter*>(&component)) {
        auto& n = w.particles.make(p);
        n.emitter = p;
        n.visible = true;
    } else if (auto* d = dynamic_cast<const DrivingPanel*>(&component)) {
        if (std::find(w.drivingPanels.begin(), w.drivingPanels.end(), d) == w.drivingPanels.end())
            w.drivingPanels.push_back(d);
    }
}

void Window::hide(Component& component) {
    Impl& w = *impl_;
    if (auto* n = w.meshes.find(&component)) n->visible = false;
    else if (auto* l = w.lights.find(&component)) l->visible = false;
    else if (auto* p = w.particles.find(&component)) p->visible = false;
    std::erase(w.drivingPanels, dynamic_cast<const DrivingPanel*>(&component));
}

void Window::forget(const Component& component) {
    Impl& w = *impl_;
    if (w.widgetParts.erase(&component)) {
        auto it = w.widgetObjects.find(&component.object());
        if (it != w.widgetObjects.end() && --it->second <= 0) w.widgetObjects.erase(it);
    }
    if (w.meshes.find(&component)) {
        auto it = w.renderersOf.find(&component.object());
        if (it != w.renderersOf.end()) {
            std::erase(it->second, &component);
            if (it->second.empty()) w.renderersOf.erase(it);
        }
    }
    w.meshes.drop(&component);
    w.lights.drop(&component);
    w.particles.drop(&component);
    std::erase(w.drivingPanels, dynamic_cast<const DrivingPanel*>(&component));
}

Canvas Window::canvas() const { return impl_->canvasNow(); }

std::string Window::driverName() const {
    const std::string& api = impl_->display->contextApi();
    return "OpenGL ES 3 " + (api.empty() ? "" : "through " + api + " ") + "(" + impl_->rendererName + ")";
}
bool Window::software() const { return impl_->softwareRaster; }
int Window::samples() const { return impl_->gl->samples(); }
bool Window::approximateSmoothing() const { return impl_->gl->smoothing() == GlRenderer::Smoothing::Approximate; }
float Window::autoSceneScale(bool softwareRaster, int width, int height) {
    const int shorter = std::min(width, height);
    if (!softwareRaster || shorter <= 540) return 1;
    return std::clamp(540.0f / static_cast<float>(shorter), 0.5f, 1.0f);
}
int Window::sceneWidth() const { return impl_->gl->sceneWidth(); }
int Window::sceneHeight() const { return impl_->gl->sceneHeight(); }
std::uint64_t Window::framesDrawn() const { return impl_->frames; }
std::size_t Window::meshNodes() const { return impl_->meshes.index.size(); }
std::size_t Window::visibleMeshNodes() const {
    std::size_t n = 0;
    for (const auto& m : impl_->meshes.list) n += m.visible && m.renderer ? 1 : 0;
    return n;
}
std::size_t Window::particlesDrawn() const { return impl_->particlesDrawn; }
std::size_t Window::placementsLastFrame() const { return impl_->lastPlacements; }
std::size_t Window::meshesDrawnLastFrame() const { return impl_->meshesDrawn; }
std::size_t Window::drawCallsLastFrame() const { return impl_->drawCalls; }
std::size_t Window::trianglesLastFrame() const { return impl_->gl->lastTriangles(); }
std::size_t Window::shadowTrianglesLastFrame() const { return impl_->gl->lastShadowTriangles(); }
std::size_t Window::glErrorsSeen() const { return impl_->glErrors; }
const std::vector<WidgetBox>& Window::widgets() const { return impl_->widgets; }
const std::string& Window::speedShown() const { return impl_->speedShown; }

void Window::sceneUnloaded() { impl_->releaseDue = true; }

std::size_t Window::meshesHeld() const { return impl_->gl->meshCount(); }
std::size_t Window::texturesHeld() const {
    std::size_t n = 0;
    for (const auto* set : {&impl_->textures, &impl_->pictures})
        for (const auto& [name, t] : *set) n += t.id ? 1 : 0;
    return n;
}

void Window::draw(Scene* scene, std::uint64_t, const Extras& extras) {
    Impl& w = *impl_;
    const Canvas c = canvas();
    // After the nodes of a scene that has gone were dropped, and those of
    // the one that follows it were made: what they share stays.
    if (w.releaseDue) w.releaseUnused();
    if (!w.drawing && !w.captureArmed) {
        w.widgets = scene ? w.layout(*scene, c) : std::vector<WidgetBox>{};
        if (!extras.driving) w.dropCabin();
        return;
    }
    w.gl->begin(static_cast<int>(c.windowWidth), static_cast<int>(c.windowHeight), w.sky);
    w.gl->setSceneScale(w.sceneScale(c));
    if (scene) {
        w.drawWorld(*scene, extras.now);
        w.widgets = w.layout(*scene, c);
        if (!extras.driving) w.dropCabin();
    } else {
        w.widgets.clear();
    }
    w.drawWidgets(extras.ui, extras.now, c.scale());
    w.speedShown.clear();
    if (extras.driving)
        w.drawDriving(*extras.driving, VehicleSettings::global().steeringControlType, extras.speedKmh, extras.throttle,
                      c.scale());
    if (extras.ads) w.drawAds(*extras.ads, extras.ads->now(), c);  // adverts run on their own clock
    w.gl->finishFrame();
    if (w.captureArmed) {
        // Errors are asked for only on a captured frame: asking stalls some
        // drivers (a browser's above all) until the frame is drawn.
        for (GLenum e = glGetError(); e != GL_NO_ERROR; e = glGetError()) {
            if (w.glErrors++ == 0) Log::error("Window: OpenGL error " + std::to_string(e) + " in a frame");
        }
        w.capturedWidth = static_cast<int>(c.windowWidth);
        w.capturedHeight = static_cast<int>(c.windowHeight);
        w.gl->readPixels(w.capturedWidth, w.capturedHeight, w.captured);
        w.captureArmed = false;
    }
    w.display->present();
    ++w.frames;
    w.lastPlacements = std::exchange(w.placements, 0);
}

void Window::captureNextFrame() { impl_->captureArmed = true; }
void Window::setDrawing(bool on) { impl_->drawing = on; }

std::uint32_t Window::capturedPixel(int x, int y) const {
    const Impl& w = *impl_;
    if (x < 0 || y < 0 || x >= w.capturedWidth || y >= w.capturedHeight) return 0;
    return w.captured[static_cast<std::size_t>(y) * static_cast<std::size_t>(w.capturedWidth) + static_cast<std::size_t>(x)];
}

bool Window::screenshot(const std::filesystem::path& file, std::string& error) {
    const Impl& w = *impl_;
    if (w.captured.empty()) {
        error = "no frame was captured to save";
        return false;
    }
    RgbaImage image;
    image.width = w.capturedWidth;
    image.height = w.capturedHeight;
    image.pixels.resize(w.captured.size() * 4);
    for (std::size_t i = 0; i < w.captured.size(); ++i) {
        const std::uint32_t p = w.captured[i];
        image.pixels[i * 4] = static_cast<std::uint8_t>(p >> 16);
        image.pixels[i * 4 + 1] = static_cast<std::uint8_t>(p >> 8);
        image.pixels[i * 4 + 2] = static_cast<std::uint8_t>(p);
        image.pixels[i * 4 + 3] = 255;
    }
    return writePng(file, image, error);
}

}  // namespace vanride
