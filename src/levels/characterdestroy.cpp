/*
 * Turns each boarding passenger into a seated figure. A tagged object entering the volume is
 * deactivated and counted; the level number then picks one of GameManager's lists and the count
 * picks the figure in it. The count goes up even where no figure can be shown.
 */
#include "levels/characterdestroy.h"

#include <limits>
#include <string>
#include <vector>

#include "gameplay/GameManager.h"
#include "menu/MainMenu.h"
#include "platform/Log.h"

namespace vanride {

namespace {

// The seated figures of the running level, by its place in the level list.
struct SeatedList {
    std::vector<SceneObject*> GameManager::*list;
    const char* name;
};
// The position is the level number: level 0 uses Bus2 and level 2 uses PassengersSittinginBus, so
// reordering rows changes which figures a level shows.
constexpr SeatedList kSeatedByLevelNo[] = {
    {&GameManager::Bus2, "Bus2"},
    {&GameManager::Bus3, "Bus3"},
    {&GameManager::PassengersSittinginBus, "PassengersSittinginBus"},
    {&GameManager::Bus4, "Bus4"},
    {&GameManager::Bus5, "Bus5"},
};

}  // namespace

void characterdestroy::describe(Describe<characterdestroy>& d) {
    VANRIDE_FIELD(d, gameplay);
    VANRIDE_FIELD(d, count);
}

void characterdestroy::onTriggerEnter(SceneObject& other) {
    if (!other.compareTag("BusPassengers")) return;
    Log::info("triggered");
    other.setActive(false);
    // Stops at the maximum, as signed overflow is undefined.
    if (count < std::numeric_limits<std::int32_t>::max()) ++count;

    const std::int32_t levelNo = MainMenu::levelNo;
    if (levelNo < 0 || levelNo >= static_cast<std::int32_t>(std::size(kSeatedByLevelNo))) return;
    GameManager* gm = warnings_.published(GameManager::Instance, "characterdestroy", "GameManager.Instance",
                                          "no seated figure shown");
    if (!gm) return;
    const SeatedList& seated = kSeatedByLevelNo[levelNo];
    // The count was raised before it serves as index: a start value of -1 makes the first
    // passenger show entry 0, a start value of 0 entry 1.
    const std::vector<SceneObject*>& figures = gm->*seated.list;
    // The count comes from a designer start value: it may point anywhere.
    if (count < 0 || static_cast<std::size_t>(count) >= figures.size()) {
        Log::warning("characterdestroy: seated figure " + std::to_string(count) + " is outside " + seated.name + " (" +
                     std::to_string(figures.size()) + " entries); nothing shown");
        return;
    }
    if (SceneObject* figure = figures[static_cast<std::size_t>(count)]) figure->setActive(true);
}

}  // namespace vanride
