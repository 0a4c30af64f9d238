#include "menu/MainMenu.h"

namespace vanride {

void MainMenu::describe(Describe<MainMenu>& /*d*/) {}

}  // namespace vanride
