/*
 * Drives Irrlicht's scene manager through plain values and node pointers: callers add nodes, place
 * them, set their surfaces, then draw. The nodes belong to the scene manager, while the class
 * keeps references to its meshes, which outlive a clear, and a map from mesh nodes to their shadow
 * volumes. Clearing ends every node pointer handed out and replaces the camera, so nodes and
 * camera settings have to be given again. Methods that take a node ignore a null one.
 */
#include "render/IrrScene.h"

#include <irrlicht/irrlicht.h>

#include <algorithm>
#include <cstdlib>

namespace vanride {

using namespace irr;

namespace {
// Clamped first, as a negative or too large float has no defined conversion to u32; the added half
// rounds to nearest, so 0.5 gives 127.5 + 0.5 = 128.
u32 channel(float v) { return static_cast<u32>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); }
video::SColor toColor(IrrRgba c) { return video::SColor(channel(c.a), channel(c.r), channel(c.g), channel(c.b)); }
core::vector3df toVec(IrrV3 v) { return {v.x, v.y, v.z}; }
}  // namespace

IrrlichtDevice* openIrrDevice(bool software, int width, int height, bool fullscreen, bool vsync, bool stencil,
                              IEventReceiver* receiver) {
    SIrrlichtCreationParameters p;
    p.DriverType = software ? video::EDT_BURNINGSVIDEO : video::EDT_OPENGL;
    p.WindowSize = core::dimension2du(static_cast<u32>(std::max(64, width)), static_cast<u32>(std::max(64, height)));
    p.Fullscreen = fullscreen;
    p.Vsync = vsync;
    p.Stencilbuffer = stencil;
    p.Bits = 32;
    p.AntiAlias = 0;
    p.EventReceiver = receiver;
    p.LoggingLevel = std::getenv("VANRIDE_IRRLICHT_LOG") ? ELL_INFORMATION : ELL_NONE;
    return createDeviceEx(p);
}

// Decoding needs a video driver, so a device with the null driver is opened for this one file and
// dropped again. The outputs are written only once the image is decoded; on failure they keep what
// they held.
bool readImageFile(const std::string& file, int& width, int& height, std::vector<std::uint32_t>& pixels) {
    SIrrlichtCreationParameters p;
    p.DriverType = video::EDT_NULL;
    p.LoggingLevel = ELL_NONE;
    IrrlichtDevice* device = createDeviceEx(p);
    if (!device) return false;
    video::IImage* img = device->getVideoDriver()->createImageFromFile(file.c_str());
    bool ok = img != nullptr;
    if (img) {
        const auto size = img->getDimension();
        width = static_cast<int>(size.Width);
        height = static_cast<int>(size.Height);
        pixels.resize(static_cast<std::size_t>(size.Width) * size.Height);
        for (u32 y = 0; y < size.Height; ++y)
            for (u32 x = 0; x < size.Width; ++x) pixels[static_cast<std::size_t>(y) * size.Width + x] = img->getPixel(x, y).color;
        img->drop();
    }
    device->drop();
    return ok;
}

IrrScene::IrrScene(IrrlichtDevice& device, bool stencilShadows)
    : device_(device), smgr_(device.getSceneManager()), stencil_(stencilShadows) {
    smgr_->setShadowColor(video::SColor(110, 0, 0, 0));
    clear();
}

IrrScene::~IrrScene() {
    smgr_->clear();
    for (auto& entry : meshes_)
        if (entry.second) entry.second->drop();
}

// shadows_ and camera_ point into the scene being emptied, so both are renewed at once. The cached
// meshes stay for the next scene.
void IrrScene::clear() {
    smgr_->clear();
    shadows_.clear();
    camera_ = smgr_->addCameraSceneNode();
}

scene::IMesh* IrrScene::mesh(const std::string& name, const std::string& file) {
    // The prefix keeps a file called "box" apart from the primitive of that name.
    const std::string key = file.empty() ? name : "file:" + file;
    auto found = meshes_.find(key);
    if (found != meshes_.end()) return found->second;
    const scene::IGeometryCreator* geo = smgr_->getGeometryCreator();
    scene::IMesh* m = nullptr;
    if (!file.empty()) {
        if (scene::IAnimatedMesh* am = smgr_->getMesh(file.c_str())) {
            m = am->getMesh(0);
            // This mesh belongs to Irrlicht's own animated mesh; grabbing it gives the cache a
            // reference to match the drop in the destructor.
            if (m) m->grab();
        }
    } else if (name == "box") {
        m = geo->createCubeMesh(core::vector3df(1, 1, 1));
    } else if (name == "sphere") {
        m = geo->createSphereMesh(0.5f, 24, 16);
    } else if (name == "cylinder" || name == "cone") {
        m = name == "cylinder" ? geo->createCylinderMesh(0.5f, 1, 20, video::SColor(255, 255, 255, 255), true)
                               : geo->createConeMesh(0.5f, 1, 20);
        // Irrlicht builds them from y = 0 up; ours stand on their centre.
        core::matrix4 down;
        down.setTranslation({0, -0.5f, 0});
        if (m) smgr_->getMeshManipulator()->transform(m, down);
    } else if (name == "plane") {
        // In tiles, so that fog, which is worked out at the corners, also
        // reaches the middle of a wide ground right.
        m = geo->createPlaneMesh(core::dimension2df(1.0f / 48, 1.0f / 48), core::dimension2du(48, 48));
    }
    if (m) smgr_->getMeshManipulator()->recalculateNormals(m, true);
    // A failure is stored too, as null, so a missing file is not tried again on each request.
    meshes_[key] = m;
    return m;
}

IrrScene::Node IrrScene::addMesh(scene::IMesh* m) { return m ? smgr_->addMeshSceneNode(m) : nullptr; }

void IrrScene::remove(Node node) {
    if (!node) return;
    // Erased before the node can be freed: a later node at the same address would otherwise be
    // matched with the old shadow.
    shadows_.erase(node);
    node->remove();
}

void IrrScene::setVisible(Node node, bool visible) {
    if (node) node->setVisible(visible);
}

// An Irrlicht node stores its turn as Euler angles, so the axes become matrix rows and then
// degrees. They carry rotation only and should be of unit length and at right angles; size goes in
// `scale`.
void IrrScene::place(Node node, IrrV3 p, IrrV3 x, IrrV3 y, IrrV3 z, IrrV3 scale) {
    if (!node) return;
    core::matrix4 m;
    m[0] = x.x, m[1] = x.y, m[2] = x.z;
    m[4] = y.x, m[5] = y.y, m[6] = y.z;
    m[8] = z.x, m[9] = z.y, m[10] = z.z;
    node->setPosition(toVec(p));
    node->setRotation(m.getRotationDegrees());
    node->setScale(toVec(scale));
}

std::uint32_t IrrScene::materialCount(Node node) { return node ? node->getMaterialCount() : 0; }

void IrrScene::setSurface(Node node, std::uint32_t slot, const Surface& s) {
    if (!node || slot >= node->getMaterialCount()) return;
    video::SMaterial& mat = node->getMaterial(slot);
    const video::SColor c = toColor(s.color);
    mat.Lighting = true;
    mat.ColorMaterial = video::ECM_NONE;
    mat.DiffuseColor = c;
    mat.AmbientColor = c;
    const float glow = std::clamp(s.emission, 0.0f, 1.0f);
    mat.EmissiveColor = toColor({s.color.r * glow, s.color.g * glow, s.color.b * glow, 1});
    mat.SpecularColor = video::SColor(255, 0, 0, 0);
    // Scaling a node changes the length of its normals, which would make scaled meshes too bright
    // or too dark.
    mat.NormalizeNormals = true;
    mat.FogEnable = s.fog;
    mat.BackfaceCulling = true;
    mat.setTexture(0, s.texture);
    if (s.texture) mat.getTextureMatrix(0).setTextureTranslate(s.offsetU, s.offsetV);
}

// The cast needs a node from addMesh, not a light or particles. Hiding a shadow that was never
// made builds nothing, and a null from Irrlicht is remembered, so creation is tried once per node.
void IrrScene::setShadow(Node node, bool visible) {
    if (!node || !stencil_) return;
    auto it = shadows_.find(node);
    if (it == shadows_.end()) {
        if (!visible) return;
        auto* meshNode = static_cast<scene::IMeshSceneNode*>(node);
        scene::ISceneNode* shadow = meshNode->addShadowVolumeSceneNode();
        it = shadows_.emplace(node, shadow).first;
    }
    if (it->second) it->second->setVisible(visible);
}

// Irrlicht shines a directional light along its node's z axis, so place aims it through its third
// axis.
IrrScene::Node IrrScene::addDirectionalLight() {
    scene::ILightSceneNode* light = smgr_->addLightSceneNode();
    light->setLightType(video::ELT_DIRECTIONAL);
    return light;
}

void IrrScene::setLight(Node node, IrrRgba diffuse, bool shadows) {
    if (!node) return;
    auto* light = static_cast<scene::ILightSceneNode*>(node);
    video::SLight& data = light->getLightData();
    data.DiffuseColor = video::SColorf(diffuse.r, diffuse.g, diffuse.b, 1);
    data.AmbientColor = video::SColorf(0, 0, 0, 1);
    data.SpecularColor = video::SColorf(0, 0, 0, 1);
    light->enableCastShadow(shadows);
}

// Speeds are in units per millisecond: rain covers 0.03 * 900 = 27 units in its life, snow 0.004 *
// 4000 = 16. Kinds 0 and 1 start in the upper part of the area, from 8 to 20 for a height of 20;
// the others start within 0.2 of its bottom. Rain uses the values set before the switch.
IrrScene::Node IrrScene::addParticles(int kind, IrrV3 a, float rate, IrrRgba color) {
    scene::IParticleSystemSceneNode* ps = smgr_->addParticleSystemSceneNode(false);
    const bool falls = kind == 0 || kind == 1;
    const core::aabbox3df box = falls ? core::aabbox3df(-a.x / 2, a.y * 0.4f, -a.z / 2, a.x / 2, a.y, a.z / 2)
                                      : core::aabbox3df(-a.x / 2, 0, -a.z / 2, a.x / 2, 0.2f, a.z / 2);
    core::vector3df direction(0, -0.03f, 0);
    core::dimension2df size(0.04f, 0.5f);
    u32 life = 900;
    s32 spread = 0;
    switch (kind) {
        case 1: direction = {0, -0.004f, 0}; size = {0.12f, 0.12f}; life = 4000; break;
        case 2: direction = {0, 0.006f, 0}; size = {0.15f, 0.15f}; life = 500; spread = 40; break;
        case 3: direction = {0.003f, 0.001f, 0}; size = {0.4f, 0.4f}; life = 3000; break;
        default: break;
    }
    const video::SColor c = toColor(color);
    // The fraction is cut off, so a rate below 1 emits nothing.
    const u32 perSecond = static_cast<u32>(std::clamp(rate, 0.0f, 5000.0f));
    scene::IParticleEmitter* em =
        ps->createBoxEmitter(box, direction, perSecond, perSecond, c, c, life, life, spread, size, size);
    ps->setEmitter(em);
    em->drop();
    if (kind == 2) {
        // Over 300 ms the upward 0.006 turns into a fall of 0.02, so a splash rises briefly and
        // drops for the rest of its 500 ms.
        scene::IParticleAffector* g = ps->createGravityAffector({0, -0.02f, 0}, 300);
        ps->addAffector(g);
        g->drop();
    }
    // The second half of each life is spent fading, the last 450 ms for rain.
    scene::IParticleAffector* fade = ps->createFadeOutParticleAffector(video::SColor(0, 0, 0, 0), life / 2);
    ps->addAffector(fade);
    fade->drop();
    video::SMaterial& mat = ps->getMaterial(0);
    mat.Lighting = false;
    // Without depth writes, a see-through particle cannot hide what is drawn behind it later.
    mat.ZWriteEnable = false;
    mat.MaterialType = video::EMT_TRANSPARENT_VERTEX_ALPHA;
    return ps;
}

void IrrScene::setCamera(IrrV3 eye, IrrV3 target, IrrV3 up, float nearClip, float farClip, float fov, float aspect) {
    camera_->setPosition(toVec(eye));
    camera_->setUpVector(toVec(up));
    camera_->setTarget(toVec(target));
    camera_->setNearValue(nearClip);
    camera_->setFarValue(farClip);
    camera_->setFOV(fov);
    camera_->setAspectRatio(aspect);
}

void IrrScene::setAmbient(IrrRgba a) { smgr_->setAmbientLight(video::SColorf(a.r, a.g, a.b, 1)); }

// Off is sent as a density of 0, at which exponential fog has no effect, so surfaces may keep
// their fog flag. The 0 and 1000 are a range for linear fog and do nothing here.
void IrrScene::setFog(bool on, IrrRgba color, float density) {
    fog_ = on && density > 0;
    device_.getVideoDriver()->setFog(toColor(color), video::EFT_FOG_EXP, 0, 1000, fog_ ? density : 0, true, false);
}

void IrrScene::drawAll() { smgr_->drawAll(); }

}  // namespace vanride
