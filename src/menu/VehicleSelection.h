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
    // Designer fields of this screen alone; the others are the showroom's
    // (Panel first, these three among them: see describeShowroom).
    std::vector<SceneObject*> Characters;
    std::vector<std::int32_t> CharacterPrice;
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
    static const Names& showroomNames();

protected:
    Parts parts() override;
};

}  // namespace vanride
