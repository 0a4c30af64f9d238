/*
 * Adds two behaviours to the catalog, each under a string equal to its class name.
 */
#include "gameplay/GameplayClasses.h"

#include "gameplay/ApplyPlayerMaterial.h"
#include "gameplay/GameManager.h"

namespace vanride {

void addGameplayClasses(Catalog& catalog) {
    catalog.add<GameManager>("GameManager");
    catalog.add<ApplyPlayerMaterial>("ApplyPlayerMaterial");
}

}  // namespace vanride
