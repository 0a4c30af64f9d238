#pragma once

#include <cstdint>
#include <vector>

#include "menu/Showroom.h"
#include "platform/Describe.h"

namespace vanride {

// The driver showroom, the first screen after Play. It works as the van
// showroom does; its select stores "SelectedDriver" and goes straight on to
// the van screen, starting it the first time.
class DriverSelection : public Showroom {
public:
    // Designer fields, in declaration order.
    std::vector<SceneObject*> Panel;
    std::vector<SceneObject*> Drivers;
    std::vector<std::int32_t> DriverPrice;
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
    std::vector<Button*> driverButtons;
    // The driver on show; 0 each time the screen starts.
    static inline std::int32_t _index = 0;

    static void describe(Describe<DriverSelection>& d);

    void onStart() override;

    void OnDriverButtonClicked(std::int32_t buttonIndex) { pick(buttonIndex); }
    void BuyDriver() { buy(); }
    void BuyDriverWithAd() { buyWithAd(); }
    void SelectDriver();
    void SetDriver() { refresh(); }
    void DisableAllDrivers() { disableAllModels(); }
    void UpdateSelectImages() { updateSelectImages(); }
    void PlaySwitchEffect() { playSwitchEffect(); }
    void OnRewardedAdCompleted(std::int32_t index) { rewardEarned(index); }
    TimedSequence PlayEffectAndSetDriver() { return playEffectAndRefresh(); }

    const Names& names() const override;

protected:
    Parts parts() override;
};

}  // namespace vanride
