#include "menu/MenuClasses.h"

#include "menu/DailyRewardScript.h"
#include "menu/DriverSelection.h"
#include "menu/MainMenu.h"
#include "menu/ProfileSelection.h"
#include "menu/VehicleSelection.h"
#include "weather/WeatherSelectorMainMenu.h"

namespace vanride {

void addMenuClasses(Catalog& catalog) {
    catalog.add<MainMenu>("MainMenu");
    catalog.add<VehicleSelection>("VehicleSelection");
    catalog.add<DriverSelection>("DriverSelection");
    catalog.add<ProfileSelection>("ProfileSelection");
    catalog.add<DailyRewardScript>("DailyRewardScript");
    // The weather screen lives with the weather code but belongs to this scene.
    catalog.add<WeatherSelectorMainMenu>("WeatherSelectorMainMenu");
}

}  // namespace vanride
