/*
 * Sets the menus' static choices back to zero, since they outlive a test's world, and registers
 * the game's classes before adding the scenes that need them.
 */
#include "support/ShippedContent.h"

#include "app/GameClasses.h"
#include "engine/content/Content.h"
#include "menu/DriverSelection.h"
#include "menu/MainMenu.h"
#include "menu/VehicleSelection.h"

namespace vanride::test {

void resetGameGlobals() {
    MainMenu::levelNo = 0;
    DriverSelection::_index = 0;
    VehicleSelection::_index = 0;
}

bool addShippedContent(ClassRegistry& classes, TestWorld& world) {
    addGameClasses(classes);
    return addContentScenes(VANRIDE_CONTENT_DIR, classes, world.engine().scenes());
}

}  // namespace vanride::test
