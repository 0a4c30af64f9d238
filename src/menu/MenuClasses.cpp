#include "menu/MenuClasses.h"

#include "menu/MainMenu.h"

namespace vanride {

void addMenuClasses(Catalog& catalog) { catalog.add<MainMenu>("MainMenu"); }

}  // namespace vanride
