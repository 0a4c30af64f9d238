#pragma once

// The window's 3D scene graph on Irrlicht's scene manager, behind plain
// types. Irrlicht 1.8's scene headers do not compile as C++20 with g++, so
// this one file is built as C++17 and keeps them away from the rest of the
// renderer; this header must stay valid C++17.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace irr {
class IrrlichtDevice;
class IEventReceiver;
namespace video {
class ITexture;
}
namespace scene {
class IMesh;
class ISceneNode;
class ISceneManager;
class ICameraSceneNode;
}  // namespace scene
}  // namespace irr

namespace vanride {

struct IrrV3 {
    float x = 0, y = 0, z = 0;
};
struct IrrRgba {
    float r = 1, g = 1, b = 1, a = 1;
};

// Opens an Irrlicht device: `software` picks Irrlicht's own renderer,
// otherwise OpenGL. Null when the window cannot be had.
irr::IrrlichtDevice* openIrrDevice(bool software, int width, int height, bool fullscreen, bool vsync, bool stencil,
                                   irr::IEventReceiver* receiver);

// Reads a PNG (or any image Irrlicht knows) into 0xAARRGGBB pixels, row by
// row from the top; false when it cannot be read.
bool readImageFile(const std::string& file, int& width, int& height, std::vector<std::uint32_t>& pixels);

class IrrScene {
public:
    using Node = irr::scene::ISceneNode*;

    IrrScene(irr::IrrlichtDevice& device, bool stencilShadows);
    ~IrrScene();
    IrrScene(const IrrScene&) = delete;
    IrrScene& operator=(const IrrScene&) = delete;

    // Drops every node (a new scene is coming) and makes a fresh camera.
    void clear();

    // A primitive ("box", "sphere", "cylinder", "cone", "plane", centred,
    // unit size) or, when `file` is not empty, the mesh of that OBJ file.
    // Null when there is no such mesh. Meshes are kept for reuse.
    irr::scene::IMesh* mesh(const std::string& name, const std::string& file);

    Node addMesh(irr::scene::IMesh* mesh);
    void remove(Node node);
    void setVisible(Node node, bool visible);
    // Rotation as the images of the x, y and z axes (the rows of a matrix).
    void place(Node node, IrrV3 position, IrrV3 axisX, IrrV3 axisY, IrrV3 axisZ, IrrV3 scale);
    std::uint32_t materialCount(Node node);
    struct Surface {
        IrrRgba color;
        irr::video::ITexture* texture = nullptr;
        float offsetU = 0, offsetV = 0;
        float emission = 0;  // 0..1 of its own colour it gives off unlit: a lamp
        bool fog = true;
    };
    void setSurface(Node node, std::uint32_t slot, const Surface& surface);
    // Stencil shadow volume of a mesh node, made on first use.
    void setShadow(Node node, bool visible);

    Node addDirectionalLight();
    void setLight(Node node, IrrRgba diffuse, bool shadows);

    // kind: 0 rain, 1 snow, 2 splash, 3 dust.
    Node addParticles(int kind, IrrV3 area, float rate, IrrRgba color);

    void setCamera(IrrV3 eye, IrrV3 target, IrrV3 up, float nearClip, float farClip, float fovRadians, float aspect);
    void setAmbient(IrrRgba ambient);
    // Exponential fog of `density`; off draws none.
    void setFog(bool on, IrrRgba color, float density);
    bool fogOn() const { return fog_; }

    void drawAll();

private:
    irr::IrrlichtDevice& device_;
    irr::scene::ISceneManager* smgr_;
    irr::scene::ICameraSceneNode* camera_ = nullptr;
    bool stencil_;
    bool fog_ = false;
    std::map<std::string, irr::scene::IMesh*> meshes_;
    std::map<Node, Node> shadows_;
};

}  // namespace vanride
