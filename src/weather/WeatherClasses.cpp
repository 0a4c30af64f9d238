/*
 * Adds the three weather behaviours to the catalog it is given, each under a string equal to its
 * class name.
 */
#include "weather/WeatherClasses.h"

#include "weather/PlayerWeatherTrigger.h"
#include "weather/WeatherController.h"
#include "weather/WeatherTriggerRelay.h"

namespace vanride {

void addWeatherClasses(Catalog& catalog) {
    catalog.add<WeatherController>("WeatherController");
    catalog.add<PlayerWeatherTrigger>("PlayerWeatherTrigger");
    catalog.add<WeatherTriggerRelay>("WeatherTriggerRelay");
}

}  // namespace vanride
