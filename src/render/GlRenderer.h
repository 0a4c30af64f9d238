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

    // Null and a one-line `error` when the shaders cannot be built. The
    // sun's shadow map is `shadowSize` texels square.
    static std::unique_ptr<GlRenderer> create(std::string& error, int shadowSize = 2048);
    ~GlRenderer();
    GlRenderer(const GlRenderer&) = delete;
    GlRenderer& operator=(const GlRenderer&) = delete;

    // Resources, kept until released or the renderer goes.
    struct Mesh;
    const Mesh* upload(const MeshData& data);
    void release(const Mesh* mesh);  // gone: the pointer is not used again
    std::size_t meshCount() const;
    std::uint32_t slotCount(const Mesh* mesh) const;
    // A sphere round the mesh in its own units (null: none).
    struct Sphere {
        Vec3 centre;
        float radius = 0;
    };
    Sphere bounds(const Mesh* mesh) const;
    // RGBA, with mipmaps built here for pictures that are drawn smaller
    // than they are (the scene's surfaces); without for pictures drawn
    // about their own size (the 2D layer's images, the sky).
    unsigned texture(const RgbaImage& image, bool mipmaps = true);
    unsigned alphaTexture(int width, int height);      // one channel, for glyphs
    void updateAlphaTexture(unsigned texture, int width, int height, const std::uint8_t* pixels);
    void updateAlphaRect(unsigned texture, int x, int y, int width, int height, const std::uint8_t* pixels);
    void deleteTexture(unsigned texture);

    // How the 3D scene's edges are smoothed: multisampled into a frame of
    // its own, resolved when the scene is done (where the context has it
    // cheaply: a GPU), else one pass of fast approximate antialiasing over
    // the drawn scene (a software rasteriser), or not at all.
    enum class Smoothing { None, Multisample, Approximate };
    // Multisample falls back to Approximate without multisampled buffers.
    void setSmoothing(Smoothing smoothing, int samples = 4);
    Smoothing smoothing() const;
    int samples() const;  // of the scene's frame; 0 unless multisampled
    // The 3D part of the frame drawn at a share of the window's size (0.25
    // to 1) and scaled up to it, the 2D layer on top still at full size;
    // where a pixel's shading is paid on the CPU this is most of a frame's
    // cost. Not with multisampling (which needs the window's size).
    void setSceneScale(float scale);
    float sceneScale() const;  // in effect: 1 while multisampled
    // The size the 3D part of the last frame was drawn at.
    int sceneWidth() const;
    int sceneHeight() const;

    // One frame.
    void begin(int width, int height, Color clear);
    // The 3D part of the frame starts: from here to drawScene the sky and
    // the scene go to the scene's own frame when it is smoothed or scaled.
    // What is drawn in 2D between the two is the scene's background: it is
    // drawn after the opaque surfaces, where none of them covers it.
    void beginScene();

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
        bool inView = true;      // drawn in the view; else only into the sun's shadow map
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
    // After the camera and the environment are set: whether a sphere (world
    // units) can be seen in the view, and whether it can cast a shadow into
    // the part of the world the sun's shadow map covers.
    bool inView(Vec3 centre, float radius);
    bool inShadowMap(Vec3 centre, float radius);
    // The radius in pixels of the scene's frame that a sphere is seen
    // with at most (one round the eye: very large).
    float screenRadius(Vec3 centre, float radius);
    // Surfaces sharing a mesh slot and a texture are drawn together, in one
    // call each for the view and for the shadow map.
    void add(const Surface& surface);
    void addParticle(const Particle& particle);
    void drawScene();

    // 2D, in drawable pixels from the top left, drawn in order.
    void rect(const Rect& r, Color c);
    void gradient(const Rect& r, Color top, Color bottom);
    void image(unsigned texture, const Rect& r, float u0, float v0, float u1, float v1, Color tint);
    void glyphs(unsigned alphaTexture, const Rect& r, float u0, float v0, float u1, float v1, Color tint);
    void flush();
    // The end of the frame's drawing: what is still kept back is drawn (the
    // scene copied into the window, the 2D layer over it). Before the
    // frame is shown or read.
    void finishFrame();

    // The drawn frame as 0xAARRGGBB pixels, rows from the top.
    void readPixels(int width, int height, std::vector<std::uint32_t>& out);

    // Of the last scene (for the bench and tests): surfaces drawn in the
    // view, surfaces drawn into the shadow map, draw calls of both.
    std::size_t lastSurfaces() const { return lastSurfaces_; }
    std::size_t lastShadowCasters() const { return lastShadowCasters_; }
    std::size_t lastDrawCalls() const { return lastDrawCalls_; }
    // The meshes of the last scene's opaque draws, in the order drawn.
    const std::vector<const Mesh*>& lastOpaqueOrder() const { return lastOpaqueOrder_; }
    // Triangles sent to be drawn in the view, and into the shadow map.
    std::size_t lastTriangles() const { return lastTriangles_; }
    std::size_t lastShadowTriangles() const { return lastShadowTriangles_; }
    int shadowSize() const;
    // Builds now every variant of the lit surfaces' shader (frames build
    // the ones they need when first needed): false and the first error
    // when one cannot be built.
    bool buildEveryVariant(std::string& error);

    struct Impl;

private:
    explicit GlRenderer(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
    std::size_t lastSurfaces_ = 0, lastShadowCasters_ = 0, lastDrawCalls_ = 0;
    std::vector<const Mesh*> lastOpaqueOrder_;
    std::size_t lastTriangles_ = 0, lastShadowTriangles_ = 0;
};

// Column-major 4x4 of a placement: the images of the x, y and z axes scaled
// by `size`, then moved to `position`.
void placementMatrix(Vec3 position, Quat rotation, Vec3 size, float out[16]);

}  // namespace vanride
