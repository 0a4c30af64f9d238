// The profile screen: an empty store, a stored profile, the choices and
// stored indices outside the lists.
#include "MenuFixture.h"
#include "menu/ProfileSelection.h"
#include "platform/Image.h"
#include "platform/InputField.h"

namespace vanride::test {
namespace {

// Builds the profile screen from bare widgets in a test world and checks what its start, its
// buttons and its direct calls write to the store and show. Most tests go the same way: fill the
// store if a profile is wanted, call build(), run one frame so the screen's start reads the store,
// then press or call something. Results are read back from the store, the main panel's name label
// and patterns of active objects such as "0100". The test of stored indices makes a fresh world
// for each case instead of using the fixture's screen.
class ProfileTest : public MenuTest {
protected:
    static constexpr int kFaces = 4;
    static constexpr int kCountries = 4;
    ProfileSelection* profile = nullptr;
    InputField* name = nullptr;
    Button *male = nullptr, *female = nullptr;
    std::vector<SceneObject*> faceHighlights, countryHighlights, mainFaces;
    TextLabel* mainName = nullptr;

    ProfileSelection& build() {
        profile = &w.object("Profile").add<ProfileSelection>();
        name = &w.object("Name").add<InputField>();
        // No click handler is attached here or to the country buttons; the screen's start does
        // that, so a click has an effect after the first frame.
        male = &w.object("Male").add<Button>();
        female = &w.object("Female").add<Button>();
        profile->nameInputField = name;
        profile->maleButton = male;
        profile->femaleButton = female;
        for (int i = 0; i < kFaces; ++i) {
            SceneObject& face = w.object("Face" + std::to_string(i));
            profile->faceOptions.push_back(&face.add<Image>());
            // The highlight is not handed to the screen, which has to reach it as a child of the
            // face object.
            faceHighlights.push_back(&w.object("SelectedImage", &face, false));
            // Main face 2 begins active, so the pattern before the start is "0010" and a test can
            // tell that the start has really switched faces.
            mainFaces.push_back(&w.object("MainFace" + std::to_string(i), nullptr, i == 2));
        }
        for (int i = 0; i < kCountries; ++i) {
            SceneObject& country = w.object("Country" + std::to_string(i));
            profile->countryButtons.push_back(&country.add<Button>());
            // The last country has no highlight of its own.
            if (i < kCountries - 1) countryHighlights.push_back(&w.object("SelectedImage", &country, false));
        }
        mainName = &w.object("MainName").add<TextLabel>();
        profile->mainMenuNameText = mainName;
        profile->mainMenuFaceImages = mainFaces;
        return *profile;
    }
    // Call it before the frame that runs the start, because the start reads these keys. The set
    // calls do not add to saveCount(), which is why a test can count the screen's own saves.
    void storeProfile(const std::string& player, const std::string& gender, int face, int country) {
        w.prefs().setString("PlayerName", player);
        w.prefs().setString("PlayerGender", gender);
        w.prefs().setInt("SelectedFace", face);
        w.prefs().setInt("SelectedCountry", country);
    }
};

TEST_F(ProfileTest, EmptyStoreShowsPlayerAndTheFirstFaceAndStoresNothing) {
    build();
    // Set before the start so the test can see that an empty store leaves the designer's button
    // states alone.
    male->interactable = false;  // as designed
    w.frame();
    EXPECT_EQ(mainName->text, "Player");
    EXPECT_EQ(pattern(mainFaces), "1000");
    // Face 0 is shown on the main panel as a fallback, but nothing has been chosen, so no face
    // option is highlighted.
    EXPECT_EQ(pattern(faceHighlights), "0000");
    EXPECT_FALSE(male->interactable);
    EXPECT_TRUE(female->interactable);
    EXPECT_FALSE(w.prefs().hasKey("PlayerName"));
    EXPECT_EQ(w.prefs().saveCount(), 0);
}

TEST_F(ProfileTest, FirstChoiceCreatesTheProfileWithAnEmptyName) {
    build();
    w.frame();
    female->click();
    // The fallback "absent" tells a missing key from a stored empty name. The input field was
    // never filled in, so "" is what gets stored.
    EXPECT_EQ(w.prefs().getString("PlayerName", "absent"), "");
    EXPECT_EQ(w.prefs().getString("PlayerGender"), "Female");
    EXPECT_EQ(w.prefs().saveCount(), 1);
    // The chosen gender is highlighted as chosen, and neither is greyed out.
    EXPECT_FALSE(male->selected);
    EXPECT_TRUE(female->selected);
    EXPECT_TRUE(male->interactable);
    EXPECT_TRUE(female->interactable);
    // Once a profile exists its name is shown even when empty; "Player" stands in while there is
    // no stored profile.
    EXPECT_EQ(mainName->text, "");
}

TEST_F(ProfileTest, ANameSavedShowsOnTheMainPanelAtOnce) {
    storeProfile("Rosa", "Female", 1, 0);
    build();
    w.frame();
    ASSERT_EQ(mainName->text, "Rosa");
    name->text = "Ada";
    // Saving reads the input field and updates the main label in the same call, without another
    // frame. The face stays at the stored index 1.
    profile->SaveProfile();
    EXPECT_EQ(w.prefs().getString("PlayerName"), "Ada");
    EXPECT_EQ(mainName->text, "Ada");
    EXPECT_EQ(pattern(mainFaces), "0100");
}

TEST_F(ProfileTest, CountryButtonsAreRegisteredByTheScreen) {
    build();
    w.frame();
    name->text = "Ada";
    // A country choice stores the whole profile, so the name typed just before goes into the store
    // with it.
    profile->countryButtons[1]->click();
    EXPECT_EQ(w.prefs().getInt("SelectedCountry", -1), 1);
    EXPECT_EQ(w.prefs().getString("PlayerName"), "Ada");
    EXPECT_EQ(pattern(countryHighlights), "010");
    profile->countryButtons[3]->click();  // no highlight of its own: passed over
    EXPECT_EQ(w.prefs().getInt("SelectedCountry", -1), 3);
    // Choosing country 3 still clears the highlight of country 1, although it has none to light in
    // its place.
    EXPECT_EQ(pattern(countryHighlights), "000");
    EXPECT_EQ(mainName->text, "Ada");
}

TEST_F(ProfileTest, StoredProfileLoadsWithItsHighlightsAndGender) {
    storeProfile("Rosa", "Female", 3, 2);
    build();
    w.frame();
    EXPECT_EQ(name->text, "Rosa");
    EXPECT_EQ(mainName->text, "Rosa");
    EXPECT_EQ(pattern(faceHighlights), "0001");
    // Country 2 lights the third of three highlights, as the list leaves out the last country.
    EXPECT_EQ(pattern(countryHighlights), "001");
    EXPECT_EQ(pattern(mainFaces), "0001");
    EXPECT_FALSE(male->selected);
    EXPECT_TRUE(female->selected);
    EXPECT_TRUE(male->interactable);
    EXPECT_TRUE(female->interactable);
    // The two selection steps store the profile again.
    EXPECT_EQ(w.prefs().saveCount(), 2);
    EXPECT_EQ(w.prefs().getString("PlayerName"), "Rosa");
}

TEST_F(ProfileTest, ChoosingTheSameGenderStoresAgainAndChangesNothingVisible) {
    storeProfile("Rosa", "Male", 0, 0);
    build();
    w.frame();
    // Taken after the start, which saves while loading a stored profile, so the next check counts
    // the click alone.
    const int saves = w.prefs().saveCount();
    ASSERT_TRUE(male->interactable);  // the chosen one can still be pressed
    male->click();
    EXPECT_EQ(w.prefs().saveCount(), saves + 1);
    EXPECT_TRUE(male->selected);
    EXPECT_FALSE(female->selected);
    EXPECT_TRUE(male->interactable);
}

TEST_F(ProfileTest, StoredIndicesOutsideTheListsFallBackToTheFirstEntries) {
    struct Case {
        int face, country;
    };
    // Face 7 falls back to 0 while country 1 is kept; -1 and 9 both fall back; face 2 is kept
    // while country -5 becomes 0.
    for (const Case c : {Case{7, 1}, Case{-1, 9}, Case{2, -5}}) {
        // A fresh world gives each case an empty store and log, so the warning counts below belong
        // to one case.
        TestWorld world;
        ProfileSelection& p = world.object("Profile").add<ProfileSelection>();
        std::vector<SceneObject*> highlights, faces;
        for (int i = 0; i < kFaces; ++i) {
            SceneObject& face = world.object("Face" + std::to_string(i));
            p.faceOptions.push_back(&face.add<Image>());
            highlights.push_back(&world.object("SelectedImage", &face, false));
            faces.push_back(&world.object("MainFace" + std::to_string(i)));
            // These countries have no highlight child, so the start also has to cope with a chosen
            // country that lacks one.
            p.countryButtons.push_back(&world.object("Country" + std::to_string(i)).add<Button>());
        }
        p.mainMenuFaceImages = faces;
        world.prefs().setString("PlayerName", "Sam");
        world.prefs().setInt("SelectedFace", c.face);
        world.prefs().setInt("SelectedCountry", c.country);
        world.frame();
        const bool faceOk = c.face >= 0 && c.face < kFaces;
        const bool countryOk = c.country >= 0 && c.country < kCountries;
        const int face = faceOk ? c.face : 0;
        EXPECT_EQ(p.selectedFaceIndex, face);
        EXPECT_EQ(p.selectedCountryIndex, countryOk ? c.country : 0);
        EXPECT_TRUE(highlights[static_cast<std::size_t>(face)]->activeSelf());
        EXPECT_TRUE(faces[static_cast<std::size_t>(face)]->activeSelf());
        // The corrected index is written back: a stored 7 becomes 0, while a valid 2 stays 2. The
        // fallback -9 would reveal a missing key.
        EXPECT_EQ(world.prefs().getInt("SelectedFace", -9), face);
        EXPECT_EQ(world.log().containing("ProfileSelection: stored face").size(), faceOk ? 0u : 1u);
        EXPECT_EQ(world.log().containing("ProfileSelection: stored country").size(), countryOk ? 0u : 1u);
    }
}

TEST_F(ProfileTest, FaceChoiceOutsideTheListIsRefused) {
    build();
    w.frame();
    profile->SelectFace(1);
    // kFaces is 4, one past the last valid index 3. Face 1 was chosen first, so a refusal that
    // reset the choice to 0 would be noticed.
    profile->SelectFace(kFaces);
    EXPECT_EQ(profile->selectedFaceIndex, 1);
    EXPECT_EQ(w.prefs().getInt("SelectedFace", -1), 1);
    EXPECT_TRUE(w.log().contains("ProfileSelection: there is no face 4"));
}

}  // namespace
}  // namespace vanride::test
