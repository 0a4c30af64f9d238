/*
 * Runs the van screen on top of the shared showroom rules, which work on this screen's lists and
 * index through parts(). Starting the screen mutes the first van's sound for a while and puts the
 * showroom on show. Select stores the shown index, then a timed sequence covers the wait for an
 * advert and swaps the menu's panels and cameras.
 */
#include "menu/VehicleSelection.h"

#include "core/PrefsKeys.h"
#include "core/SceneRefs.h"
#include "menu/MainMenu.h"
#include "platform/AdService.h"
#include "platform/AudioSource.h"
#include "platform/Device.h"
#include "platform/PrefsStore.h"

namespace vanride {

namespace {
constexpr double kAdCover = 2;
constexpr double kFirstVanQuiet = 3;

AudioSource* firstVanSound(const std::vector<SceneObject*>& vans) {
    SceneObject* first = at(vans, 0);
    return first ? first->getInChildren<AudioSource>() : nullptr;
}
}  // namespace

void VehicleSelection::describe(Describe<VehicleSelection>& d) {
    describeShowroom(d, showroomNames(), &VehicleSelection::Characters, &VehicleSelection::CharacterPrice,
                     &VehicleSelection::characterButtons);
    VANRIDE_HANDLER(d, Left);
    VANRIDE_HANDLER(d, Right);
    VANRIDE_HANDLER(d, Buy);
    VANRIDE_HANDLER(d, BuyCharacterWithAd);
    VANRIDE_HANDLER(d, Select);
    VANRIDE_HANDLER(d, OnCharacterButtonClicked);
}

// The result holds references, so a shared rule that changes the index changes the static _index
// itself.
Showroom::Parts VehicleSelection::parts() { return {Characters, CharacterPrice, characterButtons, _index}; }

const Showroom::Names& VehicleSelection::showroomNames() {
    // Static because the content check set up by describeShowroom keeps a pointer to these names
    // after describe returns.
    static const Names n{"VehicleSelection", "van",       "Characters",          "CharacterPrice",
                         "characterButtons", "Character", keys::SelectedCharacter};
    return n;
}

const Showroom::Names& VehicleSelection::names() const { return showroomNames(); }

void VehicleSelection::onStart() {
    Device::instance().setScreenNeverSleep(true);
    if (AudioSource* sound = firstVanSound(Characters)) sound->setEnabled(false);
    startSequence(Audioss());
    startShowroom();
}

TimedSequence VehicleSelection::Audioss() {
    co_await seconds(kFirstVanQuiet);
    // Looked up again after the wait, so no pointer is held across it; an empty van list just
    // leaves nothing to enable.
    if (AudioSource* sound = firstVanSound(Characters)) sound->setEnabled(true);
}

void VehicleSelection::Select() {
    PrefsStore::instance().setInt(keys::SelectedCharacter, _index);
    if (MainMenu* m = menu("VehicleSelection", "the advert cover")) show(m->Ad_Pannel);
    startSequence(ADload());
}

TimedSequence VehicleSelection::ADload() {
    co_await seconds(kAdCover);
    // Without an advert service the menu still moves on after the 2 s.
    if (auto* ads = AdService::instance()) ads->showInterstitial();
    MainMenu* m = menu("VehicleSelection", "the move to the mode panel");
    if (!m) co_return;
    hide(m->Ad_Pannel);
    hide(m->Character_Selection);
    show(m->ModePanel);
    show(m->Main_Cam);
    hide(m->Charac_Cam);
}

}  // namespace vanride
