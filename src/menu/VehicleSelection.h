#pragma once

#include <cstdint>
#include <vector>

#include "menu/Showroom.h"
#include "platform/Describe.h"

namespace vanride {

// The van showroom of the menu. Its select stores "SelectedCharacter",
// covers the screen with the advert panel for 2 s, asks for an interstitial
// and moves the menu on to the mode panel. The driver screen's select
// enables it, which starts it the first time.
class VehicleSelection : public Showroom {
public:
    // Designer fields, in declaration order.
    std::vector<SceneObject*> Panel;
    std::vector<SceneObject*> Characters;
    std::vector<std::int32_t> CharacterPrice;
    SceneObject* lockImage = nullptr;
    SceneObject* buyButton = nullptr;
    SceneObject* buyButtonAD = nullptr;
    SceneObject* selectButton = nullptr;
    SceneObject* BtnRight = nullptr;
    SceneObject* BtnLeft = nullptr;
    TextLabel* totalCoinsText = nullptr;
    TextLabel* priceText = nullptr;
    SceneObject* switchParticleEffect = nullptr;
    std::vector<SceneObject*> selectImages;
    std::vector<Button*> characterButtons;
    // The van on show; 0 each time the screen starts.
    static inline std::int32_t _index = 0;

    static void describe(Describe<VehicleSelection>& d);

    void onStart() override;

    void OnCharacterButtonClicked(std::int32_t buttonIndex) { pick(buttonIndex); }
    void Buy() { buy(); }
    void BuyCharacterWithAd() { buyWithAd(); }
    void Select();
    void SetCharacter() { refresh(); }
    void DisableAllCharacters() { disableAllModels(); }
    void UpdateSelectImages() { updateSelectImages(); }
    void PlaySwitchEffect() { playSwitchEffect(); }
    void OnRewardedAdCompleted(std::int32_t index) { rewardEarned(index); }
    TimedSequence PlayEffectAndSetCharacter() { return playEffectAndRefresh(); }
    TimedSequence ADload();
    TimedSequence Audioss();

    const Names& names() const override;

protected:
    Parts parts() override;
};

}  // namespace vanride
