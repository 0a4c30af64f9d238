#include "render/Window.h"

#include <irrlicht/IEventReceiver.h>
#include <irrlicht/IImage.h>
#include <irrlicht/ITexture.h>
#include <irrlicht/ITimer.h>
#include <irrlicht/IVideoDriver.h>
#include <irrlicht/IrrlichtDevice.h>
#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <set>
#include <unordered_map>
#include <utility>

#include "engine/scene/Scene.h"
#include "engine/services/SimulatedAdService.h"
#include "platform/Button.h"
#include "platform/Camera.h"
#include "platform/Image.h"
#include "platform/InputField.h"
#include "platform/Light.h"
#include "platform/Log.h"
#include "platform/MeshRenderer.h"
#include "platform/ParticleEmitter.h"
#include "platform/RenderSettings.h"
#include "platform/Slider.h"
#include "platform/TextLabel.h"
#include "platform/VehicleSettings.h"
#include "render/AdOverlay.h"
#include "render/DrivingControls.h"
#include "render/FontAtlas.h"
#include "render/IrrScene.h"
#include "render/UiInput.h"

namespace vanride {

using namespace irr;

namespace {

u32 channel(float v) { return static_cast<u32>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); }
video::SColor toColor(Color c) { return video::SColor(channel(c.a), channel(c.r), channel(c.g), channel(c.b)); }
IrrV3 toV3(Vec3 v) { return {v.x, v.y, v.z}; }
IrrRgba toRgba(Color c) { return {c.r, c.g, c.b, c.a}; }
core::rect<s32> toRect(const Rect& r) {
    return {static_cast<s32>(std::lround(r.x)), static_cast<s32>(std::lround(r.y)),
            static_cast<s32>(std::lround(r.x + r.w)), static_cast<s32>(std::lround(r.y + r.h))};
}
Color mix(Color a, Color b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}
Color scaled(Color c, float k) { return {c.r * k, c.g * k, c.b * k, c.a}; }

const Color kDefaultSky{0.56f, 0.72f, 0.88f, 1};
const Color kDefaultButton{0.18f, 0.42f, 0.78f, 1};

class Receiver : public IEventReceiver {
public:
    std::vector<InputEvent> events;
    bool OnEvent(const SEvent& e) override {
        if (e.EventType == EET_MOUSE_INPUT_EVENT) {
            InputEvent ev;
            ev.x = static_cast<float>(e.MouseInput.X);
            ev.y = static_cast<float>(e.MouseInput.Y);
            switch (e.MouseInput.Event) {
                case EMIE_MOUSE_MOVED: ev.kind = InputEvent::PointerMove; break;
                case EMIE_LMOUSE_PRESSED_DOWN: ev.kind = InputEvent::PointerDown; break;
                case EMIE_LMOUSE_LEFT_UP: ev.kind = InputEvent::PointerUp; break;
                default: return false;
            }
            events.push_back(ev);
            return true;
        }
        if (e.EventType == EET_KEY_INPUT_EVENT) {
            InputEvent ev;
            ev.kind = e.KeyInput.PressedDown ? InputEvent::KeyDown : InputEvent::KeyUp;
            ev.shift = e.KeyInput.Shift;
            ev.character = static_cast<char32_t>(e.KeyInput.Char);
            const EKEY_CODE k = e.KeyInput.Key;
            switch (k) {
                case KEY_UP: ev.key = Window::KeyUp; break;
                case KEY_DOWN: ev.key = Window::KeyDown; break;
                case KEY_LEFT: ev.key = Window::KeyLeft; break;
                case KEY_RIGHT: ev.key = Window::KeyRight; break;
                case KEY_SPACE: ev.key = Window::KeySpace; break;
                case KEY_ESCAPE: ev.key = Window::KeyEscape; break;
                case KEY_TAB: ev.key = Window::KeyTab; break;
                case KEY_RETURN: ev.key = Window::KeyEnter; break;
                case KEY_BACK: ev.key = Window::KeyBackspace; break;
                default:
                    if (k >= KEY_KEY_A && k <= KEY_KEY_Z) ev.key = Window::KeyLetter + 'A' + (k - KEY_KEY_A);
                    break;
            }
            events.push_back(ev);
            return true;
        }
        return false;
    }
};

}  // namespace

struct Window::Impl {
    IrrlichtDevice* device = nullptr;
    video::IVideoDriver* driver = nullptr;
    std::unique_ptr<IrrScene> graph;
    Receiver receiver;
    WindowOptions options;
    std::unique_ptr<FontAtlas> font;
    std::unique_ptr<FontAtlas> bold;
    bool softwareDriver = false;
    bool stencil = false;
    std::uint64_t frames = 0;
    std::vector<WidgetBox> widgets;
    bool captureArmed = false;
    video::IImage* captured = nullptr;

    // What the scene looks like in Irrlicht, keyed by component address.
    std::uint64_t generation = ~std::uint64_t{0};
    struct MeshNode {
        IrrScene::Node node = nullptr;
        std::string mesh;
        bool seen = false;
    };
    std::unordered_map<const MeshRenderer*, MeshNode> meshes;
    struct Node {
        IrrScene::Node node = nullptr;
        bool seen = false;
    };
    std::unordered_map<const Light*, Node> lights;
    std::unordered_map<const ParticleEmitter*, Node> particles;
    std::set<std::string> missing;  // assets already reported
    std::unordered_map<const SceneObject*, double> loadingSince;

    bool shadowsOn = false;
    Color sky = kDefaultSky;
    Color ambient{0.35f, 0.35f, 0.38f, 1};

    ~Impl() {
        if (captured) captured->drop();
        font.reset();
        bold.reset();
        graph.reset();
        if (device) device->drop();
    }

    // The frame being drawn, read from OpenGL's back buffer before it is
    // shown: Irrlicht's own screenshot reads a buffer that Mesa leaves black
    // under a virtual X server.
    video::IImage* readBackBuffer() {
        const auto size = driver->getScreenSize();
        const u32 w = size.Width, h = size.Height;
        std::vector<unsigned char> rgba(static_cast<std::size_t>(w) * h * 4);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadBuffer(GL_BACK);
        glReadPixels(0, 0, static_cast<GLsizei>(w), static_cast<GLsizei>(h), GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        video::IImage* img = driver->createImage(video::ECF_A8R8G8B8, size);
        for (u32 y = 0; y < h; ++y)
            for (u32 x = 0; x < w; ++x) {
                const unsigned char* p = &rgba[(static_cast<std::size_t>(h - 1 - y) * w + x) * 4];
                img->setPixel(x, y, video::SColor(255, p[0], p[1], p[2]));
            }
        return img;
    }

    void resetScene() {
        graph->clear();
        meshes.clear();
        lights.clear();
        particles.clear();
        loadingSince.clear();
    }

    // A content file, refused when it would leave the content folder.
    std::optional<std::filesystem::path> contentFile(const std::string& file) {
        const std::filesystem::path rel(file);
        if (file.empty() || rel.is_absolute()) return std::nullopt;
        for (const auto& part : rel)
            if (part == "..") return std::nullopt;
        const auto path = options.contentDir / rel;
        std::error_code ec;
        if (!std::filesystem::exists(path, ec)) return std::nullopt;
        return path;
    }

    IrrScene::Node meshNode(const std::string& name) {
        std::string file;
        if (name.ends_with(".obj")) {
            auto path = contentFile(name);
            file = path ? path->string() : std::string{};
            if (file.empty()) {
                if (missing.insert("mesh:" + name).second) Log::warning("Window: no mesh \"" + name + "\", not drawn");
                return nullptr;
            }
        }
        irr::scene::IMesh* mesh = graph->mesh(name, file);
        if (!mesh) {
            if (missing.insert("mesh:" + name).second) Log::warning("Window: no mesh \"" + name + "\", not drawn");
            return nullptr;
        }
        return graph->addMesh(mesh);
    }

    video::ITexture* textureFor(const std::string& file) {
        if (file.empty()) return nullptr;
        auto path = contentFile(file);
        if (!path) {
            if (missing.insert("tex:" + file).second) Log::warning("Window: no image \"" + file + "\", drawn as its colour");
            return nullptr;
        }
        return driver->getTexture(path->string().c_str());
    }

    void syncMesh(MeshRenderer& r, SceneObject& o) {
        MeshNode& m = meshes[&r];
        m.seen = true;
        if (m.mesh != r.mesh || (!m.node && m.mesh.empty())) {
            graph->remove(m.node);
            m.node = meshNode(r.mesh);
            m.mesh = r.mesh;
        }
        if (!m.node) return;
        graph->setVisible(m.node, true);
        const Quat q = o.rotation();
        graph->place(m.node, toV3(o.position()), toV3(q.rotate({1, 0, 0})), toV3(q.rotate({0, 1, 0})),
                     toV3(q.rotate({0, 0, 1})), toV3(r.size));
        const std::uint32_t slots = graph->materialCount(m.node);
        for (std::uint32_t i = 0; i < slots; ++i) {
            const Material* src = nullptr;
            if (!r.materials.empty()) src = r.materials[std::min<std::size_t>(i, r.materials.size() - 1)];
            IrrScene::Surface surface;
            Color c = src ? src->color : Color{0.7f, 0.7f, 0.7f, 1};
            if (src) {
                if (auto f = src->floats.find("offsetU"); f != src->floats.end()) surface.offsetU = f->second;
                if (auto f = src->floats.find("offsetV"); f != src->floats.end()) surface.offsetV = f->second;
                if (auto f = src->floats.find("emission"); f != src->floats.end()) surface.emission = f->second;
                surface.texture = textureFor(src->texture);
            }
            // The renderer's own property block for this slot wins over the shared material.
            if (auto pb = r.propertyBlocks.find(static_cast<int>(i)); pb != r.propertyBlocks.end()) {
                if (auto cc = pb->second.colors.find("color"); cc != pb->second.colors.end()) c = cc->second;
                if (auto f = pb->second.floats.find("offsetU"); f != pb->second.floats.end()) surface.offsetU = f->second;
                if (auto f = pb->second.floats.find("offsetV"); f != pb->second.floats.end()) surface.offsetV = f->second;
            }
            surface.color = toRgba(c);
            surface.fog = graph->fogOn();
            graph->setSurface(m.node, i, surface);
        }
        graph->setShadow(m.node, r.castShadows && shadowsOn);
    }

    void syncLight(Light& l, SceneObject& o) {
        Node& n = lights[&l];
        n.seen = true;
        if (!n.node) n.node = graph->addDirectionalLight();
        graph->setVisible(n.node, true);
        // The weather's intensities run to 1.5 (sunny); with the ambient
        // light on top that would wash every colour out.
        const float k = std::max(0.0f, l.intensity) * 0.6f;
        graph->setLight(n.node, IrrRgba{l.color.r * k, l.color.g * k, l.color.b * k, 1}, l.shadows != Shadows::None);
        const Quat q = o.rotation();
        graph->place(n.node, toV3(o.position()), toV3(q.rotate({1, 0, 0})), toV3(q.rotate({0, 1, 0})),
                     toV3(q.rotate({0, 0, 1})), {1, 1, 1});
    }

    void syncParticles(ParticleEmitter& p, SceneObject& o) {
        Node& n = particles[&p];
        n.seen = true;
        if (!n.node) n.node = graph->addParticles(static_cast<int>(p.kind), toV3(p.area), p.rate, toRgba(p.color));
        graph->setVisible(n.node, true);
        graph->place(n.node, toV3(o.position()), {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 1});
    }

    void walk(SceneObject& o) {
        if (!o.activeInHierarchy()) return;
        for (const auto& c : o.components()) {
            if (!c->enabled()) continue;
            if (auto* r = dynamic_cast<MeshRenderer*>(c.get())) {
                if (!r->mesh.empty()) syncMesh(*r, o);
            } else if (auto* l = dynamic_cast<Light*>(c.get())) {
                syncLight(*l, o);
            } else if (auto* p = dynamic_cast<ParticleEmitter*>(c.get())) {
                syncParticles(*p, o);
            }
        }
        for (std::size_t i = 0; i < o.childCount(); ++i) walk(*o.child(i));
    }

    void syncScene(Scene& scene, std::uint64_t gen) {
        if (gen != generation) {
            resetScene();
            generation = gen;
        }
        for (auto& [k, m] : meshes) m.seen = false;
        for (auto& [k, l] : lights) l.seen = false;
        for (auto& [k, p] : particles) p.seen = false;
        // The main light's shadows decide whether shadow volumes are drawn.
        shadowsOn = false;
        for (SceneObject* root : scene.roots()) {
            if (!root->activeInHierarchy()) continue;
            if (Light* l = root->getInChildren<Light>(); l && l->enabled() && l->object().activeInHierarchy())
                shadowsOn = shadowsOn || l->shadows != Shadows::None;
        }
        for (SceneObject* root : scene.roots()) walk(*root);
        // The camera the engine chose for this frame, as billboards and the
        // listener see it.
        const Camera* best = Camera::mainCamera();
        for (auto& [k, m] : meshes)
            if (!m.seen) graph->setVisible(m.node, false);
        for (auto& [k, l] : lights)
            if (!l.seen) graph->setVisible(l.node, false);
        for (auto& [k, p] : particles)
            if (!p.seen) graph->setVisible(p.node, false);

        const auto size = driver->getScreenSize();
        const float aspect = size.Height ? static_cast<float>(size.Width) / static_cast<float>(size.Height) : 1.0f;
        if (best) {
            const CameraView view = cameraView(*best, {static_cast<float>(size.Width), static_cast<float>(size.Height)});
            graph->setCamera(toV3(view.eye), toV3(view.eye + view.ahead), toV3(view.up), std::max(0.01f, best->nearClip),
                             std::max(best->nearClip + 1, best->farClip),
                             std::clamp(view.fieldOfView, 5.0f, 170.0f) * 0.0174532925f, aspect);
        } else {
            graph->setCamera({0, 5, -12}, {0, 0, 0}, {0, 1, 0}, 0.3f, 1000, 1.047f, aspect);
        }
        graph->setAmbient(toRgba(ambient));
    }

    // Sky, fog and ambient light come from the scene's render settings,
    // which the weather changes.
    void applyRenderSettings() {
        const RenderSettings& rs = RenderSettings::active();
        sky = rs.skybox ? rs.skybox->color : kDefaultSky;
        sky.a = 1;
        // A floor under the ambient light, so that faces turned from the sun
        // still show their colour.
        auto part = [](float v) { return std::clamp(v * 0.55f, 0.3f, 0.5f); };
        ambient = {part(rs.ambientLight.r), part(rs.ambientLight.g), part(rs.ambientLight.b), 1};
        graph->setFog(rs.fog, toRgba(rs.fogColor), rs.fogDensity);
    }

    void drawSky() {
        const auto size = driver->getScreenSize();
        const video::SColor top = toColor(scaled(sky, 0.8f));
        const video::SColor horizon = toColor(mix(sky, Color{1, 1, 1, 1}, 0.35f));
        driver->draw2DRectangle(core::rect<s32>(0, 0, static_cast<s32>(size.Width), static_cast<s32>(size.Height)),
                                top, top, horizon, horizon);
    }

    void fillRect(const Rect& r, Color c) {
        if (c.a <= 0) return;
        driver->draw2DRectangle(toColor(c), toRect(r));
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
        fill.w *= std::clamp(img.fillAmount, 0.0f, 1.0f);
        if (video::ITexture* tex = textureFor(img.sprite)) {
            const auto ts = tex->getOriginalSize();
            const video::SColor c = toColor(tint);
            const video::SColor cs[4] = {c, c, c, c};
            const s32 srcW = static_cast<s32>(static_cast<float>(ts.Width) * std::clamp(img.fillAmount, 0.0f, 1.0f));
            driver->draw2DImage(tex, toRect(fill), core::rect<s32>(0, 0, srcW, static_cast<s32>(ts.Height)), nullptr,
                                cs, true);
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
                if (b.image && textureFor(b.image->sprite)) {
                    drawImage(*b.image, b.rect, base);
                } else {
                    fillRect(b.rect, base);
                }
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
                const bool caret = editing && std::fmod(now, 1.0) < 0.6;
                if (caret) shown += "|";
                Rect inner{b.rect.x + 10 * scale, b.rect.y, b.rect.w - 20 * scale, b.rect.h};
                text(shown, b.rect.h * 0.5f, inner, Color{0.1f, 0.1f, 0.12f, 1}, false, FontAtlas::Align::Left);
            }
            if (b.label) {
                const float px = static_cast<float>(std::max(1, b.label->fontSize)) * scale;
                text(b.label->text, px, b.rect, b.label->color, b.button != nullptr);
            }
            if (b.object->name() == "LoadingPanel") drawLoading(*b.object, b.rect, now, scale);
        }
    }

    // The loading panel shows how far the load has got: the scene is
    // changed behind it after the game's fixed delay, so the bar fills over
    // the time the panel has been up and is full when the new scene comes.
    void drawLoading(const SceneObject& panel, const Rect& r, double now, float scale) {
        auto [it, fresh] = loadingSince.try_emplace(&panel, now);
        const double shown = now - it->second;
        const float t = static_cast<float>(std::clamp(shown / 3.0, 0.0, 0.97));
        const Rect bar{r.x + r.w * 0.2f, r.y + r.h * 0.72f, r.w * 0.6f, 18 * scale};
        fillRect(bar, Color{0.1f, 0.1f, 0.12f, 0.9f});
        fillRect({bar.x, bar.y, bar.w * t, bar.h}, Color{0.3f, 0.75f, 0.4f, 1});
        text("Loading " + std::to_string(static_cast<int>(t * 100)) + "%", 30 * scale,
             {bar.x, bar.y - 60 * scale, bar.w, 50 * scale}, Color{1, 1, 1, 1}, true);
    }

    void drawDriving(const DrivingControls& d, int mode, float speedKmh, float scale) {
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
        text(std::to_string(static_cast<int>(std::lround(std::abs(speedKmh)))) + " km/h", 34 * scale, speed,
             Color{1, 1, 1, 1}, true);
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
    auto tryDriver = [&](bool software, bool withStencil) {
        return openIrrDevice(software, options.width, options.height, options.fullscreen, options.vsync, withStencil,
                             &impl->receiver);
    };
    using Driver = WindowOptions::Driver;
    if (options.driver != Driver::Software) {
        impl->device = tryDriver(false, true);
        if (impl->device) impl->stencil = true;
        if (!impl->device) impl->device = tryDriver(false, false);
        if (!impl->device && options.driver == Driver::Auto)
            Log::warning("Window: no OpenGL context, using the software renderer");
    }
    if (!impl->device && options.driver != Driver::OpenGL) {
        impl->device = tryDriver(true, false);
        impl->softwareDriver = impl->device != nullptr;
    }
    if (!impl->device) {
        error = options.driver == Driver::OpenGL ? "cannot open an OpenGL window (is there a display?)"
                                                 : "cannot open a window (is there a display?)";
        return nullptr;
    }
    impl->driver = impl->device->getVideoDriver();
    impl->graph = std::make_unique<IrrScene>(*impl->device, impl->stencil);
    impl->device->setWindowCaption(L"vanride");
    impl->device->setResizable(!options.fullscreen);
    impl->driver->setTextureCreationFlag(video::ETCF_ALWAYS_32_BIT, true);
    std::string fontError;
    impl->font = FontAtlas::open(*impl->driver, options.fontFile.string(), fontError);
    if (!impl->font) Log::error("Window: " + fontError + "; text is not drawn");
    std::string boldError;
    impl->bold = FontAtlas::open(*impl->driver, options.boldFontFile.string(), boldError);
    for (FontAtlas* f : {impl->font.get(), impl->bold.get()})
        if (f) f->bakeColours(impl->softwareDriver);
    impl->resetScene();
    return std::unique_ptr<Window>(new Window(std::move(impl)));
}

bool Window::pump() {
    if (!impl_->device->run()) {
        impl_->receiver.events.push_back({InputEvent::Closed});
        return false;
    }
    return true;
}

std::vector<InputEvent> Window::takeEvents() { return std::exchange(impl_->receiver.events, {}); }

double Window::seconds() const { return static_cast<double>(impl_->device->getTimer()->getRealTime()) / 1000.0; }

Canvas Window::canvas() const {
    const auto s = impl_->driver->getScreenSize();
    return {static_cast<float>(s.Width), static_cast<float>(s.Height)};
}

std::string Window::driverName() const { return impl_->softwareDriver ? "software" : "opengl"; }
bool Window::software() const { return impl_->softwareDriver; }
std::uint64_t Window::framesDrawn() const { return impl_->frames; }
std::size_t Window::meshNodes() const { return impl_->meshes.size(); }
const std::vector<WidgetBox>& Window::widgets() const { return impl_->widgets; }

void Window::draw(Scene* scene, std::uint64_t generation, const Extras& extras) {
    Impl& w = *impl_;
    const Canvas c = canvas();
    w.driver->beginScene(true, true, toColor(w.sky));
    if (scene) {
        w.applyRenderSettings();
        w.syncScene(*scene, generation);
        w.drawSky();
        w.graph->drawAll();
        w.widgets = layoutWidgets(scene->roots(), c);
    } else {
        w.widgets.clear();
    }
    w.drawWidgets(extras.ui, extras.now, c.scale());
    if (extras.driving)
        w.drawDriving(*extras.driving, VehicleSettings::global().steeringControlType, extras.speedKmh, c.scale());
    if (extras.ads) w.drawAds(*extras.ads, extras.now, c);
    if (w.captureArmed) {
        if (w.captured) w.captured->drop();
        w.captured = w.softwareDriver ? w.driver->createScreenShot() : w.readBackBuffer();
        w.captureArmed = false;
    }
    w.driver->endScene();
    ++w.frames;
}

void Window::captureNextFrame() { impl_->captureArmed = true; }

void Window::forget(const Component& component) {
    Impl& w = *impl_;
    if (auto* r = dynamic_cast<const MeshRenderer*>(&component)) {
        if (auto it = w.meshes.find(r); it != w.meshes.end()) {
            w.graph->remove(it->second.node);
            w.meshes.erase(it);
        }
    } else if (auto* l = dynamic_cast<const Light*>(&component)) {
        if (auto it = w.lights.find(l); it != w.lights.end()) {
            w.graph->remove(it->second.node);
            w.lights.erase(it);
        }
    } else if (auto* p = dynamic_cast<const ParticleEmitter*>(&component)) {
        if (auto it = w.particles.find(p); it != w.particles.end()) {
            w.graph->remove(it->second.node);
            w.particles.erase(it);
        }
    }
}

std::uint32_t Window::capturedPixel(int x, int y) const {
    const video::IImage* img = impl_->captured;
    if (!img || x < 0 || y < 0) return 0;
    const auto size = img->getDimension();
    if (static_cast<u32>(x) >= size.Width || static_cast<u32>(y) >= size.Height) return 0;
    return img->getPixel(static_cast<u32>(x), static_cast<u32>(y)).color;
}

bool Window::screenshot(const std::filesystem::path& file, std::string& error) {
    video::IImage* shot = impl_->captured;
    if (shot)
        shot->grab();
    else
        shot = impl_->driver->createScreenShot();
    if (!shot) {
        error = "the driver gave no picture of the frame";
        return false;
    }
    const bool ok = impl_->driver->writeImageToFile(shot, file.string().c_str());
    shot->drop();
    if (!ok) error = "cannot write " + file.string();
    return ok;
}

}  // namespace vanride
