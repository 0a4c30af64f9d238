#include "render/GlRenderer.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <utility>
#include <vector>

#include "render/Gl.h"
#include "platform/Log.h"
#include "render/PngFile.h"

namespace vanride {

namespace {

// Column-major 4x4 matrices, as GL reads them.
struct M4 {
    float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    float& at(int row, int col) { return m[col * 4 + row]; }
    float at(int row, int col) const { return m[col * 4 + row]; }
};

M4 operator*(const M4& a, const M4& b) {
    M4 r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            float s = 0;
            for (int k = 0; k < 4; ++k) s += a.at(i, k) * b.at(k, j);
            r.at(i, j) = s;
        }
    return r;
}

Vec3 unit(Vec3 v) {
    const float l = v.length();
    return l > 1e-9f ? v * (1 / l) : Vec3{0, 0, 1};
}

// The game's axes are left-handed (x right, y up, z ahead), as GL's clip
// space is: a view keeps the camera's right, up and ahead as x, y and z.
M4 lookAlong(Vec3 eye, Vec3 forward, Vec3 upHint) {
    const Vec3 f = unit(forward);
    Vec3 r = cross(upHint, f);
    if (r.length() < 1e-6f) r = cross(Vec3{1, 0, 0}, f);
    r = unit(r);
    const Vec3 u = cross(f, r);
    M4 v;
    const Vec3 axes[3] = {r, u, f};
    for (int row = 0; row < 3; ++row) {
        v.at(row, 0) = axes[row].x;
        v.at(row, 1) = axes[row].y;
        v.at(row, 2) = axes[row].z;
        v.at(row, 3) = -dot(axes[row], eye);
    }
    return v;
}

M4 perspective(float fovY, float aspect, float n, float f) {
    M4 p;
    const float t = 1.0f / std::tan(fovY / 2);
    p.at(0, 0) = t / aspect;
    p.at(1, 1) = t;
    p.at(2, 2) = (f + n) / (f - n);
    p.at(2, 3) = -2 * f * n / (f - n);
    p.at(3, 2) = 1;
    p.at(3, 3) = 0;
    return p;
}

M4 ortho(float halfWidth, float n, float f) {
    M4 p;
    p.at(0, 0) = 1 / halfWidth;
    p.at(1, 1) = 1 / halfWidth;
    p.at(2, 2) = 2 / (f - n);
    p.at(2, 3) = -(f + n) / (f - n);
    return p;
}

// One instance per surface: the placement's three rows (rotation times
// size, and the position in w), its colour, its texture's scale and offset
// and its emission.
const char* kMeshVs = R"(#version 300 es
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
layout(location = 3) in vec4 iRow0;
layout(location = 4) in vec4 iRow1;
layout(location = 5) in vec4 iRow2;
layout(location = 6) in vec4 iColor;
layout(location = 7) in vec4 iUv;
layout(location = 8) in vec4 iExtra;
uniform mat4 uViewProj;
out vec3 vWorld;
out vec3 vNormal;
out vec2 vUv;
out vec4 vColor;
out float vEmission;
out float vWeathered;
void main() {
    vec4 p = vec4(aPos, 1.0);
    vec3 w = vec3(dot(iRow0, p), dot(iRow1, p), dot(iRow2, p));
    // The inverse transpose of rotation times size: the rotation over the size.
    mat3 m = transpose(mat3(iRow0.xyz, iRow1.xyz, iRow2.xyz));
    vec3 size2 = max(vec3(dot(m[0], m[0]), dot(m[1], m[1]), dot(m[2], m[2])), vec3(1e-12));
    vWorld = w;
    vNormal = m * (aNormal / size2);
    vUv = aUv * iUv.xy + iUv.zw;
    vColor = iColor;
    vEmission = iExtra.x;
    vWeathered = iExtra.y;
    gl_Position = uViewProj * vec4(w, 1.0);
}
)";

// Lambert light from each directional light, the sun's shadow looked up in
// its map with a normal offset (no acne on lit faces, no lift of the
// shadow off its caster) and a filtered compare (soft edges: the lookup
// weighs the four nearest texels' results). Built in variants, each with
// only what a frame needs: LIGHTS lights, SHADOW_LIGHT the one that casts
// (-1: none), WEATHER for rain and snow on the surfaces out in the open,
// FOG for the fog, TEXTURED for surfaces with a picture; the rest is
// compiled out rather than branched over,
// since a software rasteriser pays for every term at every pixel.
const char* kMeshFs = R"(
precision highp float;
precision highp sampler2DShadow;
in vec3 vWorld;
in vec3 vNormal;
in vec2 vUv;
in vec4 vColor;
in float vEmission;
in float vWeathered;
#if TEXTURED
uniform sampler2D uTex;
#endif
uniform vec3 uAmbient;
#if LIGHTS > 0
uniform vec3 uLightDir[LIGHTS];
uniform vec3 uLightColor[LIGHTS];
#endif
#if SHADOW_LIGHT >= 0
uniform sampler2DShadow uShadowMap;
uniform mat4 uShadowMat;
uniform float uNormalOffset;
#endif
uniform vec3 uEye;
uniform vec4 uFog;
uniform vec2 uWeather;  // wetness, snow
uniform vec3 uSky;
out vec4 oColor;
#if SHADOW_LIGHT >= 0
float sunShadow(vec3 n, float nl) {
    vec3 p = vWorld + n * uNormalOffset * (1.5 - nl);
    // The sun's projection is orthographic: no divide by w.
    vec3 c = (uShadowMat * vec4(p, 1.0)).xyz;
    vec2 edge = min(c.xy, 1.0 - c.xy);
    if (edge.x <= 0.0 || edge.y <= 0.0 || c.z >= 1.0) return 1.0;
    float lit = texture(uShadowMap, vec3(c.xy, c.z - 0.0004));
    // Fades out towards the map's border, so its end is never seen as a line.
    float fade = clamp(min(edge.x, edge.y) * 12.0, 0.0, 1.0);
    return mix(1.0, lit, fade);
}
#endif
void main() {
    vec3 n = normalize(vNormal);
    if (!gl_FrontFacing) n = -n;
    vec4 base = vColor;
#if TEXTURED
    base *= texture(uTex, vUv);
#endif
    vec3 light = uAmbient;
#if WEATHER
    // Rain and snow lie on the faces that look up.
    float exposed = vWeathered * clamp((n.y - 0.55) * 3.0, 0.0, 1.0);
    float wet = uWeather.x * exposed;
    float cover = uWeather.y * exposed;
    if (cover > 0.0) {
        float grain = dot(base.rgb, vec3(0.3, 0.5, 0.2));
        base.rgb = mix(base.rgb, vec3(0.86, 0.89, 0.94) + (grain - 0.4) * 0.18, cover * 0.92);
    }
    base.rgb *= 1.0 - 0.4 * wet;
    // Snow scatters the light of the whole sky: it stays bright under clouds.
    light += vec3(0.3) * cover;
    vec3 shine = vec3(0.0);
    vec3 toEye = normalize(uEye - vWorld);
#endif
#if LIGHTS > 0
    for (int i = 0; i < LIGHTS; ++i) {
        float nl = max(dot(n, -uLightDir[i]), 0.0);
#if SHADOW_LIGHT >= 0
        if (i == SHADOW_LIGHT && nl > 0.0) nl *= sunShadow(n, nl);
#endif
        light += uLightColor[i] * nl;
#if WEATHER
        if (wet > 0.0 && nl > 0.0) {
            vec3 h = normalize(toEye - uLightDir[i]);
            shine += uLightColor[i] * pow(max(dot(n, h), 0.0), 48.0) * wet * 1.6;
        }
#endif
    }
#endif
    vec3 rgb = base.rgb * light + base.rgb * vEmission;
#if WEATHER
    rgb += shine;
    if (wet > 0.0) {
        // A wet road mirrors the sky, most at grazing angles.
        float f = 0.04 + 0.96 * pow(1.0 - max(dot(n, toEye), 0.0), 5.0);
        rgb = mix(rgb, uSky, clamp(f * wet * 1.3 + 0.12 * wet, 0.0, 0.85));
    }
#endif
#if FOG
    rgb = mix(uFog.rgb, rgb, exp(-uFog.w * distance(vWorld, uEye)));
#endif
    oColor = vec4(rgb, base.a);
}
)";

const char* kDepthVs = R"(#version 300 es
layout(location = 0) in vec3 aPos;
layout(location = 3) in vec4 iRow0;
layout(location = 4) in vec4 iRow1;
layout(location = 5) in vec4 iRow2;
uniform mat4 uViewProj;
void main() {
    vec4 p = vec4(aPos, 1.0);
    gl_Position = uViewProj * vec4(dot(iRow0, p), dot(iRow1, p), dot(iRow2, p), 1.0);
}
)";

const char* kDepthFs = R"(#version 300 es
precision mediump float;
out vec4 oColor;
void main() { oColor = vec4(1.0); }
)";

const char* kParticleVs = R"(#version 300 es
layout(location = 0) in vec2 aCorner;
layout(location = 1) in vec4 aPosWidth;
layout(location = 2) in vec2 aHeightStreak;
layout(location = 3) in vec4 aColor;
uniform mat4 uViewProj;
uniform vec3 uRight;
uniform vec3 uUp;
out vec2 vUv;
out vec4 vColor;
void main() {
    vec3 up = aHeightStreak.y > 0.5 ? vec3(0.0, 1.0, 0.0) : uUp;
    vec3 p = aPosWidth.xyz + uRight * (aCorner.x * aPosWidth.w * 0.5) + up * (aCorner.y * aHeightStreak.x * 0.5);
    vUv = aCorner * 0.5 + 0.5;
    vColor = aColor;
    gl_Position = uViewProj * vec4(p, 1.0);
}
)";

const char* kParticleFs = R"(#version 300 es
precision mediump float;
in vec2 vUv;
in vec4 vColor;
uniform sampler2D uSprite;
out vec4 oColor;
void main() { oColor = vec4(vColor.rgb, vColor.a * texture(uSprite, vUv).r); }
)";

const char* k2dVs = R"(#version 300 es
layout(location = 0) in vec2 aPos;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
uniform vec2 uScreen;
uniform float uDepth;
out vec2 vUv;
out vec4 vColor;
void main() {
    vUv = aUv;
    vColor = aColor;
    gl_Position = vec4(aPos.x / uScreen.x * 2.0 - 1.0, 1.0 - aPos.y / uScreen.y * 2.0, uDepth, 1.0);
}
)";

// The 2D layer's three kinds of quad, each its own program (a software
// rasteriser would pay at every pixel for the branches not taken): flat
// colour (MODE 0: rectangles, gradients), a picture times its tint (1), a
// glyph's coverage times its tint (2).
const char* k2dFs = R"(
precision mediump float;
in vec2 vUv;
in vec4 vColor;
uniform sampler2D uTex;
out vec4 oColor;
void main() {
#if MODE == 1
    oColor = vColor * texture(uTex, vUv);
#elif MODE == 2
    oColor = vec4(vColor.rgb, vColor.a * texture(uTex, vUv).r);
#else
    oColor = vColor;
#endif
}
)";

// A triangle over the whole screen, without vertex data.
const char* kScreenVs = R"(#version 300 es
out vec2 vUv;
void main() {
    vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
    vUv = p;
    gl_Position = vec4(p * 2.0 - 1.0, 0.0, 1.0);
}
)";

// Fast approximate antialiasing: where the light changes sharply across a
// pixel's corners, the picture is blurred along the edge, not across it.
const char* kSmoothFs = R"(#version 300 es
precision mediump float;
in vec2 vUv;
uniform sampler2D uScene;
uniform vec2 uTexel;
out vec4 oColor;
float luma(vec3 c) { return dot(c, vec3(0.299, 0.587, 0.114)); }
void main() {
    vec3 m = texture(uScene, vUv).rgb;
    float lm = luma(m);
    float nw = luma(texture(uScene, vUv + vec2(-1.0, -1.0) * uTexel).rgb);
    float ne = luma(texture(uScene, vUv + vec2(1.0, -1.0) * uTexel).rgb);
    float sw = luma(texture(uScene, vUv + vec2(-1.0, 1.0) * uTexel).rgb);
    float se = luma(texture(uScene, vUv + vec2(1.0, 1.0) * uTexel).rgb);
    float lo = min(lm, min(min(nw, ne), min(sw, se)));
    float hi = max(lm, max(max(nw, ne), max(sw, se)));
    if (hi - lo < max(0.0312, hi * 0.125)) {
        oColor = vec4(m, 1.0);
        return;
    }
    vec2 dir = vec2(-((nw + ne) - (sw + se)), (nw + sw) - (ne + se));
    float reduce = max((nw + ne + sw + se) * 0.03125, 1.0 / 128.0);
    float k = 1.0 / (min(abs(dir.x), abs(dir.y)) + reduce);
    dir = clamp(dir * k, vec2(-8.0), vec2(8.0)) * uTexel;
    vec3 a = 0.5 * (texture(uScene, vUv + dir * (1.0 / 3.0 - 0.5)).rgb + texture(uScene, vUv + dir * (2.0 / 3.0 - 0.5)).rgb);
    vec3 b = a * 0.5 + 0.25 * (texture(uScene, vUv - dir * 0.5).rgb + texture(uScene, vUv + dir * 0.5).rgb);
    float lb = luma(b);
    oColor = vec4(lb < lo || lb > hi ? a : b, 1.0);
}
)";

GLuint compile(GLenum type, const char* source, std::string& error) {
    GLuint s = glCreateShader(type);
    glShaderSource(s, 1, &source, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[1024] = {};
        glGetShaderInfoLog(s, sizeof log, nullptr, log);
        error = std::string("a shader does not compile: ") + log;
        for (char& c : error)
            if (c == '\n') c = ' ';
        glDeleteShader(s);
        return 0;
    }
    return s;
}

GLuint program(const char* vs, const char* fs, std::string& error) {
    const GLuint v = compile(GL_VERTEX_SHADER, vs, error);
    if (!v) return 0;
    const GLuint f = compile(GL_FRAGMENT_SHADER, fs, error);
    if (!f) {
        glDeleteShader(v);
        return 0;
    }
    const GLuint p = glCreateProgram();
    glAttachShader(p, v);
    glAttachShader(p, f);
    glLinkProgram(p);
    glDeleteShader(v);
    glDeleteShader(f);
    GLint ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[1024] = {};
        glGetProgramInfoLog(p, sizeof log, nullptr, log);
        error = std::string("the shaders do not link: ") + log;
        glDeleteProgram(p);
        return 0;
    }
    return p;
}

struct Vertex2d {
    float x, y, u, v, r, g, b, a;
};

struct ParticleInstance {
    float x, y, z, width, height, streak, r, g, b, a;
};

struct MeshInstance {
    float rows[12];
    float color[4];
    float uv[4];
    float extra[4];
};
constexpr GLuint kFirstInstanceAttribute = 3, kInstanceAttributes = 6;

// Planes (a, b, c, d) of a projection's clip volume, normalised, inside
// where a x + b y + c z + d >= 0.
struct Planes {
    float p[6][4] = {};
    void from(const M4& m) {
        for (int i = 0; i < 6; ++i) {
            const int axis = i / 2;
            const float sign = i % 2 == 0 ? 1.0f : -1.0f;
            float len = 0;
            for (int c = 0; c < 4; ++c) p[i][c] = m.at(3, c) + sign * m.at(axis, c);
            for (int c = 0; c < 3; ++c) len += p[i][c] * p[i][c];
            len = std::sqrt(len);
            if (len > 1e-12f)
                for (float& v : p[i]) v /= len;
        }
    }
    bool touches(Vec3 c, float r) const {
        for (const auto& q : p)
            if (q[0] * c.x + q[1] * c.y + q[2] * c.z + q[3] < -r) return false;
        return true;
    }
};

}  // namespace

struct GlRenderer::Mesh {
    GLuint vao = 0, vbo = 0, ibo = 0;
    std::vector<MeshData::Slot> slots;
    Sphere bounds;
    Vec3 boxCentre, boxHalf;  // its bounding box in its own units
};

struct GlRenderer::Impl {
    GLuint depthProgram = 0, particleProgram = 0;
    // The lit meshes' shader in the variants frames have needed, by key.
    struct MeshVariant {
        GLuint program = 0;
        GLint viewProj, tex, ambient, lightDir, lightColor, shadowMap, shadowMat, normalOffset, eye, fog,
            weather, sky;
        int lights = 0;                // it has room for
        std::uint64_t setInScene = 0;  // the scene its uniforms were last set for
    };
    std::vector<std::pair<int, std::unique_ptr<MeshVariant>>> variants;
    MeshVariant* fallback = nullptr;  // built at the start: for a variant that cannot be built
    MeshVariant* current = nullptr;
    std::uint64_t scenes = 0;
    int dryKey = 0, wetKey = 0;  // this scene's variants for sheltered and weathered surfaces
    static constexpr int kTexturedKey = 1 << 8;
    static int variantKey(int lights, int shadowLight, bool weather, bool fog, bool textured) {
        return lights | (shadowLight + 1) << 3 | (weather ? 1 : 0) << 6 | (fog ? 1 : 0) << 7 | (textured ? kTexturedKey : 0);
    }
    MeshVariant* buildVariant(int key, std::string& error) {
        const int lights = key & 7, shadowLight = (key >> 3 & 7) - 1;
        const std::string fs = "#version 300 es\n#define LIGHTS " + std::to_string(lights) + "\n#define SHADOW_LIGHT " +
                               std::to_string(shadowLight) + "\n#define WEATHER " + std::to_string(key >> 6 & 1) +
                               "\n#define FOG " + std::to_string(key >> 7 & 1) + "\n#define TEXTURED " +
                               std::to_string(key >> 8 & 1) + "\n" + kMeshFs;
        const GLuint p = program(kMeshVs, fs.c_str(), error);
        if (!p) return nullptr;
        auto u = [p](const char* name) { return glGetUniformLocation(p, name); };
        auto v = std::make_unique<MeshVariant>(MeshVariant{
            p, u("uViewProj"), u("uTex"), u("uAmbient"), u("uLightDir"), u("uLightColor"),
            u("uShadowMap"), u("uShadowMat"), u("uNormalOffset"), u("uEye"), u("uFog"), u("uWeather"), u("uSky"), lights, 0});
        variants.emplace_back(key, std::move(v));
        return variants.back().second.get();
    }
    // The variant of `key`, built when first needed (the first one built if
    // it cannot be).
    MeshVariant& variant(int key) {
        for (auto& [k, v] : variants)
            if (k == key) return v->program ? *v : *fallback;
        std::string error;
        if (MeshVariant* v = buildVariant(key, error)) return *v;
        Log::error("GlRenderer: " + error);
        variants.emplace_back(key, std::make_unique<MeshVariant>(*fallback));  // asked for once
        variants.back().second->program = 0;
        return *fallback;
    }
    GLint depthViewProj = -1;
    int shadowSize = 2048;
    GLint particleViewProj = -1, particleRight = -1, particleUp = -1, particleSprite = -1;
    struct Program2d {
        GLuint program = 0;
        GLint screen = -1, tex = -1, depth = -1;
    } programs2d[3];  // by mode
    GLuint shadowFbo = 0, shadowTex = 0;
    GLuint vao2d = 0, vbo2d = 0;
    GLuint particleVao = 0, cornerVbo = 0, instanceVbo = 0, spriteTex = 0;
    GLuint meshInstanceVbo = 0;
    std::vector<std::unique_ptr<Mesh>> meshes;
    // The scene's own frame when it is smoothed.
    GLuint smoothProgram = 0, emptyVao = 0;
    GLint smoothScene = -1, smoothTexel = -1;
    // The smoothing pass's program, built when it is first chosen: neither
    // a GPU (multisampled) nor a software rasteriser (not smoothed) uses it
    // by default, and the window's first frame waits for what is built.
    bool smoothReady() {
        if (smoothProgram) return true;
        std::string error;
        smoothProgram = program(kScreenVs, kSmoothFs, error);
        if (!smoothProgram) return false;
        smoothScene = glGetUniformLocation(smoothProgram, "uScene");
        smoothTexel = glGetUniformLocation(smoothProgram, "uTexel");
        return true;
    }
    Smoothing smoothing = Smoothing::None;
    int wantSamples = 0, samples = 0;
    // A multisampled frame resolves onto the window's only when their
    // formats match: RGB where the window's frame has no alpha (a page's).
    GLenum sceneColourFormat = GL_RGBA8;
    // Whether the window's own frame has a depth buffer: without one the
    // scene is always drawn in a frame of its own, at full size if need be.
    bool windowDepth = true;
    GLuint sceneFbo = 0, sceneColour = 0, sceneColourTex = 0, sceneDepth = 0;
    int sceneWidth = 0, sceneHeight = 0;
    float sceneScale = 1;
    int drawnWidth = 1, drawnHeight = 1;  // of the last scene
    bool inScene = false;
    Color clearColour;

    void dropSceneFrame() {
        if (sceneFbo) glDeleteFramebuffers(1, &sceneFbo);
        for (GLuint r : {sceneColour, sceneDepth})
            if (r) glDeleteRenderbuffers(1, &r);
        if (sceneColourTex) glDeleteTextures(1, &sceneColourTex);
        sceneFbo = sceneColour = sceneDepth = sceneColourTex = 0;
        sceneWidth = sceneHeight = 0;
    }
    // The size the scene is drawn at this frame.
    void sceneSize(int& w, int& h) const {
        const float k = smoothing == Smoothing::Multisample ? 1.0f : sceneScale;
        w = k >= 1 ? width : std::max(1, static_cast<int>(std::lround(static_cast<float>(width) * k)));
        h = k >= 1 ? height : std::max(1, static_cast<int>(std::lround(static_cast<float>(height) * k)));
    }
    // The scene's frame at the size it is drawn; false when it cannot be
    // had or is not needed (drawn straight into the window, where the
    // window's frame has a depth buffer).
    bool sceneFrame() {
        int w = 0, h = 0;
        sceneSize(w, h);
        if (smoothing == Smoothing::None && w == width && h == height && windowDepth) return false;
        if (sceneFbo && sceneWidth == w && sceneHeight == h) return true;
        dropSceneFrame();
        glGenFramebuffers(1, &sceneFbo);
        glBindFramebuffer(GL_FRAMEBUFFER, sceneFbo);
        glGenRenderbuffers(1, &sceneDepth);
        glBindRenderbuffer(GL_RENDERBUFFER, sceneDepth);
        if (smoothing == Smoothing::Multisample) {
            glRenderbufferStorageMultisample(GL_RENDERBUFFER, wantSamples, GL_DEPTH_COMPONENT24, w, h);
            glGenRenderbuffers(1, &sceneColour);
            glBindRenderbuffer(GL_RENDERBUFFER, sceneColour);
            glRenderbufferStorageMultisample(GL_RENDERBUFFER, wantSamples, sceneColourFormat, w, h);
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, sceneColour);
        } else {
            glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, w, h);
            glGenTextures(1, &sceneColourTex);
            glBindTexture(GL_TEXTURE_2D, sceneColourTex);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
            glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, sceneColourTex, 0);
        }
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, sceneDepth);
        const bool ok = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        if (!ok) {
            dropSceneFrame();
            if (smoothing == Smoothing::None) {
                sceneScale = 1;  // drawn straight into the window from now on
                if (!windowDepth) {
                    // Not asked for again each frame; nearer surfaces may
                    // not hide farther ones there.
                    Log::error("GlRenderer: the scene's own frame cannot be had; drawn in the window, without depth");
                    windowDepth = true;
                }
                return false;
            }
            smoothing = smoothing == Smoothing::Multisample && smoothReady() ? Smoothing::Approximate : Smoothing::None;
            samples = 0;
            return sceneFrame();
        }
        sceneWidth = w;
        sceneHeight = h;
        return true;
    }
    // The scene's frame onto the window's, scaled up to it when drawn smaller.
    void resolveScene() {
        if (!inScene) return;
        inScene = false;
        if (smoothing != Smoothing::Approximate) {
            glBindFramebuffer(GL_READ_FRAMEBUFFER, sceneFbo);
            glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
            const bool scaled = sceneWidth != width || sceneHeight != height;
            glBlitFramebuffer(0, 0, sceneWidth, sceneHeight, 0, 0, width, height, GL_COLOR_BUFFER_BIT,
                              scaled ? GL_LINEAR : GL_NEAREST);
            glBindFramebuffer(GL_FRAMEBUFFER, 0);
            glViewport(0, 0, width, height);
        } else {
            glBindFramebuffer(GL_FRAMEBUFFER, 0);
            glViewport(0, 0, width, height);
            glDisable(GL_DEPTH_TEST);
            glDisable(GL_CULL_FACE);
            glDisable(GL_BLEND);
            glUseProgram(smoothProgram);
            glUniform1i(smoothScene, 0);
            glUniform2f(smoothTexel, 1.0f / static_cast<float>(sceneWidth), 1.0f / static_cast<float>(sceneHeight));
            glActiveTexture(GL_TEXTURE0);
            glBindTexture(GL_TEXTURE_2D, sceneColourTex);
            glBindVertexArray(emptyVao);
            glDrawArrays(GL_TRIANGLES, 0, 3);
            glBindVertexArray(0);
        }
    }

    // The viewport of the 3D part: the scene's frame, or the window.
    void sceneViewport() const {
        if (inScene) glViewport(0, 0, sceneWidth, sceneHeight);
        else glViewport(0, 0, width, height);
    }

    int width = 1, height = 1;
    Camera camera;
    Environment env;
    std::vector<Surface> surfaces;
    std::vector<ParticleInstance> particles;
    M4 view, proj, viewProj;
    // Worked out once the camera and the lights are known.
    bool prepared = false;
    Planes viewPlanes, shadowPlanes;
    int shadowLight = -1, lightCount = 0;
    float nearClip = 0.3f, pixelsPerUnit = 1;
    M4 lightViewProj, shadowMat;
    float texelWorld = 0;
    // The frame's instances in the order drawn, and the draws over them.
    std::vector<MeshInstance> instances;
    std::vector<std::uint32_t> order;
    struct Run {
        const Mesh* mesh;
        std::uint32_t slot, first, count;
        unsigned texture;
        bool weathered;     // out in the open, where rain and snow fall
        bool low = false;   // below the eye
        float nearest = 0;  // its first surface's place in the order
    };
    // Of each surface: where it comes in the order of the view's opaque
    // ones (standing up into the view: its squared distance from the eye;
    // below the eye: its lowest point, negated), and whether below the eye.
    std::vector<float> distance;
    std::vector<std::uint8_t> low;
    std::vector<Run> shadowRuns, opaqueRuns, blendedRuns;

    std::vector<Vertex2d> batch;
    GLuint batchTexture = 0;
    int batchMode = 0;
    // The 2D background of the scene (its sky), kept from beginScene to
    // drawScene and drawn behind the opaque surfaces, at the far depth.
    struct Batch2d {
        int mode;
        GLuint texture;
        std::vector<Vertex2d> vertices;
    };
    bool keepingBackground = false;
    std::vector<Batch2d> background;
    // The 2D layer over a scene drawn in its own frame, kept from drawScene
    // to the frame's end and drawn once the scene is copied into the window.
    bool keepingOverlay = false;
    std::vector<Batch2d> overlay;

    void draw2d(int mode, GLuint texture, const std::vector<Vertex2d>& vertices, float depth) {
        // Flat colour wholly opaque (the ground under the sky, solid
        // panels) is written over what is there rather than blended with it.
        bool opaque = mode == 0;
        for (std::size_t i = 0; opaque && i < vertices.size(); ++i) opaque = vertices[i].a >= 1.0f;
        if (opaque) glDisable(GL_BLEND);
        else glEnable(GL_BLEND);
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        const Program2d& p = programs2d[std::clamp(mode, 0, 2)];
        glUseProgram(p.program);
        glUniform2f(p.screen, static_cast<float>(width), static_cast<float>(height));
        glUniform1i(p.tex, 0);
        glUniform1f(p.depth, depth);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, mode ? texture : 0);
        glBindVertexArray(vao2d);
        glBindBuffer(GL_ARRAY_BUFFER, vbo2d);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(Vertex2d)), vertices.data(),
                     GL_STREAM_DRAW);
        glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(vertices.size()));
        glBindVertexArray(0);
    }

    ~Impl() {
        for (auto& m : meshes) {
            glDeleteVertexArrays(1, &m->vao);
            glDeleteBuffers(1, &m->vbo);
            glDeleteBuffers(1, &m->ibo);
        }
        dropSceneFrame();
        for (auto& v : variants)
            if (v.second->program) glDeleteProgram(v.second->program);
        for (GLuint p : {depthProgram, particleProgram, smoothProgram})
            if (p) glDeleteProgram(p);
        for (const Program2d& p : programs2d)
            if (p.program) glDeleteProgram(p.program);
        glDeleteVertexArrays(1, &emptyVao);
        glDeleteFramebuffers(1, &shadowFbo);
        for (GLuint t : {shadowTex, spriteTex}) glDeleteTextures(1, &t);
        glDeleteVertexArrays(1, &vao2d);
        glDeleteVertexArrays(1, &particleVao);
        for (GLuint b : {vbo2d, cornerVbo, instanceVbo, meshInstanceVbo}) glDeleteBuffers(1, &b);
    }

    void prepare();

    // Appends the runs of `order` (indices into surfaces, sorted so that
    // equal mesh, slot and texture stand together) and their instances.
    void buildRuns(std::vector<Run>& runs, bool byTexture, bool oneEach) {
        runs.clear();
        for (std::uint32_t i : order) {
            const Surface& s = surfaces[i];
            const std::uint32_t slot = std::min<std::uint32_t>(s.slot, static_cast<std::uint32_t>(s.mesh->slots.size() - 1));
            const unsigned tex = byTexture ? s.texture : 0;
            const bool weathered = byTexture && s.weathered;
            const bool isLow = byTexture && !oneEach && low[i] != 0;
            if (oneEach || runs.empty() || runs.back().mesh != s.mesh || runs.back().slot != slot ||
                runs.back().texture != tex || runs.back().weathered != weathered || runs.back().low != isLow)
                runs.push_back({s.mesh, slot, static_cast<std::uint32_t>(instances.size()), 0, tex, weathered, isLow, 0});
            ++runs.back().count;
            MeshInstance in{};
            for (int r = 0; r < 3; ++r)
                for (int c = 0; c < 4; ++c) in.rows[r * 4 + c] = s.model[c * 4 + r];
            in.color[0] = s.color.r, in.color[1] = s.color.g, in.color[2] = s.color.b, in.color[3] = s.color.a;
            in.uv[0] = s.uvTransform.x, in.uv[1] = s.uvTransform.y, in.uv[2] = s.uvTransform.z, in.uv[3] = s.uvTransform.w;
            in.extra[0] = std::clamp(s.emission, 0.0f, 1.0f);
            in.extra[1] = s.weathered ? 1.0f : 0.0f;
            instances.push_back(in);
        }
    }

    // The scene's values, set once a scene in each variant it draws with.
    void useVariant(int key) {
        MeshVariant& v = variant(key);
        if (current == &v) return;
        current = &v;
        glUseProgram(v.program);
        if (v.setInScene == scenes) return;
        v.setInScene = scenes;
        glUniformMatrix4fv(v.viewProj, 1, GL_FALSE, viewProj.m);
        glUniform3f(v.ambient, env.ambient.r, env.ambient.g, env.ambient.b);
        float dirs[kMaxLights * 3] = {}, colours[kMaxLights * 3] = {};
        for (int i = 0; i < lightCount; ++i) {
            const auto& l = env.lights[static_cast<std::size_t>(i)];
            const Vec3 d = unit(l.travel);
            dirs[i * 3] = d.x, dirs[i * 3 + 1] = d.y, dirs[i * 3 + 2] = d.z;
            colours[i * 3] = l.color.r, colours[i * 3 + 1] = l.color.g, colours[i * 3 + 2] = l.color.b;
        }
        const int lights = std::min(lightCount, v.lights);
        if (lights > 0) {
            glUniform3fv(v.lightDir, lights, dirs);
            glUniform3fv(v.lightColor, lights, colours);
        }
        glUniformMatrix4fv(v.shadowMat, 1, GL_FALSE, shadowMat.m);
        glUniform1f(v.normalOffset, texelWorld * 1.5f);
        glUniform3f(v.eye, camera.eye.x, camera.eye.y, camera.eye.z);
        const bool fog = env.fog && env.fogDensity > 0;
        glUniform4f(v.fog, env.fogColor.r, env.fogColor.g, env.fogColor.b, fog ? env.fogDensity : 0.0f);
        glUniform2f(v.weather, std::clamp(env.wetness, 0.0f, 1.0f), std::clamp(env.snow, 0.0f, 1.0f));
        glUniform3f(v.sky, env.sky.r, env.sky.g, env.sky.b);
        glUniform1i(v.tex, 0);
        glUniform1i(v.shadowMap, 1);
    }

    std::size_t triangles = 0;  // sent in the drawRuns since it was last set to 0
    std::size_t drawRuns(const std::vector<Run>& runs, bool depthOnly) {
        std::size_t calls = 0;
        for (const Run& r : runs) {
            const MeshData::Slot& slot = r.mesh->slots[r.slot];
            if (slot.count == 0) continue;
            if (!depthOnly) {
                useVariant((r.weathered ? wetKey : dryKey) | (r.texture ? Impl::kTexturedKey : 0));
                glBindTexture(GL_TEXTURE_2D, r.texture);
            }
            glBindVertexArray(r.mesh->vao);
            glBindBuffer(GL_ARRAY_BUFFER, meshInstanceVbo);
            const auto stride = static_cast<GLsizei>(sizeof(MeshInstance));
            const std::uintptr_t base = static_cast<std::uintptr_t>(r.first) * sizeof(MeshInstance);
            for (GLuint a = 0; a < kInstanceAttributes; ++a)
                glVertexAttribPointer(kFirstInstanceAttribute + a, 4, GL_FLOAT, GL_FALSE, stride,
                                      reinterpret_cast<const void*>(base + a * 4 * sizeof(float)));
            glDrawElementsInstanced(
                GL_TRIANGLES, static_cast<GLsizei>(slot.count), GL_UNSIGNED_INT,
                reinterpret_cast<const void*>(static_cast<std::uintptr_t>(slot.first) * sizeof(std::uint32_t)),
                static_cast<GLsizei>(r.count));
            triangles += static_cast<std::size_t>(slot.count / 3) * r.count;
            ++calls;
        }
        return calls;
    }
};

GlRenderer::GlRenderer(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
GlRenderer::~GlRenderer() = default;

std::unique_ptr<GlRenderer> GlRenderer::create(std::string& error, int shadowSize) {
    auto impl = std::make_unique<Impl>();
    Impl& g = *impl;
    g.shadowSize = std::clamp(shadowSize, 256, 4096);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    GLint alphaBits = 8;
    glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_BACK, GL_FRAMEBUFFER_ATTACHMENT_ALPHA_SIZE, &alphaBits);
    g.sceneColourFormat = alphaBits > 0 ? GL_RGBA8 : GL_RGB8;
    GLint depthBits = 0;
    glGetIntegerv(GL_DEPTH_BITS, &depthBits);
    g.windowDepth = depthBits > 0;
    // Variants are built as frames need them; one of the menu's (one sun,
    // no weather, no fog, no picture) now, so that a shader that cannot be
    // built is known at once.
    g.fallback = g.buildVariant(Impl::variantKey(1, 0, false, false, false), error);
    if (g.fallback) g.depthProgram = program(kDepthVs, kDepthFs, error);
    if (g.depthProgram) g.particleProgram = program(kParticleVs, kParticleFs, error);
    for (int mode = 0; mode < 3 && g.particleProgram; ++mode) {
        const std::string fs = "#version 300 es\n#define MODE " + std::to_string(mode) + "\n" + k2dFs;
        Impl::Program2d& p = g.programs2d[mode];
        p.program = program(k2dVs, fs.c_str(), error);
        if (!p.program) return nullptr;
        p.screen = glGetUniformLocation(p.program, "uScreen");
        p.tex = glGetUniformLocation(p.program, "uTex");
        p.depth = glGetUniformLocation(p.program, "uDepth");
    }
    if (!g.particleProgram) return nullptr;
    glGenVertexArrays(1, &g.emptyVao);
    auto u = [](GLuint p, const char* name) { return glGetUniformLocation(p, name); };
    g.depthViewProj = u(g.depthProgram, "uViewProj");
    g.particleViewProj = u(g.particleProgram, "uViewProj");
    g.particleRight = u(g.particleProgram, "uRight");
    g.particleUp = u(g.particleProgram, "uUp");
    g.particleSprite = u(g.particleProgram, "uSprite");

    // The sun's shadow map: depth compared in the lookup, filtered. Sixteen
    // bits a texel: its depth spans a few hundred metres (the view's reach
    // and the casters behind it), so a step is a few millimetres, far finer
    // than the normal offset against acne; half the memory of 24 bits
    // (stored as 32), 2 MiB at 1024 texels a side, 8 MiB at 2048.
    glGenTextures(1, &g.shadowTex);
    glBindTexture(GL_TEXTURE_2D, g.shadowTex);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT16, g.shadowSize, g.shadowSize, 0, GL_DEPTH_COMPONENT,
                 GL_UNSIGNED_SHORT, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    glGenFramebuffers(1, &g.shadowFbo);
    glBindFramebuffer(GL_FRAMEBUFFER, g.shadowFbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, g.shadowTex, 0);
    const GLenum none = GL_NONE;
    glDrawBuffers(1, &none);
    glReadBuffer(GL_NONE);
    const bool shadowOk = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (!shadowOk) {
        error = "the shadow map cannot be drawn to";
        return nullptr;
    }

    glGenBuffers(1, &g.meshInstanceVbo);
    glGenVertexArrays(1, &g.vao2d);
    glGenBuffers(1, &g.vbo2d);
    glBindVertexArray(g.vao2d);
    glBindBuffer(GL_ARRAY_BUFFER, g.vbo2d);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex2d), reinterpret_cast<void*>(offsetof(Vertex2d, x)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex2d), reinterpret_cast<void*>(offsetof(Vertex2d, u)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, sizeof(Vertex2d), reinterpret_cast<void*>(offsetof(Vertex2d, r)));

    // Particles: one quad, drawn once per particle.
    const float corners[12] = {-1, -1, 1, -1, 1, 1, -1, -1, 1, 1, -1, 1};
    glGenVertexArrays(1, &g.particleVao);
    glBindVertexArray(g.particleVao);
    glGenBuffers(1, &g.cornerVbo);
    glBindBuffer(GL_ARRAY_BUFFER, g.cornerVbo);
    glBufferData(GL_ARRAY_BUFFER, sizeof corners, corners, GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
    glGenBuffers(1, &g.instanceVbo);
    glBindBuffer(GL_ARRAY_BUFFER, g.instanceVbo);
    const auto stride = static_cast<GLsizei>(sizeof(ParticleInstance));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(ParticleInstance, x)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(ParticleInstance, height)));
    glEnableVertexAttribArray(3);
    glVertexAttribPointer(3, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(ParticleInstance, r)));
    for (GLuint a : {1u, 2u, 3u}) glVertexAttribDivisor(a, 1);
    glBindVertexArray(0);

    // A particle's sprite: full in the middle, fading smoothly to nothing
    // at its edge, so that no particle shows as a square.
    const int n = 64;
    std::vector<std::uint8_t> sprite(static_cast<std::size_t>(n * n));
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            const float dx = (static_cast<float>(x) + 0.5f) / n * 2 - 1, dy = (static_cast<float>(y) + 0.5f) / n * 2 - 1;
            const float r = std::min(1.0f, std::sqrt(dx * dx + dy * dy));
            const float a = 1 - r * r * (3 - 2 * r);
            sprite[static_cast<std::size_t>(y * n + x)] = static_cast<std::uint8_t>(std::lround(a * 255));
        }
    glGenTextures(1, &g.spriteTex);
    glBindTexture(GL_TEXTURE_2D, g.spriteTex);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, n, n, 0, GL_RED, GL_UNSIGNED_BYTE, sprite.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    return std::unique_ptr<GlRenderer>(new GlRenderer(std::move(impl)));
}

const GlRenderer::Mesh* GlRenderer::upload(const MeshData& data) {
    auto m = std::make_unique<Mesh>();
    m->slots = data.slots;
    glGenVertexArrays(1, &m->vao);
    glBindVertexArray(m->vao);
    glGenBuffers(1, &m->vbo);
    glBindBuffer(GL_ARRAY_BUFFER, m->vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.vertices.size() * sizeof(MeshData::Vertex)),
                 data.vertices.data(), GL_STATIC_DRAW);
    const auto stride = static_cast<GLsizei>(sizeof(MeshData::Vertex));
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(MeshData::Vertex, position)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(MeshData::Vertex, normal)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(MeshData::Vertex, uv)));
    glGenBuffers(1, &m->ibo);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m->ibo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.indices.size() * sizeof(std::uint32_t)),
                 data.indices.data(), GL_STATIC_DRAW);
    // The instances' attributes: where they are read from is set at each draw.
    for (GLuint a = 0; a < kInstanceAttributes; ++a) {
        glEnableVertexAttribArray(kFirstInstanceAttribute + a);
        glVertexAttribDivisor(kFirstInstanceAttribute + a, 1);
    }
    glBindVertexArray(0);
    const Vec3 lo = data.boundsMin, hi = data.boundsMax;
    m->bounds.centre = (lo + hi) * 0.5f;
    m->bounds.radius = (hi - lo).length() * 0.5f;
    m->boxCentre = (lo + hi) * 0.5f;
    m->boxHalf = (hi - lo) * 0.5f;
    impl_->meshes.push_back(std::move(m));
    return impl_->meshes.back().get();
}

void GlRenderer::release(const Mesh* mesh) {
    auto& list = impl_->meshes;
    auto it = std::find_if(list.begin(), list.end(), [&](const auto& m) { return m.get() == mesh; });
    if (it == list.end()) return;
    glDeleteVertexArrays(1, &(*it)->vao);
    glDeleteBuffers(1, &(*it)->vbo);
    glDeleteBuffers(1, &(*it)->ibo);
    list.erase(it);
}

std::size_t GlRenderer::meshCount() const { return impl_->meshes.size(); }

std::uint32_t GlRenderer::slotCount(const Mesh* mesh) const {
    return mesh ? static_cast<std::uint32_t>(mesh->slots.size()) : 0;
}

GlRenderer::Sphere GlRenderer::bounds(const Mesh* mesh) const { return mesh ? mesh->bounds : Sphere{}; }

int GlRenderer::shadowSize() const { return impl_->shadowSize; }

bool GlRenderer::buildEveryVariant(std::string& error) {
    Impl& g = *impl_;
    for (int lights = 0; lights <= kMaxLights; ++lights)
        for (int sun = -1; sun < lights; ++sun)
            for (bool weather : {false, true})
                for (bool fog : {false, true})
                    for (bool textured : {false, true}) {
                        const int key = Impl::variantKey(lights, sun, weather, fog, textured);
                        bool built = false;
                        for (auto& [k, v] : g.variants) built = built || (k == key && v->program);
                        if (!built && !g.buildVariant(key, error)) return false;
                    }
    return true;
}

namespace {

// The next smaller level of a mipmap chain: each pixel the mean of the two
// by two below it (the last row or column of an odd size counted again).
void halve(const std::vector<std::uint8_t>& from, int w, int h, std::vector<std::uint8_t>& to, int& tw, int& th) {
    tw = std::max(1, w / 2);
    th = std::max(1, h / 2);
    to.resize(static_cast<std::size_t>(tw) * static_cast<std::size_t>(th) * 4);
    const auto at = [&](int x, int y, int c) {
        return static_cast<unsigned>(
            from[(static_cast<std::size_t>(std::min(y, h - 1)) * static_cast<std::size_t>(w) +
                  static_cast<std::size_t>(std::min(x, w - 1))) * 4 + static_cast<std::size_t>(c)]);
    };
    for (int y = 0; y < th; ++y)
        for (int x = 0; x < tw; ++x)
            for (int c = 0; c < 4; ++c) {
                const unsigned sum = at(2 * x, 2 * y, c) + at(2 * x + 1, 2 * y, c) + at(2 * x, 2 * y + 1, c) +
                                     at(2 * x + 1, 2 * y + 1, c);
                to[(static_cast<std::size_t>(y) * static_cast<std::size_t>(tw) + static_cast<std::size_t>(x)) * 4 +
                   static_cast<std::size_t>(c)] = static_cast<std::uint8_t>((sum + 2) / 4);
            }
}

}  // namespace

unsigned GlRenderer::texture(const RgbaImage& image, bool mipmaps) {
    GLuint t = 0;
    glGenTextures(1, &t);
    glBindTexture(GL_TEXTURE_2D, t);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, image.width, image.height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 image.pixels.data());
    // The smaller levels are built here rather than by the driver: a
    // software rasteriser would build its own by drawing, which costs it a
    // shader of its own, compiled (and kept) on the first picture loaded.
    int level = 0, w = image.width, h = image.height;
    std::vector<std::uint8_t> above, below;
    while (mipmaps && (w > 1 || h > 1)) {
        int bw = 0, bh = 0;
        halve(level == 0 ? image.pixels : above, w, h, below, bw, bh);
        glTexImage2D(GL_TEXTURE_2D, ++level, GL_RGBA8, bw, bh, 0, GL_RGBA, GL_UNSIGNED_BYTE, below.data());
        std::swap(above, below);
        w = bw;
        h = bh;
    }
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, level);
    // Each pixel from the nearest level, filtered within it: half the texel
    // reads of blending two levels, which a software rasteriser pays for
    // at every pixel; the step between levels hardly shows on the
    // game's pictures.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, mipmaps ? GL_LINEAR_MIPMAP_NEAREST : GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    return t;
}

unsigned GlRenderer::alphaTexture(int width, int height) {
    GLuint t = 0;
    glGenTextures(1, &t);
    glBindTexture(GL_TEXTURE_2D, t);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, width, height, 0, GL_RED, GL_UNSIGNED_BYTE, nullptr);
    // Glyphs are drawn at the size they were rendered: nearest keeps them crisp.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    return t;
}

void GlRenderer::updateAlphaTexture(unsigned texture, int width, int height, const std::uint8_t* pixels) {
    if (impl_->batchTexture == texture) flush();
    glBindTexture(GL_TEXTURE_2D, texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, height, GL_RED, GL_UNSIGNED_BYTE, pixels);
}

void GlRenderer::updateAlphaRect(unsigned texture, int x, int y, int width, int height, const std::uint8_t* pixels) {
    if (impl_->batchTexture == texture) flush();
    glBindTexture(GL_TEXTURE_2D, texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexSubImage2D(GL_TEXTURE_2D, 0, x, y, width, height, GL_RED, GL_UNSIGNED_BYTE, pixels);
}

void GlRenderer::deleteTexture(unsigned texture) {
    GLuint t = texture;
    if (t) glDeleteTextures(1, &t);
}

void GlRenderer::setSmoothing(Smoothing smoothing, int samples) {
    Impl& g = *impl_;
    g.dropSceneFrame();
    GLint most = 0;
    glGetIntegerv(GL_MAX_SAMPLES, &most);
    if (smoothing == Smoothing::Multisample && (samples < 2 || most < 2)) smoothing = Smoothing::Approximate;
    if (smoothing == Smoothing::Approximate && !g.smoothReady()) smoothing = Smoothing::None;
    g.smoothing = smoothing;
    g.wantSamples = std::min(samples, static_cast<int>(most));
    g.samples = smoothing == Smoothing::Multisample ? g.wantSamples : 0;
}

GlRenderer::Smoothing GlRenderer::smoothing() const { return impl_->smoothing; }
int GlRenderer::samples() const { return impl_->samples; }

void GlRenderer::setSceneScale(float scale) {
    impl_->sceneScale = std::isfinite(scale) ? std::clamp(scale, 0.25f, 1.0f) : 1.0f;
}
float GlRenderer::sceneScale() const { return impl_->smoothing == Smoothing::Multisample ? 1.0f : impl_->sceneScale; }
int GlRenderer::sceneWidth() const { return impl_->drawnWidth; }
int GlRenderer::sceneHeight() const { return impl_->drawnHeight; }

void GlRenderer::beginScene() {
    Impl& g = *impl_;
    finishFrame();
    g.keepingBackground = true;
    g.background.clear();
    if (!g.sceneFrame()) return;
    g.inScene = true;
    glBindFramebuffer(GL_FRAMEBUFFER, g.sceneFbo);
    g.sceneViewport();
    glDepthMask(GL_TRUE);
    glClearColor(g.clearColour.r, g.clearColour.g, g.clearColour.b, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

void GlRenderer::begin(int width, int height, Color clear) {
    Impl& g = *impl_;
    g.inScene = false;
    g.clearColour = clear;
    g.width = std::max(1, width);
    g.height = std::max(1, height);
    g.surfaces.clear();
    g.particles.clear();
    g.batch.clear();
    g.keepingBackground = false;
    g.background.clear();
    g.keepingOverlay = false;
    g.overlay.clear();
    g.prepared = false;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, g.width, g.height);
    glDepthMask(GL_TRUE);
    glClearColor(clear.r, clear.g, clear.b, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

void GlRenderer::setCamera(const Camera& camera) {
    impl_->camera = camera;
    impl_->prepared = false;
}
void GlRenderer::setEnvironment(const Environment& environment) {
    impl_->env = environment;
    impl_->prepared = false;
}
bool GlRenderer::inView(Vec3 centre, float radius) {
    impl_->prepare();
    return impl_->viewPlanes.touches(centre, radius);
}
bool GlRenderer::inShadowMap(Vec3 centre, float radius) {
    impl_->prepare();
    return impl_->shadowLight >= 0 && impl_->shadowPlanes.touches(centre, radius);
}
float GlRenderer::screenRadius(Vec3 centre, float radius) {
    Impl& g = *impl_;
    g.prepare();
    const float nearest = (centre - g.camera.eye).length() - radius;
    return nearest > g.nearClip ? radius * g.pixelsPerUnit / nearest : 1e9f;
}
void GlRenderer::add(const Surface& surface) {
    if (surface.mesh && !surface.mesh->slots.empty()) impl_->surfaces.push_back(surface);
}
void GlRenderer::addParticle(const Particle& p) {
    impl_->particles.push_back({p.position.x, p.position.y, p.position.z, p.width, p.height, p.streak ? 1.0f : 0.0f,
                                p.color.r, p.color.g, p.color.b, p.color.a});
}

void GlRenderer::Impl::prepare() {
    if (prepared) return;
    prepared = true;
    const Camera& cam = camera;
    const float aspect = static_cast<float>(width) / static_cast<float>(height);
    const float nearClip = std::max(0.01f, cam.nearClip), farClip = std::max(nearClip + 1, cam.farClip);
    view = lookAlong(cam.eye, cam.forward, cam.up);
    proj = perspective(std::clamp(cam.fovRadians, 0.05f, 3.0f), aspect, nearClip, farClip);
    viewProj = proj * view;
    viewPlanes.from(viewProj);
    // Pixels of the frame the scene is drawn into across a unit seen face
    // on at unit distance.
    this->nearClip = nearClip;
    pixelsPerUnit = static_cast<float>(inScene ? sceneHeight : height) * 0.5f /
                    std::tan(std::clamp(cam.fovRadians, 0.05f, 3.0f) / 2);

    // The sun: the first light that casts shadows.
    shadowLight = -1;
    lightCount = std::min<int>(kMaxLights, static_cast<int>(env.lights.size()));
    for (int i = 0; i < lightCount && shadowLight < 0; ++i)
        if (env.lights[static_cast<std::size_t>(i)].shadows) shadowLight = i;
    shadowMat = M4{};
    texelWorld = 0;
    if (shadowLight < 0) return;
    // Fitted to the part of the view where shadows are seen: a sphere
    // round the near slice of the frustum, so the map's size stays the
    // same as the camera turns, with its centre snapped to whole texels
    // so that shadow edges do not crawl as the camera moves.
    const float reach = std::min(farClip, 50.0f);
    const float t = std::tan(std::clamp(cam.fovRadians, 0.05f, 3.0f) / 2);
    const Vec3 f = unit(cam.forward);
    const float along = reach * 0.5f;
    const float radius = std::sqrt(along * along + (reach * t * aspect) * (reach * t * aspect) + (reach * t) * (reach * t));
    const Vec3 centre = cam.eye + f * along;
    const Vec3 travel = unit(env.lights[static_cast<std::size_t>(shadowLight)].travel);
    texelWorld = 2 * radius / static_cast<float>(shadowSize);
    const float back = radius + 150;  // casters between the sun and the view
    M4 lightView = lookAlong(Vec3{}, travel, Vec3{0, 1, 0});
    // Snap the centre in the light's own axes.
    const float cx = lightView.at(0, 0) * centre.x + lightView.at(0, 1) * centre.y + lightView.at(0, 2) * centre.z;
    const float cy = lightView.at(1, 0) * centre.x + lightView.at(1, 1) * centre.y + lightView.at(1, 2) * centre.z;
    const float cz = lightView.at(2, 0) * centre.x + lightView.at(2, 1) * centre.y + lightView.at(2, 2) * centre.z;
    lightView.at(0, 3) = -std::round(cx / texelWorld) * texelWorld;
    lightView.at(1, 3) = -std::round(cy / texelWorld) * texelWorld;
    lightView.at(2, 3) = -(cz - back);
    lightViewProj = ortho(radius, 0, back + radius) * lightView;
    shadowPlanes.from(lightViewProj);
    M4 bias;
    bias.at(0, 0) = bias.at(1, 1) = bias.at(2, 2) = 0.5f;
    bias.at(0, 3) = bias.at(1, 3) = bias.at(2, 3) = 0.5f;
    shadowMat = bias * lightViewProj;
}

void GlRenderer::drawScene() {
    Impl& g = *impl_;
    flush();
    g.keepingBackground = false;
    g.drawnWidth = g.inScene ? g.sceneWidth : g.width;
    g.drawnHeight = g.inScene ? g.sceneHeight : g.height;
    g.prepare();
    const Camera& cam = g.camera;
    const int shadowLight = g.shadowLight, lightCount = g.lightCount;
    const auto count = static_cast<std::uint32_t>(g.surfaces.size());
    g.instances.clear();
    auto byMesh = [&](bool byTexture) {
        return [&g, byTexture](std::uint32_t a, std::uint32_t b) {
            const Surface &x = g.surfaces[a], &y = g.surfaces[b];
            if (x.mesh != y.mesh) return x.mesh < y.mesh;
            if (x.slot != y.slot) return x.slot < y.slot;
            if (byTexture && x.texture != y.texture) return x.texture < y.texture;
            return a < b;
        };
    };
    // The shadow map's casters, grouped by mesh slot.
    g.order.clear();
    if (shadowLight >= 0)
        for (std::uint32_t i = 0; i < count; ++i)
            if (g.surfaces[i].castsShadow && g.surfaces[i].color.a >= 0.99f) g.order.push_back(i);
    std::sort(g.order.begin(), g.order.end(), byMesh(false));
    g.buildRuns(g.shadowRuns, false, false);
    lastShadowCasters_ = g.order.size();
    // The view's opaque surfaces in an order that finds most of what lies
    // behind hidden before it is shaded: first what stands up into the
    // view (its bounding box reaches the eye's height), nearest first;
    // then what lies below the eye (the ground, the road, what stands on
    // them), the highest first: seen from above, a higher layer covers the
    // lower ones. Within that, grouped by mesh slot and texture.
    g.order.clear();
    g.distance.resize(count);
    g.low.resize(count);
    const float eye[3] = {cam.eye.x, cam.eye.y, cam.eye.z};
    for (std::uint32_t i = 0; i < count; ++i) {
        const Surface& s = g.surfaces[i];
        // The box round the mesh, placed: its centre and half size on each axis.
        const float* m = s.model;
        const Vec3 bc = s.mesh->boxCentre, bh = s.mesh->boxHalf;
        float c[3], e[3], d2 = 0;
        for (int a = 0; a < 3; ++a) {
            c[a] = m[a] * bc.x + m[4 + a] * bc.y + m[8 + a] * bc.z + m[12 + a];
            e[a] = std::abs(m[a]) * bh.x + std::abs(m[4 + a]) * bh.y + std::abs(m[8 + a]) * bh.z;
            const float out = std::max(0.0f, std::abs(eye[a] - c[a]) - e[a]);
            d2 += out * out;
        }
        const bool below = c[1] + e[1] < eye[1];
        g.low[i] = below ? 1 : 0;
        g.distance[i] = below ? e[1] - c[1] : d2;
        if (s.inView && s.color.a >= 0.99f) g.order.push_back(i);
    }
    std::sort(g.order.begin(), g.order.end(), [&g](std::uint32_t a, std::uint32_t b) {
        const Surface &x = g.surfaces[a], &y = g.surfaces[b];
        if (x.mesh != y.mesh) return x.mesh < y.mesh;
        if (x.slot != y.slot) return x.slot < y.slot;
        if (x.texture != y.texture) return x.texture < y.texture;
        if (x.weathered != y.weathered) return y.weathered;
        if (g.low[a] != g.low[b]) return g.low[a] < g.low[b];
        return g.distance[a] < g.distance[b];
    });
    g.buildRuns(g.opaqueRuns, true, false);
    lastSurfaces_ = g.order.size();
    {
        // A run's first surface leads it.
        std::size_t at = 0;
        for (Impl::Run& r : g.opaqueRuns) {
            r.nearest = g.distance[g.order[at]];
            at += r.count;
        }
        std::stable_sort(g.opaqueRuns.begin(), g.opaqueRuns.end(), [](const Impl::Run& a, const Impl::Run& b) {
            return a.low != b.low ? a.low < b.low : a.nearest < b.nearest;
        });
        lastOpaqueOrder_.clear();
        for (const Impl::Run& r : g.opaqueRuns) lastOpaqueOrder_.push_back(r.mesh);
    }
    // The see-through ones from the farthest to the nearest, over them and
    // without hiding each other.
    std::vector<std::pair<float, std::uint32_t>> blended;
    for (std::uint32_t i = 0; i < count; ++i) {
        const Surface& s = g.surfaces[i];
        if (!s.inView || s.color.a >= 0.99f) continue;
        const Vec3 d = Vec3{s.model[12], s.model[13], s.model[14]} - cam.eye;
        blended.emplace_back(dot(d, d), i);
    }
    std::sort(blended.begin(), blended.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    g.order.clear();
    for (const auto& b : blended) g.order.push_back(b.second);
    g.buildRuns(g.blendedRuns, true, true);
    lastSurfaces_ += g.order.size();
    if (!g.instances.empty()) {
        glBindBuffer(GL_ARRAY_BUFFER, g.meshInstanceVbo);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(g.instances.size() * sizeof(MeshInstance)),
                     g.instances.data(), GL_STREAM_DRAW);
    }
    std::size_t calls = 0;
    lastShadowTriangles_ = 0;

    if (shadowLight >= 0) {
        glBindFramebuffer(GL_FRAMEBUFFER, g.shadowFbo);
        glViewport(0, 0, g.shadowSize, g.shadowSize);
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
        glDepthMask(GL_TRUE);
        glDisable(GL_BLEND);
        glDisable(GL_CULL_FACE);  // thin and open shapes cast too
        glClear(GL_DEPTH_BUFFER_BIT);
        glEnable(GL_POLYGON_OFFSET_FILL);
        glPolygonOffset(1.5f, 2.0f);
        glUseProgram(g.depthProgram);
        glUniformMatrix4fv(g.depthViewProj, 1, GL_FALSE, g.lightViewProj.m);
        g.triangles = 0;
        calls += g.drawRuns(g.shadowRuns, true);
        lastShadowTriangles_ = g.triangles;
        glDisable(GL_POLYGON_OFFSET_FILL);
        glBindFramebuffer(GL_FRAMEBUFFER, g.inScene ? g.sceneFbo : 0);
        g.sceneViewport();
    }

    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glFrontFace(GL_CCW);
    // The lit shader's variants for this scene: the weather's terms only
    // where it is wet or snowy and only for surfaces out in the open.
    ++g.scenes;
    g.current = nullptr;
    {
        const bool fog = g.env.fog && g.env.fogDensity > 0;
        const bool weather = g.env.wetness > 0 || g.env.snow > 0;
        g.dryKey = Impl::variantKey(lightCount, shadowLight, false, fog, false);
        g.wetKey = Impl::variantKey(lightCount, shadowLight, weather, fog, false);
    }
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, g.shadowTex);
    glActiveTexture(GL_TEXTURE0);

    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
    g.triangles = 0;
    calls += g.drawRuns(g.opaqueRuns, false);
    // The background after the opaque surfaces, at the far depth: only the
    // pixels none of them covers are shaded for it.
    glDepthMask(GL_FALSE);
    if (!g.background.empty()) {
        glDisable(GL_CULL_FACE);
        for (const Impl::Batch2d& b : g.background) g.draw2d(b.mode, b.texture, b.vertices, 1.0f);
        g.background.clear();
        glEnable(GL_CULL_FACE);
        g.current = nullptr;
    }
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    calls += g.drawRuns(g.blendedRuns, false);
    lastTriangles_ = g.triangles;

    if (!g.particles.empty()) {
        glDisable(GL_CULL_FACE);
        glUseProgram(g.particleProgram);
        glUniformMatrix4fv(g.particleViewProj, 1, GL_FALSE, g.viewProj.m);
        glUniform3f(g.particleRight, g.view.at(0, 0), g.view.at(0, 1), g.view.at(0, 2));
        glUniform3f(g.particleUp, g.view.at(1, 0), g.view.at(1, 1), g.view.at(1, 2));
        glUniform1i(g.particleSprite, 0);
        glBindTexture(GL_TEXTURE_2D, g.spriteTex);
        glBindVertexArray(g.particleVao);
        glBindBuffer(GL_ARRAY_BUFFER, g.instanceVbo);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(g.particles.size() * sizeof(ParticleInstance)),
                     g.particles.data(), GL_STREAM_DRAW);
        glDrawArraysInstanced(GL_TRIANGLES, 0, 6, static_cast<GLsizei>(g.particles.size()));
        ++calls;
    }
    lastDrawCalls_ = calls;
    glBindVertexArray(0);
    glDepthMask(GL_TRUE);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    if (g.inScene) {
        // The scene's frame goes to be drawn now. Its copy into the window
        // has to wait until it is drawn, so the copy comes at the frame's
        // end: the 2D layer over it is gathered meanwhile and drawn after
        // it. A software rasteriser draws the scene on its own threads
        // while this one lays out the widgets; a GPU starts on it sooner.
        glFlush();
        g.keepingOverlay = true;
    }
}

void GlRenderer::finishFrame() {
    Impl& g = *impl_;
    flush();
    if (!g.keepingOverlay) return;
    g.keepingOverlay = false;
    g.resolveScene();
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    for (const Impl::Batch2d& b : g.overlay) g.draw2d(b.mode, b.texture, b.vertices, 0.0f);
    g.overlay.clear();
}

namespace {
void pushQuad(std::vector<Vertex2d>& out, const Rect& r, float u0, float v0, float u1, float v1, Color c, Color c2) {
    const float x0 = r.x, y0 = r.y, x1 = r.x + r.w, y1 = r.y + r.h;
    out.push_back({x0, y0, u0, v0, c.r, c.g, c.b, c.a});
    out.push_back({x1, y0, u1, v0, c.r, c.g, c.b, c.a});
    out.push_back({x1, y1, u1, v1, c2.r, c2.g, c2.b, c2.a});
    out.push_back({x0, y0, u0, v0, c.r, c.g, c.b, c.a});
    out.push_back({x1, y1, u1, v1, c2.r, c2.g, c2.b, c2.a});
    out.push_back({x0, y1, u0, v1, c2.r, c2.g, c2.b, c2.a});
}
}  // namespace

void GlRenderer::rect(const Rect& r, Color c) { gradient(r, c, c); }

void GlRenderer::gradient(const Rect& r, Color top, Color bottom) {
    if (top.a <= 0 && bottom.a <= 0) return;
    Impl& g = *impl_;
    if (g.batchMode != 0 && !g.batch.empty()) flush();
    g.batchMode = 0;
    pushQuad(g.batch, r, 0, 0, 0, 0, top, bottom);
}

void GlRenderer::image(unsigned texture, const Rect& r, float u0, float v0, float u1, float v1, Color tint) {
    Impl& g = *impl_;
    if ((g.batchMode != 1 || g.batchTexture != texture) && !g.batch.empty()) flush();
    g.batchMode = 1;
    g.batchTexture = texture;
    pushQuad(g.batch, r, u0, v0, u1, v1, tint, tint);
}

void GlRenderer::glyphs(unsigned texture, const Rect& r, float u0, float v0, float u1, float v1, Color tint) {
    Impl& g = *impl_;
    if ((g.batchMode != 2 || g.batchTexture != texture) && !g.batch.empty()) flush();
    g.batchMode = 2;
    g.batchTexture = texture;
    pushQuad(g.batch, r, u0, v0, u1, v1, tint, tint);
}

void GlRenderer::flush() {
    Impl& g = *impl_;
    if (g.batch.empty()) return;
    if (g.keepingBackground || g.keepingOverlay) {
        (g.keepingBackground ? g.background : g.overlay).push_back({g.batchMode, g.batchTexture, std::move(g.batch)});
        g.batch.clear();
        return;
    }
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    g.draw2d(g.batchMode, g.batchTexture, g.batch, 0.0f);
    g.batch.clear();
}

void GlRenderer::readPixels(int width, int height, std::vector<std::uint32_t>& out) {
    finishFrame();
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    out.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const std::uint8_t* p = &rgba[(static_cast<std::size_t>(height - 1 - y) * static_cast<std::size_t>(width) +
                                           static_cast<std::size_t>(x)) * 4];
            out[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)] =
                0xff000000u | static_cast<std::uint32_t>(p[0]) << 16 | static_cast<std::uint32_t>(p[1]) << 8 | p[2];
        }
}

void placementMatrix(Vec3 position, Quat rotation, Vec3 size, float out[16]) {
    const Vec3 axes[3] = {rotation.rotate({1, 0, 0}) * size.x, rotation.rotate({0, 1, 0}) * size.y,
                          rotation.rotate({0, 0, 1}) * size.z};
    for (int c = 0; c < 3; ++c) {
        out[c * 4] = axes[c].x;
        out[c * 4 + 1] = axes[c].y;
        out[c * 4 + 2] = axes[c].z;
        out[c * 4 + 3] = 0;
    }
    out[12] = position.x, out[13] = position.y, out[14] = position.z, out[15] = 1;
}

}  // namespace vanride
