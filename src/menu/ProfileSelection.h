#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/Behaviour.h"
#include "platform/Button.h"
#include "platform/Describe.h"
#include "platform/Image.h"
#include "platform/InputField.h"
#include "platform/SceneObject.h"
#include "platform/TextLabel.h"

namespace vanride {

// The player's profile: name, gender, face and country, each choice stored
// at once; the name and face also show on the main panel.
class ProfileSelection : public Behaviour {
public:
    // Designer fields, in declaration order.
    InputField* nameInputField = nullptr;
    Button* maleButton = nullptr;
    Button* femaleButton = nullptr;
    std::vector<Image*> faceOptions;
    std::vector<Button*> countryButtons;
    TextLabel* mainMenuNameText = nullptr;
    std::vector<SceneObject*> mainMenuFaceImages;
    // Set by the code.
    std::int32_t selectedFaceIndex = 0;
    std::int32_t selectedCountryIndex = 0;
    std::string selectedGender = "Male";

    static constexpr const char* NameKey = "PlayerName";
    static constexpr const char* GenderKey = "PlayerGender";
    static constexpr const char* FaceKey = "SelectedFace";
    static constexpr const char* CountryKey = "SelectedCountry";

    static void describe(Describe<ProfileSelection>& d);

    void onStart() override;

    void SelectGender(std::string gender);
    void SelectFace(std::int32_t index);
    void SelectCountry(std::int32_t index);
    void SaveProfile();
    void LoadProfile();
    void UpdateGenderUI();
    void UpdateMainMenuUI();

private:
    bool registered_ = false;
};

}  // namespace vanride
