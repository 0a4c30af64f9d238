#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/Material.h"
#include "platform/Math.h"
#include "render/MeshData.h"
#include "render/UiLayout.h"

namespace vanride {

struct RgbaImage;

// Draws frames with OpenGL ES 3 (the same shaders run in WebGL 2): lit
// meshes with per-pixel light from up to four directional lights, the
// sun's shadow map fitted to the view, exponential fog, emission, textures
// with mipmaps, blended surfaces back to front, instanced soft particles,
// and the 2D layer (quads, images, text) on top.
class GlRenderer {
public:
    static constexpr int kMaxLights = 4;
    static constexpr int kShadowSize = 2048;

    // Null and a one-line `error` when the shaders cannot be built.
    static std::unique_ptr<GlRenderer> create(std::string& error);
    ~GlRenderer();
    GlRenderer(const GlRenderer&) = delete;
    GlRenderer& operator=(const GlRenderer&) = delete;

    // Resources, kept until the renderer goes.
    struct Mesh;
    const Mesh* upload(const MeshData& data);
    std::uint32_t slotCount(const Mesh* mesh) const;
    unsigned texture(const RgbaImage& image);          // RGBA with mipmaps
    unsigned alphaTexture(int width, int height);      // one channel, for glyphs
    void updateAlphaTexture(unsigned texture, int width, int height, const std::uint8_t* pixels);
    void deleteTexture(unsigned texture);

    // One frame.
    void begin(int width, int height, Color clear);

    struct Camera {
        Vec3 eye{0, 5, -12}, forward{0, 0, 1}, up{0, 1, 0};
        float nearClip = 0.3f, farClip = 1000, fovRadians = 1.047f;
    };
    struct DirectionalLight {
        Vec3 travel{0, -1, 0};  // the way the light goes
        Color color;
        bool shadows = false;
    };
    struct Environment {
        Color ambient{0.35f, 0.35f, 0.38f, 1};
        bool fog = false;
        Color fogColor;
        float fogDensity = 0;
        std::vector<DirectionalLight> lights;
        // The weather on the ground: how wet (0 dry .. 1 soaked: darker,
        // glossy, the sky and the sun mirrored) and how snowed over (0 .. 1)
        // the upward faces of weathered surfaces are, and the sky they mirror.
        float wetness = 0;
        float snow = 0;
        Color sky{0.56f, 0.72f, 0.88f, 1};
    };
    struct Surface {
        const Mesh* mesh = nullptr;
        std::uint32_t slot = 0;
        float model[16] = {};  // column-major
        Color color;
        unsigned texture = 0;
        Vec4 uvTransform{1, 1, 0, 0};  // scale (x, y), then offset (z, w)
        float emission = 0;
        bool castsShadow = false;
        bool weathered = false;  // out in the open: takes rain and snow
    };
    struct Particle {
        Vec3 position;
        float width = 0.1f, height = 0.1f;
        Color color;
        bool streak = false;  // stands along the world's up (rain), else faces the camera
    };
    // The 3D scene of the frame: surfaces and particles, drawn at drawScene.
    void setCamera(const Camera& camera);
    void setEnvironment(const Environment& environment);
    void add(const Surface& surface);
    void addParticle(const Particle& particle);
    void drawScene();

    // 2D, in drawable pixels from the top left, drawn in order.
    void rect(const Rect& r, Color c);
    void gradient(const Rect& r, Color top, Color bottom);
    void image(unsigned texture, const Rect& r, float u0, float v0, float u1, float v1, Color tint);
    void glyphs(unsigned alphaTexture, const Rect& r, float u0, float v0, float u1, float v1, Color tint);
    void flush();

    // The drawn frame as 0xAARRGGBB pixels, rows from the top.
    void readPixels(int width, int height, std::vector<std::uint32_t>& out);

    // Draw calls and surfaces of the last scene (for the bench and tests).
    std::size_t lastSurfaces() const { return lastSurfaces_; }
    std::size_t lastShadowCasters() const { return lastShadowCasters_; }

    struct Impl;

private:
    explicit GlRenderer(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
    std::size_t lastSurfaces_ = 0, lastShadowCasters_ = 0;
};

// Column-major 4x4 of a placement: the images of the x, y and z axes scaled
// by `size`, then moved to `position`.
void placementMatrix(Vec3 position, Quat rotation, Vec3 size, float out[16]);

}  // namespace vanride
