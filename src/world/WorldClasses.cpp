/*
 * Registers the world behaviours in the catalog that it is given, each under a text name.
 */
#include "world/WorldClasses.h"

#include "world/AnimatedUVs.h"
#include "world/BillBoard.h"
#include "world/GlobalSmoothRotation.h"
#include "world/Rotationobj.h"
#include "world/WaypointForPopulation.h"
#include "world/autoType.h"
#include "world/vora_UVScroller.h"

namespace vanride {

// The names are plain text, so renaming a class in C++ does not change its catalog name.
void addWorldClasses(Catalog& catalog) {
    catalog.add<AnimatedUVs>("AnimatedUVs");
    catalog.add<vora_UVScroller>("vora_UVScroller");
    catalog.add<BillBoard>("BillBoard");
    catalog.add<Rotationobj>("Rotationobj");
    catalog.add<GlobalSmoothRotation>("GlobalSmoothRotation");
    catalog.add<autoType>("autoType");
    catalog.add<WaypointForPopulation>("WaypointForPopulation");
}

}  // namespace vanride
