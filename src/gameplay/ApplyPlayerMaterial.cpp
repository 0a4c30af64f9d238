/*
 * Paints the renderers of whichever rig is active with one of three variants. Variant 1 goes on at
 * level start, while variants 2 and 3 first pass a network check and a rewarded advert, whose
 * callback does the painting. Each route finds the active rig, keeps its place in
 * activePlayerIndex, and lets applyVariant() turn rig and variant into field pointers through
 * kRigs. ApplyMaterialToMeshes() then pairs sets with renderers by position.
 */
#include "gameplay/ApplyPlayerMaterial.h"

#include <array>
#include <string>

#include "core/SceneRefs.h"
#include "platform/AdService.h"
#include "platform/Device.h"
#include "platform/Log.h"
#include "weather/WeatherController.h"

namespace vanride {

namespace {

using APM = ApplyPlayerMaterial;
using Sets = std::vector<MeshMaterialSet> APM::*;

constexpr double kNoInternetSeconds = 3;

// Each rig's renderers and its three variants.
struct RigPaint {
    // Pointers to members, so one constant table serves every instance; they are read with p.* or
    // this->* on the object at hand.
    std::vector<MeshRenderer*> APM::*meshes;
    std::array<Sets, 3> variants;
};
// Row order is rig order and must match Players, because applyVariant() uses the index found in
// Players to pick the row here.
const std::array<RigPaint, 4> kRigs{{
    {&APM::player1Meshes, {&APM::player1MaterialType1, &APM::player1MaterialType2, &APM::player1MaterialType3}},
    {&APM::player2Meshes, {&APM::player2MaterialType1, &APM::player2MaterialType2, &APM::player2MaterialType3}},
    {&APM::player3Meshes, {&APM::player3MaterialType1, &APM::player3MaterialType2, &APM::player3MaterialType3}},
    {&APM::player4Meshes, {&APM::player4MaterialType1, &APM::player4MaterialType2, &APM::player4MaterialType3}},
}};

}  // namespace

void MeshMaterialSet::describe(Describe<MeshMaterialSet>& d) {
    VANRIDE_FIELD(d, materialsForMesh);
}

void ApplyPlayerMaterial::describe(Describe<ApplyPlayerMaterial>& d) {
    VANRIDE_FIELD(d, Players);
    VANRIDE_FIELD(d, player1Meshes);
    VANRIDE_FIELD(d, player1MaterialType1);
    VANRIDE_FIELD(d, player1MaterialType2);
    VANRIDE_FIELD(d, player1MaterialType3);
    VANRIDE_FIELD(d, player2Meshes);
    VANRIDE_FIELD(d, player2MaterialType1);
    VANRIDE_FIELD(d, player2MaterialType2);
    VANRIDE_FIELD(d, player2MaterialType3);
    VANRIDE_FIELD(d, player3Meshes);
    VANRIDE_FIELD(d, player3MaterialType1);
    VANRIDE_FIELD(d, player3MaterialType2);
    VANRIDE_FIELD(d, player3MaterialType3);
    VANRIDE_FIELD(d, player4Meshes);
    VANRIDE_FIELD(d, player4MaterialType1);
    VANRIDE_FIELD(d, player4MaterialType2);
    VANRIDE_FIELD(d, player4MaterialType3);

    // Set i paints renderer i: a rig's variant that does not match its
    // renderers would be refused whole at run time.
    d.check([](const ApplyPlayerMaterial& p, ContentReport& r) {
        // The reported name is built from one-based numbers: with 3 renderers in player2Meshes and
        // 2 sets in the third variant, rig is 1 and v is 2, so the fault lands on
        // player2MaterialType3. The names must therefore stay equal to the fields described above.
        // A rig with no renderers and no sets passes, as both sizes are 0.
        for (std::size_t rig = 0; rig < kRigs.size(); ++rig) {
            const auto& meshes = p.*kRigs[rig].meshes;
            for (std::size_t v = 0; v < kRigs[rig].variants.size(); ++v) {
                const auto& sets = p.*kRigs[rig].variants[v];
                if (sets.size() == meshes.size()) continue;
                const std::string player = "player" + std::to_string(rig + 1);
                r.fault(player + "MaterialType" + std::to_string(v + 1),
                        "has " + std::to_string(sets.size()) + " material sets for the " +
                            std::to_string(meshes.size()) + " renderers of " + player + "Meshes; they must match");
            }
        }
    });

    VANRIDE_HANDLER(d, CheckActivePlayerAndApplyMaterials_Type1);
    VANRIDE_HANDLER(d, CheckActivePlayerAndApplyMaterials_Type2);
    VANRIDE_HANDLER(d, CheckActivePlayerAndApplyMaterials_Type3);
    VANRIDE_HANDLER(d, SetActivePlayer);
}

void ApplyPlayerMaterial::onStart() { CheckActivePlayerAndApplyMaterials_Type1(); }

// Takes the first match in list order. Unset entries are skipped but still count as places, so the
// index stays in step with kRigs. With no active rig, activePlayerIndex keeps its former value,
// which is why callers test the result before painting.
bool ApplyPlayerMaterial::findActivePlayer() {
    for (std::size_t i = 0; i < Players.size(); ++i) {
        if (Players[i] && Players[i]->activeInHierarchy()) {
            activePlayerIndex = static_cast<std::int32_t>(i);
            return true;
        }
    }
    return false;
}

void ApplyPlayerMaterial::CheckActivePlayerAndApplyMaterials_Type1() {
    if (!findActivePlayer()) {
        Log::warning("No active player found in Players. Make sure one player object is active.");
        return;
    }
    ApplyMaterialType1();
}

void ApplyPlayerMaterial::CheckActivePlayerAndApplyMaterials_Type2() { HandleMaterialApplication(MaterialType::Type2); }
void ApplyPlayerMaterial::CheckActivePlayerAndApplyMaterials_Type3() { HandleMaterialApplication(MaterialType::Type3); }

// Nothing is painted here. The paint follows from the reward callback, so when there is no ad
// service the press has no effect. The check for a connection comes first so that the player gets
// the panel instead of an advert request.
void ApplyPlayerMaterial::HandleMaterialApplication(MaterialType type) {
    if (!Device::instance().internetReachable()) {
        Log::warning("No internet connection, showing NoInternet panel.");
        startSequence(NoInt());
        return;
    }
    if (auto* ads = AdService::instance())
        ads->showRewarded([this, type] { ApplyMaterialByType(static_cast<std::int32_t>(type)); });
}

TimedSequence ApplyPlayerMaterial::NoInt() {
    // With no weather controller the panel stays null, and the sequence still runs its full wait.
    WeatherController* weather = warnings_.published(WeatherController::instance, "ApplyPlayerMaterial",
                                                     "WeatherController.instance", "no NoInternet panel to show.");
    SceneObject* panel = weather ? weather->NoInternet_Pannel : nullptr;
    show(panel);
    co_await seconds(kNoInternetSeconds);
    hide(panel);
}

// Accepts 1 and 2, the values of MaterialType. A 0 is reported as an error, since variant 1 is
// never bought through an advert.
void ApplyPlayerMaterial::ApplyMaterialByType(std::int32_t typeIndex) {
    switch (typeIndex) {
        case static_cast<std::int32_t>(MaterialType::Type3): ApplyActivePlayerMaterialType3(); break;
        case static_cast<std::int32_t>(MaterialType::Type2): ApplyActivePlayerMaterialType2(); break;
        default: Log::error("Invalid material type index in ApplyMaterialByType."); break;
    }
}

// The rig is looked up again after the advert: the van may have changed.
void ApplyPlayerMaterial::ApplyActivePlayerMaterialType2() {
    if (findActivePlayer()) ApplyMaterialType2();
}
void ApplyPlayerMaterial::ApplyActivePlayerMaterialType3() {
    if (findActivePlayer()) ApplyMaterialType3();
}

void ApplyPlayerMaterial::ApplyMaterialType1() { applyVariant(0); }
void ApplyPlayerMaterial::ApplyMaterialType2() { applyVariant(1); }
void ApplyPlayerMaterial::ApplyMaterialType3() { applyVariant(2); }

// variant is zero-based, and the log text adds 1 to give the number used in the method names. The
// rig index is checked against the four table rows because SetActivePlayer() stores any number it
// is given.
void ApplyPlayerMaterial::applyVariant(int variant) {
    if (activePlayerIndex < 0 || activePlayerIndex >= static_cast<std::int32_t>(kRigs.size())) {
        Log::warning("Invalid activePlayerIndex for ApplyMaterialType" + std::to_string(variant + 1) + ".");
        return;
    }
    const RigPaint& rig = kRigs[static_cast<std::size_t>(activePlayerIndex)];
    ApplyMaterialToMeshes(this->*rig.meshes, this->*rig.variants[static_cast<std::size_t>(variant)]);
}

void ApplyPlayerMaterial::ApplyMaterialToMeshes(const std::vector<MeshRenderer*>& meshes,
                                                const std::vector<MeshMaterialSet>& materialSet) {
    // Refuses the whole rig before touching a renderer, so a mismatch cannot leave the van half
    // painted or index past the shorter list.
    if (meshes.size() != materialSet.size()) {
        Log::error("Mismatch: Meshes (" + std::to_string(meshes.size()) + ") and Material Sets (" +
                   std::to_string(materialSet.size()) + ") must match.");
        return;
    }
    for (std::size_t i = 0; i < meshes.size(); ++i) {
        const auto& materials = materialSet[i].materialsForMesh;
        // A bad entry costs only its own renderer; the loop goes on with the rest. An empty set
        // would strip the renderer of its materials, so it is skipped.
        if (materials.empty()) {
            Log::warning("Material array for mesh index " + std::to_string(i) + " is empty or null.");
            continue;
        }
        if (!meshes[i]) {
            Log::warning("Mesh renderer at index " + std::to_string(i) + " is not set.");
            continue;
        }
        meshes[i]->materials = materials;
    }
}

// Matters just for direct calls to ApplyMaterialType1() to ApplyMaterialType3(). The other routes
// search for the active rig first and overwrite this value when they find one.
void ApplyPlayerMaterial::SetActivePlayer(std::int32_t playerIndex) { activePlayerIndex = playerIndex; }

}  // namespace vanride
