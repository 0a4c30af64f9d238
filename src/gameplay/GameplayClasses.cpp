#include "gameplay/GameplayClasses.h"

#include "gameplay/GameManager.h"

namespace vanride {

void addGameplayClasses(Catalog& catalog) { catalog.add<GameManager>("GameManager"); }

}  // namespace vanride
