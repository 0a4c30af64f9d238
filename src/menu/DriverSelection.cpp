#include "menu/DriverSelection.h"

#include "core/PrefsKeys.h"
#include "menu/MainMenu.h"
#include "menu/MenuUi.h"
#include "menu/VehicleSelection.h"
#include "platform/Device.h"
#include "platform/Log.h"
#include "platform/PrefsStore.h"

namespace vanride {

void DriverSelection::describe(Describe<DriverSelection>& d) {
    d.field("Panel", &DriverSelection::Panel);
    d.field("Drivers", &DriverSelection::Drivers);
    d.field("DriverPrice", &DriverSelection::DriverPrice);
    d.field("lockImage", &DriverSelection::lockImage);
    d.field("buyButton", &DriverSelection::buyButton);
    d.field("buyButtonAD", &DriverSelection::buyButtonAD);
    d.field("selectButton", &DriverSelection::selectButton);
    d.field("BtnRight", &DriverSelection::BtnRight);
    d.field("BtnLeft", &DriverSelection::BtnLeft);
    d.field("totalCoinsText", &DriverSelection::totalCoinsText);
    d.field("priceText", &DriverSelection::priceText);
    d.field("switchParticleEffect", &DriverSelection::switchParticleEffect);
    d.field("selectImages", &DriverSelection::selectImages);
    d.field("driverButtons", &DriverSelection::driverButtons);
    d.check([](const DriverSelection& s, ContentReport& r) {
        checkContent(r, s.names(), s.Drivers.size(), s.DriverPrice, s.Panel.size(), "driverButtons", s.driverButtons);
    });
    d.handler("Left", &DriverSelection::Left);
    d.handler("Right", &DriverSelection::Right);
    d.handler("BuyDriver", &DriverSelection::BuyDriver);
    d.handler("BuyDriverWithAd", &DriverSelection::BuyDriverWithAd);
    d.handler("SelectDriver", &DriverSelection::SelectDriver);
    d.handler("OnDriverButtonClicked", &DriverSelection::OnDriverButtonClicked);
}

Showroom::Parts DriverSelection::parts() {
    return {Panel,       Drivers,      DriverPrice, lockImage,      buyButton,
            buyButtonAD, selectButton, BtnRight,    BtnLeft,        totalCoinsText,
            priceText,   switchParticleEffect, selectImages, driverButtons, _index};
}

const Showroom::Names& DriverSelection::names() const {
    static const Names n{"DriverSelection", "driver", "Drivers", "DriverPrice", "Driver", keys::SelectedDriver};
    return n;
}

void DriverSelection::onStart() {
    Device::instance().setScreenNeverSleep(true);
    startShowroom();
}

void DriverSelection::SelectDriver() {
    PrefsStore::instance().setInt(keys::SelectedDriver, _index);
    MainMenu* m = menu("DriverSelection", "the move to the van screen");
    if (!m) return;
    menu::hide(m->Driver_Selection);
    menu::show(m->Character_Selection);
    menu::show(m->Charac_Cam);
    menu::hide(m->Driver_Cam);
    VehicleSelection* vans = m->Vehicle_Script ? m->Vehicle_Script->get<VehicleSelection>() : nullptr;
    if (!vans) {
        Log::warning("DriverSelection: no VehicleSelection on MainMenu.Vehicle_Script; the van screen does not start");
        return;
    }
    // Enabling starts the van screen the first time only; later it keeps the van it showed.
    vans->setEnabled(true);
}

}  // namespace vanride
