/*
 * Fits the driver screen onto the shared Showroom: it hands over the driver lists, the names and
 * the index on show, and the base does the browsing, pricing and buying. What remains here is the
 * start, which also keeps the display awake, and the selection, which stores the driver and moves
 * MainMenu on to the van screen.
 */
#include "menu/DriverSelection.h"

#include "core/PrefsKeys.h"
#include "core/SceneRefs.h"
#include "menu/MainMenu.h"
#include "menu/VehicleSelection.h"
#include "platform/Device.h"
#include "platform/Log.h"
#include "platform/PrefsStore.h"

namespace vanride {

void DriverSelection::describe(Describe<DriverSelection>& d) {
    describeShowroom(d, showroomNames(), &DriverSelection::Drivers, &DriverSelection::DriverPrice,
                     &DriverSelection::driverButtons);
    VANRIDE_HANDLER(d, Left);
    VANRIDE_HANDLER(d, Right);
    VANRIDE_HANDLER(d, BuyDriver);
    VANRIDE_HANDLER(d, BuyDriverWithAd);
    VANRIDE_HANDLER(d, SelectDriver);
    VANRIDE_HANDLER(d, OnDriverButtonClicked);
}

Showroom::Parts DriverSelection::parts() { return {Drivers, DriverPrice, driverButtons, _index}; }

// Static so that describe(), which has no object, reads the same names as names(). The local
// constant lives until the program ends, so the returned reference stays valid.
const Showroom::Names& DriverSelection::showroomNames() {
    static const Names n{"DriverSelection", "driver", "Drivers", "DriverPrice", "driverButtons", "Driver",
                         keys::SelectedDriver};
    return n;
}

const Showroom::Names& DriverSelection::names() const { return showroomNames(); }

void DriverSelection::onStart() {
    Device::instance().setScreenNeverSleep(true);
    startShowroom();
}

void DriverSelection::SelectDriver() {
    // Stored before the menu is looked up, so the choice is kept even when the panels cannot
    // change.
    PrefsStore::instance().setInt(keys::SelectedDriver, _index);
    MainMenu* m = menu("DriverSelection", "the move to the van screen");
    if (!m) return;
    hide(m->Driver_Selection);
    show(m->Character_Selection);
    show(m->Charac_Cam);
    hide(m->Driver_Cam);
    VehicleSelection* vans = m->Vehicle_Script ? m->Vehicle_Script->get<VehicleSelection>() : nullptr;
    if (!vans) {
        Log::warning("DriverSelection: no VehicleSelection on MainMenu.Vehicle_Script; the van screen does not start");
        return;
    }
    // Enabling starts the van screen the first time only; later it keeps the van it showed.
    vans->setEnabled(true);
}

}  // namespace vanride
