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
    // Designer fields of this screen alone; the others are the showroom's
    // (Panel first, these three among them: see describeShowroom).
    std::vector<SceneObject*> Drivers;
    std::vector<std::int32_t> DriverPrice;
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
    static const Names& showroomNames();

protected:
    Parts parts() override;
};

}  // namespace vanride
