/*
 * Runs the builders in one fixed order. They share kit_, so what one step records there (errors,
 * obstacles, the cull) steers the later ones, and moving a step can change the result.
 */
#include "game/city/CityGenerator.h"

#include "game/city/AnchorPlacer.h"
#include "game/city/BlockBuilder.h"
#include "game/city/BridgeBuilder.h"
#include "game/city/DistanceCull.h"
#include "game/city/DistrictBuilder.h"
#include "game/city/DocksBuilder.h"
#include "game/city/EnvironmentBuilder.h"
#include "game/city/FurnitureBuilder.h"
#include "game/city/ObstacleBuilder.h"
#include "game/city/OutskirtsBuilder.h"
#include "game/city/StreetGridBuilder.h"

namespace game {

bool CityGenerator::Run(traffic::RoadNetwork*& network) {
    const CityDescription& d = kit_.desc;
    DocksBuilder docks(kit_, props_);
    ObstacleBuilder obstacles(kit_, props_);
    // Set before the first check, so the caller gets the network even when this returns false.
    network = StreetGridBuilder(kit_).BuildStreets();
    docks.CheckDocks();
    obstacles.PlaceObstacles(*network);
    if (!kit_.errors.empty()) return false;
    BlockBuilder blocks(kit_, props_);
    // Rows and columns count street lines: 4 columns give 3 blocks across.
    for (int r = 0; r + 1 < d.rows; ++r)
        for (int c = 0; c + 1 < d.columns; ++c) blocks.BuildBlock(d.BlockAt(c, r));
    docks.BuildDocks();
    if (!d.districts.empty()) {
        kit_.cull = kit_.Root().Add<DistanceCull>();
        kit_.CullStreets(*network);
        DistrictBuilder(kit_, props_).BuildDistricts();
        if (!kit_.errors.empty()) return false;
    }
    OutskirtsBuilder(kit_, props_).BuildOutskirts();
    BridgeBuilder(kit_).BuildBridges();
    FurnitureBuilder(kit_, props_).BuildFurniture(*network);
    obstacles.BuildObstacles();
    kit_.FinishFarGroups();
    AnchorPlacer(kit_).PlaceAnchors();
    if (!kit_.errors.empty()) return false;
    EnvironmentBuilder(kit_).BuildEnvironment();
    return true;
}

}  // namespace game
