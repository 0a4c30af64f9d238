/*
 * Fills one catalog with the engine's built-in components and then the behaviours of each game
 * folder, so that scenes loaded afterwards can find their classes in a single place.
 */
#include "app/GameClasses.h"

#include "ads/AdsClasses.h"
#include "core/CoreClasses.h"
#include "engine/scene/BuiltinComponents.h"
#include "gameplay/GameplayClasses.h"
#include "levels/LevelsClasses.h"
#include "menu/MenuClasses.h"
#include "weather/WeatherClasses.h"
#include "world/WorldClasses.h"

namespace vanride {

void addGameClasses(Catalog& catalog) {
    addBuiltinComponents(catalog);
    addCoreClasses(catalog);
    addGameplayClasses(catalog);
    addLevelsClasses(catalog);
    addMenuClasses(catalog);
    addWeatherClasses(catalog);
    addAdsClasses(catalog);
    addWorldClasses(catalog);
}

}  // namespace vanride
