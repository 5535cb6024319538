#pragma once
// The fast road's decks: where its course leaves the ground to cross a spur, a concrete
// deck carries its carriageway (asphalt, its markings, a parapet on both sides) from the
// last point on the ground to the first one back on it, on piers clear of the road below,
// all of it one piece with one collider. A turning place paves each spur's dead end.
#include "game/city/CityKit.h"

namespace game {

class BridgeBuilder {
public:
    explicit BridgeBuilder(CityKit& kit) : k_(kit) {}
    void BuildBridges();

    // The deck's make-up, from the carriageway's edge out and from its surface down.
    static constexpr float kShoulder = 1.2f, kParapetWidth = 0.4f, kParapetHeight = 1.0f, kDeckDepth = 0.9f;

private:
    void BuildDeck(std::size_t first, std::size_t last, int number);
    void BuildSpurEnds();

    CityKit& k_;
};

}  // namespace game
