/*
 * Works out each anchor's position from its kind and creates its object, relying on roofs and
 * footprints that the builders must have recorded beforehand.
 */
#include "game/city/AnchorPlacer.h"

#include "engine/core/Entity.h"

namespace game {

void AnchorPlacer::PlaceAnchors() {
    engine::Entity* anchors = k_.Child("Anchors");
    for (const CityAnchor& a : k_.desc.anchors) {
        Vec3 at = a.position;
        if (a.kind == "block") {
            const Vec2 lo = k_.InnerLo(a.column, a.row), hi = k_.InnerHi(a.column, a.row);
            // a.at is a fraction of the inner area: from 10 to 50, 0.25 gives 20.
            const Vec2 q = lo + (hi - lo) * a.at;
            at = Vec3(q.x, 0, q.y);
        } else if (a.kind == "roof") {
            at = k_.roofs[a.roof];
        } else if (a.kind == "docks") {
            at = k_.shore.At(a.at.x, a.at.y);
        }
        if (a.kind != "roof") {
            // Roof anchors are exempt, as they stand within a building's outline.
            for (const Footprint& f : k_.footprints)
                if (at.x > f.lo.x - 0.3f && at.x < f.hi.x + 0.3f && at.z > f.lo.y - 0.3f && at.z < f.hi.y + 0.3f &&
                    f.top > at.y + 0.3f) {
                    // One error per anchor is enough; the object is still created.
                    k_.errors.push_back(a.path + ": anchor \"" + a.name + "\" at (" + k_.Num(at.x) + ", " + k_.Num(at.y) + ", " +
                                        k_.Num(at.z) + ") stands inside a building or prop; move it to open ground");
                    break;
                }
        }
        engine::Entity* o = k_.Child(a.name, anchors);
        o->transform().SetLocalPosition(at);
    }
}

}  // namespace game
