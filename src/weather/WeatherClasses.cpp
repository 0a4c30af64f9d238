#include "weather/WeatherClasses.h"

#include "weather/WeatherController.h"

namespace vanride {

void addWeatherClasses(Catalog& catalog) { catalog.add<WeatherController>("WeatherController"); }

}  // namespace vanride
