#include "app/GameClasses.h"

#include "core/CoreClasses.h"
#include "engine/scene/BuiltinComponents.h"
#include "gameplay/GameplayClasses.h"
#include "levels/LevelsClasses.h"
#include "menu/MenuClasses.h"
#include "weather/WeatherClasses.h"

namespace vanride {

void addGameClasses(Catalog& catalog) {
    addBuiltinComponents(catalog);
    addCoreClasses(catalog);
    addGameplayClasses(catalog);
    addLevelsClasses(catalog);
    addMenuClasses(catalog);
    addWeatherClasses(catalog);
}

}  // namespace vanride
