/*
 * Runs the browsing and buying shared by the showroom screens, each of which supplies its lists,
 * names and index through parts() and names(). The index in Parts refers to the screen's own
 * variable, so changing it through a const Parts moves the screen. Left, Right and pick change the
 * index, hide the old model and start a sequence that plays the effect, waits and calls refresh.
 * Ownership, cash and the selected item live in the preferences store, and refresh redraws from
 * there, so purchases write the store first.
 */
#include "menu/Showroom.h"

#include <fmt/format.h>

#include "core/PrefsKeys.h"
#include "core/SceneRefs.h"
#include "menu/MainMenu.h"
#include "platform/AdService.h"
#include "platform/Log.h"
#include "platform/PrefsStore.h"

namespace vanride {

namespace {
// Seconds between the start of the switch effect and the new model's appearance.
constexpr double kSwitchDelay = 0.3;
}

// Prices must cover every item and not be negative, since buy() subtracts the price and a negative
// one would add cash. Two panels are needed: 0 is shown when the cash is short, 1 after an item is
// gained.
void Showroom::checkContent(ContentReport& r, const Names& n, std::size_t items, const std::vector<std::int32_t>& prices,
                            std::size_t panels, const std::vector<Button*>& buttons) {
    r.atLeast(n.pricesField, prices.size(), items);
    r.notNegative(n.pricesField, prices);
    r.atLeast("Panel", panels, 2);
    for (std::size_t i = 0; i < buttons.size(); ++i)
        r.notBoundInScene(fmt::format("{}[{}]", n.buttonsField, i), buttons[i]);
}

// Callers must handle null, which means the menu is absent and the named step has to be dropped.
MainMenu* Showroom::menu(std::string_view screen, std::string_view step) {
    if (MainMenu::Instance) return MainMenu::Instance;
    Log::warning(fmt::format("{}: MainMenu.Instance is missing; {} skipped", screen, step));
    return nullptr;
}

std::string Showroom::ownedKey(std::int32_t index) const { return keys::composed(names().ownedPrefix, index); }

// Only a stored 1 counts as owned; an item with no entry reads as 0 and stays locked.
bool Showroom::owned(std::int32_t index) const { return PrefsStore::instance().getInt(ownedKey(index), 0) == 1; }

SceneObject* Showroom::model(std::int32_t index) {
    const Parts p = parts();
    SceneObject* m = at(p.models, index);
    if (!m)
        warnings_.once("model", fmt::format("{}: {} has no entry for {} {}", names().screen, names().modelsField,
                                            names().item, index));
    return m;
}

// A price list shorter than the items leaves the item without a price: it
// cannot be bought, and the screen says so once.
bool Showroom::price(std::int32_t index, std::int32_t& out) {
    const Parts p = parts();
    if (index >= 0 && static_cast<std::size_t>(index) < p.prices.size()) {
        out = p.prices[static_cast<std::size_t>(index)];
        return true;
    }
    warnings_.once("price", fmt::format("{}: {} has no entry for {} {}; it cannot be bought", names().screen,
                                        names().pricesField, names().item, index));
    return false;
}

void Showroom::startShowroom() {
    // The first item is given free, so the screen opens on something the player can select.
    PrefsStore::instance().setInt(ownedKey(0), 1);
    const Parts p = parts();
    for (std::size_t i = 0; i < p.buttons.size(); ++i) {
        if (!p.buttons[i]) continue;
        // Captured by value, so each button keeps its own position after the loop has moved on.
        const auto position = static_cast<std::int32_t>(i);
        p.buttons[i]->addClickHandler([this, position] { pick(position); });
    }
    p.index = 0;
    updateSelectImages();
    refresh();
}

void Showroom::updateSelectImages() {
    const Parts p = parts();
    for (std::size_t i = 0; i < selectImages.size(); ++i)
        setShown(selectImages[i], p.index >= 0 && static_cast<std::size_t>(p.index) == i);
}

void Showroom::disableAllModels() {
    for (SceneObject* m : parts().models) hide(m);
}

// Can be called after any change, as it keeps no state of its own and reads cash, ownership and
// index afresh.
void Showroom::refresh() {
    const Parts p = parts();
    PrefsStore& store = PrefsStore::instance();
    setText(totalCoinsText, std::to_string(store.getInt(keys::TotalCash, 0)));
    if (owned(p.index)) {
        setText(priceText, "Owned");
        hide(lockImage);
        hide(buyButton);
        hide(buyButtonAD);
        show(selectButton);
    } else {
        std::int32_t cost = 0;
        // An item without a price gets an empty label rather than a 0, which would read as free.
        setText(priceText, price(p.index, cost) ? std::to_string(cost) : std::string{});
        show(lockImage);
        show(buyButton);
        show(buyButtonAD);
        hide(selectButton);
    }
    disableAllModels();
    show(model(p.index));
    updateSelectImages();
}

void Showroom::playSwitchEffect() {
    if (!switchParticleEffect) return;
    // Switched off first so that an effect still active from the last switch starts again.
    switchParticleEffect->setActive(false);
    switchParticleEffect->setActive(true);
}

TimedSequence Showroom::playEffectAndRefresh() {
    playSwitchEffect();
    co_await seconds(kSwitchDelay);
    // The index is read after the wait, not when the sequence began, so a further switch during
    // the delay leads to the newest item.
    refresh();
}

void Showroom::Left() {
    const Parts p = parts();
    // The old model goes at once and the new one follows from the delayed refresh. Going from 1 to
    // 0 also hides the left arrow, as nothing lies before the first item.
    if (p.index > 0) {
        hide(at(p.models, p.index));
        --p.index;
        show(BtnRight);
    }
    if (p.index <= 0) {
        hide(BtnLeft);
        show(BtnRight);
    }
    startSequence(playEffectAndRefresh());
}

void Showroom::Right() {
    const Parts p = parts();
    // With 4 models the last index is 3, so a step from 2 to 3 hides the right arrow and leaves
    // the left one.
    const auto last = static_cast<std::int32_t>(p.models.size()) - 1;
    if (p.index < last) {
        hide(at(p.models, p.index));
        ++p.index;
        show(BtnLeft);
    }
    if (p.index >= last) {
        hide(BtnRight);
        show(BtnLeft);
    }
    startSequence(playEffectAndRefresh());
}

void Showroom::pick(std::int32_t buttonIndex) {
    const Parts p = parts();
    // Picking the item already on show does nothing, so its model is not hidden and the effect
    // does not replay.
    if (buttonIndex == p.index) return;
    hide(at(p.models, p.index));
    p.index = buttonIndex;
    const auto last = static_cast<std::int32_t>(p.models.size()) - 1;
    setShown(BtnLeft, buttonIndex > 0);
    setShown(BtnRight, p.index < last);
    startSequence(playEffectAndRefresh());
}

void Showroom::buy() {
    const Parts p = parts();
    PrefsStore& store = PrefsStore::instance();
    if (!owned(p.index)) {
        const std::int32_t cash = store.getInt(keys::TotalCash, 0);
        std::int32_t cost = 0;
        if (!price(p.index, cost)) {
            // No price: nothing to buy. The choice is still stored below.
        } else if (cash < cost) {
            show(at(Panel, 0));
        } else {
            // Cash equal to the price is enough: 300 buys an item at 300 and leaves 0, while 299
            // shows panel 0 and changes neither cash nor ownership.
            store.setInt(keys::TotalCash, cash - cost);
            store.setInt(ownedKey(p.index), 1);
            show(at(Panel, 1));
        }
    }
    store.setInt(names().selectedKey, p.index);
    refresh();
}

void Showroom::buyWithAd() {
    const Parts p = parts();
    // An owned item needs no advert, and without an ad service the request ends quietly.
    if (owned(p.index)) return;
    auto* ads = AdService::instance();
    if (!ads) return;
    // The reward unlocks the item that was on show when the player asked,
    // even if he browsed on while the advert ran.
    const std::int32_t asked = p.index;
    ads->showRewarded([this, asked] { rewardEarned(asked); });
}

// The index may differ from the one on show: if the advert was asked for item 2 and the player is
// now at 3, item 2 becomes owned and selected while refresh keeps drawing item 3.
void Showroom::rewardEarned(std::int32_t index) {
    PrefsStore& store = PrefsStore::instance();
    store.setInt(ownedKey(index), 1);
    store.setInt(names().selectedKey, index);
    show(at(Panel, 1));
    refresh();
}

}  // namespace vanride
