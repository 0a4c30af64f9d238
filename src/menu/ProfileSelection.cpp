/*
 * Keeps the player's name, gender, face and country in the preferences store and mirrors them on
 * the profile and main panels. The start loads a stored profile, then hooks up the gender and
 * country buttons. A choice sets its member first and then calls SaveProfile, which writes all
 * four values from the members and the name field, so these must hold the right values before any
 * save. The highlights and the main panel are redrawn after that.
 */
#include "menu/ProfileSelection.h"

#include <fmt/format.h>

#include "core/SceneRefs.h"
#include "platform/Log.h"
#include "platform/PrefsStore.h"

namespace vanride {

namespace {

constexpr const char* kHighlight = "SelectedImage";

// Shows the highlight child of entry `selected` and hides the others'.
template <class T>
void highlight(const std::vector<T*>& entries, std::int32_t selected) {
    // Null entries are skipped but keep their position, and a negative selection clears the
    // highlights. With three entries and selection 1, only the second entry's child ends up
    // active.
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (!entries[i]) continue;
        if (SceneObject* h = entries[i]->object().findChild(kHighlight))
            h->setActive(selected >= 0 && static_cast<std::size_t>(selected) == i);
    }
}

// With 5 entries, 0 to 4 pass while -1 and 5 fail; an empty list accepts no index.
bool inRange(std::int32_t index, std::size_t size) { return index >= 0 && static_cast<std::size_t>(index) < size; }

}  // namespace

void ProfileSelection::describe(Describe<ProfileSelection>& d) {
    VANRIDE_FIELD(d, nameInputField);
    VANRIDE_FIELD(d, maleButton);
    VANRIDE_FIELD(d, femaleButton);
    VANRIDE_FIELD(d, faceOptions);
    VANRIDE_FIELD(d, countryButtons);
    VANRIDE_FIELD(d, mainMenuNameText);
    VANRIDE_FIELD(d, mainMenuFaceImages);
    d.check([](const ProfileSelection& s, ContentReport& r) {
        // The gender and country buttons get their click handlers in onStart, so a handler bound
        // in the scene would come on top of those.
        r.notBoundInScene("maleButton", s.maleButton);
        r.notBoundInScene("femaleButton", s.femaleButton);
        for (std::size_t i = 0; i < s.countryButtons.size(); ++i)
            r.notBoundInScene(fmt::format("countryButtons[{}]", i), s.countryButtons[i]);
        // One face index picks from both lists: with 6 faces and 4 images, faces 4 and 5 would
        // have no picture. An empty image list is allowed, as UpdateMainMenuUI then leaves the
        // pictures alone.
        if (!s.mainMenuFaceImages.empty())
            r.atLeast("mainMenuFaceImages", s.mainMenuFaceImages.size(), s.faceOptions.size());
    });
    VANRIDE_HANDLER(d, SelectGender);
    VANRIDE_HANDLER(d, SelectFace);
    VANRIDE_HANDLER(d, SelectCountry);
    VANRIDE_HANDLER(d, SaveProfile);
}

void ProfileSelection::onStart() {
    LoadProfile();
    // A second start of the same object loads the profile again but must not add the handlers
    // again, or one click would run its choice twice.
    if (!registered_) {
        registered_ = true;
        if (maleButton) maleButton->addClickHandler([this] { SelectGender("Male"); });
        if (femaleButton) femaleButton->addClickHandler([this] { SelectGender("Female"); });
        for (std::size_t i = 0; i < countryButtons.size(); ++i) {
            if (!countryButtons[i]) continue;
            const auto position = static_cast<std::int32_t>(i);
            countryButtons[i]->addClickHandler([this, position] { SelectCountry(position); });
        }
    }
    // Needed even after LoadProfile, which returns early when no name is stored and so leaves the
    // main panel untouched.
    UpdateMainMenuUI();
}

// A stored face or country beyond the current lists (an older or damaged
// store) falls back to the first entry, said once; the next save stores it.
void ProfileSelection::LoadProfile() {
    PrefsStore& store = PrefsStore::instance();
    // The name key stands for the whole profile: without it the members keep their defaults and
    // nothing is written.
    if (!store.hasKey(NameKey)) return;
    if (nameInputField) nameInputField->text = store.getString(NameKey, "");
    selectedGender = store.getString(GenderKey, "Male");
    selectedFaceIndex = store.getInt(FaceKey, 0);
    selectedCountryIndex = store.getInt(CountryKey, 0);
    // Mended here because SelectFace refuses a bad index: with 6 faces, a stored 9 would stay in
    // the member and no highlight would be set.
    if (!inRange(selectedFaceIndex, faceOptions.size()) && !faceOptions.empty()) {
        Log::warning(fmt::format("ProfileSelection: stored face {} is not one of the {} faces; face 0 is shown",
                                 selectedFaceIndex, faceOptions.size()));
        selectedFaceIndex = 0;
    }
    if (!inRange(selectedCountryIndex, countryButtons.size()) && !countryButtons.empty()) {
        Log::warning(fmt::format("ProfileSelection: stored country {} is not one of the {} countries; country 0 is shown",
                                 selectedCountryIndex, countryButtons.size()));
        selectedCountryIndex = 0;
    }
    // These calls save as well as highlight, so the name field and all the members must be loaded
    // first. Were the country read after SelectFace, its default 0 would overwrite the stored one.
    SelectFace(selectedFaceIndex);
    SelectCountry(selectedCountryIndex);
    UpdateGenderUI();
}

void ProfileSelection::SaveProfile() {
    PrefsStore& store = PrefsStore::instance();
    store.setString(NameKey, nameInputField ? nameInputField->text : std::string{});
    store.setString(GenderKey, selectedGender);
    store.setInt(FaceKey, selectedFaceIndex);
    store.setInt(CountryKey, selectedCountryIndex);
    store.save();
    // The main panel shows the name just saved, not the one of the last
    // face or country choice.
    UpdateMainMenuUI();
}

// An index outside a filled list is refused and the old choice stays. With no faces listed, any
// index is accepted and stored.
void ProfileSelection::SelectFace(std::int32_t index) {
    if (!inRange(index, faceOptions.size()) && !faceOptions.empty()) {
        Log::warning(fmt::format("ProfileSelection: there is no face {}", index));
        return;
    }
    selectedFaceIndex = index;
    SaveProfile();
    highlight(faceOptions, index);
    UpdateMainMenuUI();
}

void ProfileSelection::SelectCountry(std::int32_t index) {
    if (!inRange(index, countryButtons.size()) && !countryButtons.empty()) {
        Log::warning(fmt::format("ProfileSelection: there is no country {}", index));
        return;
    }
    selectedCountryIndex = index;
    // Saves the whole profile, so a name typed but not yet confirmed is stored along with the
    // country.
    SaveProfile();
    highlight(countryButtons, index);
    UpdateMainMenuUI();
}

// The text is stored as given, but UpdateGenderUI matches it exactly: anything other than "Male"
// or "Female" highlights neither button.
void ProfileSelection::SelectGender(std::string gender) {
    selectedGender = std::move(gender);
    SaveProfile();
    UpdateGenderUI();
}

void ProfileSelection::UpdateGenderUI() {
    // The chosen one is highlighted; both stay pressable.
    setSelected(maleButton, selectedGender == "Male");
    setSelected(femaleButton, selectedGender == "Female");
}

void ProfileSelection::UpdateMainMenuUI() {
    if (mainMenuNameText) {
        PrefsStore& store = PrefsStore::instance();
        mainMenuNameText->text = store.hasKey(NameKey) ? store.getString(NameKey, "") : std::string("Player");
    }
    if (mainMenuFaceImages.empty()) return;
    for (SceneObject* face : mainMenuFaceImages) hide(face);
    show(at(mainMenuFaceImages, selectedFaceIndex));
}

}  // namespace vanride
