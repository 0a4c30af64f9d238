#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/Component.h"
#include "platform/Material.h"
#include "platform/Math.h"

namespace vanride {

// A drawn mesh with one material per slot. `mesh` names a primitive,
// "box", "cylinder", "sphere", "cone" or "plane", centred on the object and
// stretched to `size` metres (x, y, z; a cylinder or cone stands along y, a
// plane lies flat), or an OBJ file of the content folder ("meshes/van.obj"),
// scaled by `size`. An empty mesh draws nothing.
class MeshRenderer : public Component {
public:
    std::string mesh;
    Vec3 size{1, 1, 1};
    bool castShadows = false;
    std::vector<const Material*> materials;

    // Per-slot overrides that leave the shared material untouched.
    struct PropertyBlock {
        std::map<std::string, float> floats;
        std::map<std::string, Color> colors;
        // "_MainTex_ST": the main texture's scale (x, y) and offset (z, w).
        std::map<std::string, Vec4> vectors;
    };
    std::map<int, PropertyBlock> propertyBlocks;

    // Own copy of the first material, made on first use, as editing a
    // renderer's material must not change every other user of it.
    Material& ownMaterial() {
        if (!own_) {
            own_ = materials.empty() || !materials[0] ? Material{} : *materials[0];
            ownSet_ = true;
        }
        if (materials.empty()) materials.push_back(nullptr);
        materials[0] = &*own_;
        return *own_;
    }
    bool hasOwnMaterial() const { return ownSet_; }

private:
    std::optional<Material> own_;
    bool ownSet_ = false;
};

}  // namespace vanride
