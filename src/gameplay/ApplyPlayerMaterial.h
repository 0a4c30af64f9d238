#pragma once

#include <cstdint>
#include <vector>

#include "core/Warnings.h"
#include "platform/Behaviour.h"
#include "platform/Describe.h"
#include "platform/Material.h"
#include "platform/MeshRenderer.h"
#include "platform/SceneObject.h"
#include "platform/TimedSequence.h"

namespace vanride {

// The materials of one mesh renderer's slots, in slot order.
struct MeshMaterialSet {
    static constexpr const char* recordName = "MeshMaterialSet";
    std::vector<const Material*> materialsForMesh;

    static void describe(Describe<MeshMaterialSet>& d);
};

// The two paint variants that cost a rewarded advert (variant 1 is the
// van's own paint and has no member).
enum class MaterialType : std::int32_t { Type2 = 1, Type3 = 2 };

// The van's paint in a level: variant 1 when the level starts, variants 2
// and 3 for one rewarded advert per use. Works on whichever of the four
// rigs is active; the paint is never stored.
class ApplyPlayerMaterial : public Behaviour {
public:
    // Designer fields, in declaration order.
    std::vector<SceneObject*> Players;  // the four rigs, in rig order
    std::vector<MeshRenderer*> player1Meshes;
    std::vector<MeshMaterialSet> player1MaterialType1, player1MaterialType2, player1MaterialType3;
    std::vector<MeshRenderer*> player2Meshes;
    std::vector<MeshMaterialSet> player2MaterialType1, player2MaterialType2, player2MaterialType3;
    std::vector<MeshRenderer*> player3Meshes;
    std::vector<MeshMaterialSet> player3MaterialType1, player3MaterialType2, player3MaterialType3;
    std::vector<MeshRenderer*> player4Meshes;
    std::vector<MeshMaterialSet> player4MaterialType1, player4MaterialType2, player4MaterialType3;

    // Set by the code: the index into Players of the rig being painted.
    std::int32_t activePlayerIndex = 0;

    static void describe(Describe<ApplyPlayerMaterial>& d);

    void onStart() override;

    void CheckActivePlayerAndApplyMaterials_Type1();
    void CheckActivePlayerAndApplyMaterials_Type2();
    void CheckActivePlayerAndApplyMaterials_Type3();
    void HandleMaterialApplication(MaterialType type);
    TimedSequence NoInt();
    void ApplyMaterialByType(std::int32_t typeIndex);
    void ApplyActivePlayerMaterialType2();
    void ApplyActivePlayerMaterialType3();
    void ApplyMaterialType1();
    void ApplyMaterialType2();
    void ApplyMaterialType3();
    void ApplyMaterialToMeshes(const std::vector<MeshRenderer*>& meshes, const std::vector<MeshMaterialSet>& materialSet);
    void SetActivePlayer(std::int32_t playerIndex);

private:
    // Sets activePlayerIndex to the first rig active in the hierarchy.
    bool findActivePlayer();
    // Variant 1 to 3 (0 to 2 here) on the rig activePlayerIndex.
    void applyVariant(int variant);
    Warnings warnings_;
};

}  // namespace vanride
