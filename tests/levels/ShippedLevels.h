#pragma once

// The five levels of the shipped "GamePlay" scene as a player meets them: the
// volumes of each level in the order they are driven into, with the stop
// sequences' lengths and placement points and what the level's end stores.
// The level tests play them; the route test checks that each level's road
// leads through them in this order.
#include <ostream>
#include <vector>

#include "weather/WeatherType.h"

namespace vanride::shipped {

// What the player meets on the way: a stop or a driving cutscene hands the
// controls back after `seconds`; anything else acts at once.
enum class Kind { Stop, Cutscene, Zone, Tunnel };
struct Step {
    const char* volume;  // path below the level root
    Kind kind;
    double seconds = 0;
    const char* placedAt = nullptr;  // the stop's placement point, below the level root
    bool opensDoor = true;           // a stop that opens the van's door (not a back-door pick-up)
};
struct Level {
    const char* name;
    int levelNo;
    const char* root;
    const char* van;
    std::vector<Step> steps;
    const char* finalStop;
    double complete;  // seconds from the final entry to the completion panel
    int unlock;       // the list place unlocked, or -1
    WeatherType weather = WeatherType::Sunny;  // the stored choice the level starts with
};

inline const std::vector<Level> kLevels = {
    {"L2", 0, "Levels/Level2", "Vans/Player2",
     {{"ParkingpointL2", Kind::Stop, 26, "Placements/P3"},
      {"CheckPointsL2/Checkpoint1", Kind::Zone},
      {"CheckPointsL2/LBarrier1", Kind::Zone},
      {"CheckPointsL2/PickP2L2", Kind::Stop, 19.5, "Placements/P4"},
      {"CheckPointsL2/HalicopterS", Kind::Zone},
      {"CheckPointsL2/DropP1L2", Kind::Stop, 18.5, "Placements/P5"},
      {"CheckPointsL2/CrowA", Kind::Zone},
      {"CheckPointsL2/TunnelCube", Kind::Tunnel}},
     "CheckPointsL2/ParkingpointL2P2", 25, 1, WeatherType::Rain},
    {"L3", 1, "Levels/Level3", "Vans/Player3",
     {{"ParkingpointL3", Kind::Stop, 44.8, "Placements/P7"},
      {"CheckPointsL3/Checkpoint1", Kind::Zone},
      {"CheckPointsL3/pikpersnL3", Kind::Zone},
      {"CheckPointsL3/SpeedL3", Kind::Zone},
      {"CheckPointsL3/ParkAsset", Kind::Zone}},
     "ParkingpointL3P2", 22.5, 2},
    {"L1", 2, "Levels/Level1", "Vans/Player1",
     {{"ParkingpointL1", Kind::Stop, 31, "Placements/P0"},
      {"CheckPointsL1/Checkpoint1", Kind::Zone},
      {"CheckPointsL1/L1SpeedUp", Kind::Zone},
      {"CheckPointsL1/PickP2L1", Kind::Stop, 12.5, "Placements/P1", false},
      {"CheckPointsL1/L1SpeedLow", Kind::Zone},
      {"CheckPointsL1/ShakaLaka", Kind::Zone},
      {"CheckPointsL1/ZooActive", Kind::Zone}},
     "ParkingpointL1P2", 49.5, 3},
    {"L4", 3, "Levels/Level4", "Vans/Player4",
     {{"ParkingpointL4", Kind::Stop, 29, "Placements/P9"},
      {"CheckPointsL4/Checkpoint1", Kind::Zone},
      {"CheckPointsL4/CutS", Kind::Cutscene, 11},
      {"CheckPointsL4/LBarrier2", Kind::Zone},
      {"CheckPointsL4/Samosa", Kind::Zone}},
     "CheckPointsL4/ParkingpointL4P2", 25.5, 4},
    {"L5", 4, "Levels/Level5", "Vans/Player2",
     {{"ParkingpointL5", Kind::Stop, 25, "Placements/P11"},
      {"CheckPointsL5/Checkpoint1", Kind::Zone},
      {"CheckPointsL5/L5SpeedLow", Kind::Zone},
      {"CheckPointsL5/ParkingpointL5P2", Kind::Stop, 19.5, "Placements/P12"},
      {"CheckPointsL5/CutSL5", Kind::Cutscene, 11},
      {"CheckPointsL5/L5Speedup", Kind::Zone},
      {"CheckPointsL5/TunnelCube", Kind::Tunnel}},
     "CheckPointsL5/ParkingpointL5P3", 24.5, -1, WeatherType::Snow},
};

inline void PrintTo(const Level& l, std::ostream* os) { *os << l.name; }

}  // namespace vanride::shipped
