#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/Warnings.h"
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
// owned. The designer fields that both screens name alike live here; each
// screen keeps its items, their prices and their buttons under its own
// names, and parts() hands those to the shared rules.
class Showroom : public Behaviour {
public:
    // Designer fields of both screens (describeShowroom lists them, with the
    // screen's own, in declaration order).
    std::vector<SceneObject*> Panel;  // 0: cash too low, 1: bought or unlocked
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

    // A screen's own fields, and the index of the item it shows.
    struct Parts {
        const std::vector<SceneObject*>& models;
        const std::vector<std::int32_t>& prices;
        const std::vector<Button*>& buttons;
        std::int32_t& index;
    };
    struct Names {
        std::string_view screen;        // "VehicleSelection"
        std::string_view item;          // "van"
        std::string_view modelsField;   // "Characters"
        std::string_view pricesField;   // "CharacterPrice"
        std::string_view buttonsField;  // "characterButtons"
        std::string_view ownedPrefix;   // "Character": "Character3" = van 3 owned
        std::string_view selectedKey;   // "SelectedCharacter"
    };

    // The shared handlers (each screen publishes them under its own names).
    void Left();
    void Right();

    // The content a showroom needs: a price (not negative) for every item,
    // both result panels, and item buttons that only the code wires.
    static void checkContent(ContentReport& r, const Names& n, std::size_t items, const std::vector<std::int32_t>& prices,
                             std::size_t panels, const std::vector<Button*>& buttons);

    // The published menu, or null after one warning naming `step`.
    static MainMenu* menu(std::string_view screen, std::string_view step);

    virtual const Names& names() const = 0;

protected:
    virtual Parts parts() = 0;

    // A screen's designer fields in declaration order, the shared ones and
    // its own under the names `n` gives, and the showroom's content check.
    template <class T>
    static void describeShowroom(Describe<T>& d, const Names& n, std::vector<SceneObject*> T::*models,
                                 std::vector<std::int32_t> T::*prices, std::vector<Button*> T::*buttons) {
        d.field("Panel", shared<T>(&Showroom::Panel));
        d.field(n.modelsField, models);
        d.field(n.pricesField, prices);
        d.field("lockImage", shared<T>(&Showroom::lockImage));
        d.field("buyButton", shared<T>(&Showroom::buyButton));
        d.field("buyButtonAD", shared<T>(&Showroom::buyButtonAD));
        d.field("selectButton", shared<T>(&Showroom::selectButton));
        d.field("BtnRight", shared<T>(&Showroom::BtnRight));
        d.field("BtnLeft", shared<T>(&Showroom::BtnLeft));
        d.field("totalCoinsText", shared<T>(&Showroom::totalCoinsText));
        d.field("priceText", shared<T>(&Showroom::priceText));
        d.field("switchParticleEffect", shared<T>(&Showroom::switchParticleEffect));
        d.field("selectImages", shared<T>(&Showroom::selectImages));
        d.field(n.buttonsField, buttons);
        d.check([names = &n, models, prices, buttons](const T& s, ContentReport& r) {
            checkContent(r, *names, (s.*models).size(), s.*prices, s.Panel.size(), s.*buttons);
        });
    }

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
    // A shared field as a member of the screen T, as T's describe takes it.
    template <class T, class M>
    static M T::*shared(M Showroom::*member) {
        return member;
    }

    SceneObject* model(std::int32_t index);
    bool price(std::int32_t index, std::int32_t& out);
    Warnings warnings_;
};

}  // namespace vanride
