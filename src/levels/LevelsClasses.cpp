/*
 * Registers the level scripts in the catalog, each under a text equal to its class name; scene
 * files attach scripts through it, so renaming a class must not change its text.
 */
#include "levels/LevelsClasses.h"

#include "levels/CarPlayer.h"
#include "levels/LevelTally.h"
#include "levels/ParkingPoint.h"
#include "levels/PassengerManager.h"
#include "levels/TrafficBehavior.h"
#include "levels/characterdestroy.h"

namespace vanride {

void addLevelsClasses(Catalog& catalog) {
    catalog.add<CarPlayer>("CarPlayer");
    catalog.add<PassengerManager>("PassengerManager");
    catalog.add<characterdestroy>("characterdestroy");
    catalog.add<ParkingPoint>("ParkingPoint");
    catalog.add<LevelTally>("LevelTally");
    catalog.add<TrafficBehavior>("TrafficBehavior");
}

}  // namespace vanride
