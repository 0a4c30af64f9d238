#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/Component.h"
#include "platform/Material.h"

namespace vanride {

// A drawn mesh with one material per slot.
class MeshRenderer : public Component {
public:
    std::string mesh;
    std::vector<const Material*> materials;

    // Per-slot overrides that leave the shared material untouched.
    struct PropertyBlock {
        std::map<std::string, float> floats;
        std::map<std::string, Color> colors;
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
