#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Behaviour.h"
#include "platform/Button.h"
#include "platform/Describe.h"
#include "platform/SceneObject.h"
#include "platform/TextLabel.h"
#include "platform/TimedSequence.h"

namespace vanride {

class MainMenu;

// What the van and the driver showrooms share: one item on show at a time,
// browsed by arrows (no wrap-around) or one button per item, owned or priced,
// bought with cash or unlocked by a rewarded advert, and confirmed when
// owned. The two screens keep their own designer fields under their own
// names; parts() hands them to the shared rules.
class Showroom : public Behaviour {
public:
    // The shown item's index and the store keys of one showroom.
    struct Parts {
        const std::vector<SceneObject*>& Panel;  // 0: cash too low, 1: bought or unlocked
        const std::vector<SceneObject*>& models;
        const std::vector<std::int32_t>& prices;
        SceneObject* lockImage;
        SceneObject* buyButton;
        SceneObject* buyButtonAD;
        SceneObject* selectButton;
        SceneObject* BtnRight;
        SceneObject* BtnLeft;
        TextLabel* totalCoinsText;
        TextLabel* priceText;
        SceneObject* switchParticleEffect;
        const std::vector<SceneObject*>& selectImages;
        const std::vector<Button*>& buttons;
        std::int32_t& index;
    };
    struct Names {
        std::string_view screen;       // "VehicleSelection"
        std::string_view item;         // "van"
        std::string_view modelsField;  // "Characters"
        std::string_view pricesField;  // "CharacterPrice"
        std::string_view ownedPrefix;  // "Character": "Character3" = van 3 owned
        std::string_view selectedKey;  // "SelectedCharacter"
    };

    // The shared handlers (each screen publishes them under its own names).
    void Left();
    void Right();

    // The content a showroom needs: a price (not negative) for every item,
    // both result panels, and item buttons that only the code wires.
    static void checkContent(ContentReport& r, const Names& n, std::size_t items, const std::vector<std::int32_t>& prices,
                             std::size_t panels, std::string_view buttonsField, const std::vector<Button*>& buttons);

    // The published menu, or null after one warning naming `step`.
    static MainMenu* menu(std::string_view screen, std::string_view step);

    virtual const Names& names() const = 0;

protected:
    virtual Parts parts() = 0;

    // Screen start: the first item owned, the buttons registered, item 0 on show.
    void startShowroom();
    void refresh();  // SetCharacter / SetDriver
    void updateSelectImages();
    void disableAllModels();
    void playSwitchEffect();
    void pick(std::int32_t buttonIndex);  // OnCharacterButtonClicked / OnDriverButtonClicked
    void buy();
    void buyWithAd();
    void rewardEarned(std::int32_t index);  // OnRewardedAdCompleted, for the item asked for
    TimedSequence playEffectAndRefresh();

    bool owned(std::int32_t index) const;
    std::string ownedKey(std::int32_t index) const;

private:
    SceneObject* model(std::int32_t index);
    bool price(std::int32_t index, std::int32_t& out);
    bool warnedModel_ = false;
    bool warnedPrice_ = false;
};

}  // namespace vanride
