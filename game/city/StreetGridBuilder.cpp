#include "game/city/StreetGridBuilder.h"

#include <algorithm>

#include "game/Layers.h"
#include "game/city/DistrictStreetsBuilder.h"
#include "packages/traffic/RoadNetwork.h"

namespace game {

traffic::RoadNetwork* StreetGridBuilder::BuildStreets() {
    engine::Entity* o = k_.Child("Roads");
    auto* n = o->Add<traffic::RoadNetwork>();
    n->geometryLayer = layers::kCity;
    for (int j = 0; j < k_.Rows(); ++j)
        for (int i = 0; i < k_.Cols(); ++i) {
            traffic::RoadNode node;
            node.position = k_.Node(i, j);
            node.signals =
                std::find(k_.desc.signals.begin(), k_.desc.signals.end(), std::make_pair(i, j)) != k_.desc.signals.end();
            n->nodes.push_back(node);
        }
    for (int j = 0; j < k_.Rows(); ++j)
        for (int i = 0; i < k_.Cols(); ++i) {
            traffic::Road r;
            r.laneWidth = k_.desc.laneWidth;
            r.sidewalk = k_.desc.sidewalk;
            r.speedLimit = k_.desc.speedLimit;
            if (i + 1 < k_.Cols()) {
                r.from = k_.NodeIndex(i, j), r.to = k_.NodeIndex(i + 1, j);
                r.lanes = k_.LanesRow(j), r.major = k_.WideRow(j);
                n->roads.push_back(r);
            }
            if (j + 1 < k_.Rows()) {
                r.from = k_.NodeIndex(i, j), r.to = k_.NodeIndex(i, j + 1);
                r.lanes = k_.LanesCol(i), r.major = k_.WideCol(i);
                n->roads.push_back(r);
            }
        }
    k_.gridRoads = n->roads.size();
    // A city with districts is too big to draw whole: its streets come in pieces of four by
    // four blocks, which the distance cull switches (the grid's own stay drawn); smaller
    // pieces cost more draw calls than the triangles they save.
    if (!k_.desc.districts.empty()) n->sceneryCell = k_.desc.block * 4.f;
    DistrictStreetsBuilder(k_).AddStreets(*n);
    n->Rebuild();
    return n;
}

}  // namespace game
