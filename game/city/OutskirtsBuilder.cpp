#include "game/city/OutskirtsBuilder.h"

#include <algorithm>

#include "engine/core/Entity.h"
#include "engine/physics/Collider.h"
#include "engine/render/MeshDrawer.h"
#include "game/Layers.h"
#include "game/city/CityProps.h"

namespace game {

void OutskirtsBuilder::BuildOutskirts() {
    Piece p;
    const float maxX = k_.MaxX(), maxZ = k_.MaxZ();
    const float inner = 2.f, outer = CityKit::kMargin - 0.5f;
    auto strip = [&](Vec2 a, Vec2 along, float length, Vec2 inward, float street) {
        float t = 0;
        const float depth = outer - street - inner;
        while (t < length - 4) {
            const float w = std::min(k_.rng.Range(12.f, 24.f), length - t);
            const Vec2 p0 = a + along * (t + 0.3f) + inward * (-(street + inner));
            const Vec2 p1 = a + along * (t + w - 0.3f) + inward * (-(street + inner + depth * k_.rng.Range(0.75f, 1.f)));
            props_.Building(p, glm::min(p0, p1), glm::max(p0, p1),
                            k_.rng.Range(k_.desc.outskirtsHeight.x, k_.desc.outskirtsHeight.y), k_.Facade(),
                            k_.rng.Range(0, 2) ? "tank" : "stepped", Vec3(inward.x, 0, inward.y), k_.rng.Range(0, 2) == 0);
            t += w;
        }
    };
    const std::string side = k_.desc.docks ? k_.desc.docksSide : "";
    // Each strip runs the whole side, corners included, unless the docks take that end.
    const float sLo = side == "south" ? -(k_.HwRow(0) + k_.desc.sidewalk) : -CityKit::kMargin;
    const float sHi = side == "north" ? maxZ + k_.HwRow(k_.Rows() - 1) + k_.desc.sidewalk : maxZ + CityKit::kMargin;
    const float wLo = side == "west" ? -(k_.HwCol(0) + k_.desc.sidewalk) : -CityKit::kMargin + outer - 0.5f;
    const float wHi = side == "east" ? maxX + k_.HwCol(k_.Cols() - 1) + k_.desc.sidewalk : maxX + CityKit::kMargin - outer + 0.5f;
    if (side != "west") strip({0, sLo}, {0, 1}, sHi - sLo, {1, 0}, k_.HwCol(0) + k_.desc.sidewalk);
    if (side != "east") strip({maxX, sLo}, {0, 1}, sHi - sLo, {-1, 0}, k_.HwCol(k_.Cols() - 1) + k_.desc.sidewalk);
    // The south and north strips stop where the west and east strips already stand.
    const float xLo = side == "west" ? wLo : -(k_.HwCol(0) + k_.desc.sidewalk + inner);
    const float xHi = side == "east" ? wHi : maxX + k_.HwCol(k_.Cols() - 1) + k_.desc.sidewalk + inner;
    if (side != "south") strip({xLo, 0}, {1, 0}, xHi - xLo, {0, 1}, k_.HwRow(0) + k_.desc.sidewalk);
    if (side != "north") strip({xLo, maxZ}, {1, 0}, xHi - xLo, {0, -1}, k_.HwRow(k_.Rows() - 1) + k_.desc.sidewalk);
    k_.Finish(p, "Outskirts");
    // Land beyond, fading into the fog (not on the water side).
    engine::Entity* far = k_.Child("Countryside");
    Vec3 c((maxX)*0.5f, -0.3f, maxZ * 0.5f);
    Vec3 size(4000, 1, 2400);
    if (k_.hasShore) {
        const Vec3 edge = k_.shore.At(0.5f, 1);
        c = glm::dot(edge, k_.shore.out) * k_.shore.out * 1.f;  // the shore line on its axis
        c += (Vec3(maxX * 0.5f, 0, maxZ * 0.5f) - glm::dot(Vec3(maxX * 0.5f, 0, maxZ * 0.5f), k_.shore.out) * k_.shore.out);
        c -= k_.shore.out * 1200.f;
        c.y = -0.3f;
    }
    far->transform().SetLocalPosition(c);
    auto* mr = far->Add<engine::MeshDrawer>();
    mr->mesh = "plane";
    mr->size = size;
    mr->color = Color{0.40f, 0.47f, 0.33f, 1};  // the street ground's own green
    mr->castShadows = false;
    // Solid too: a hero who flies out over it lands on it instead of falling out of the
    // world.
    far->layer = layers::kCity;
    auto* ground = far->Add<engine::BoxShape>();
    ground->size = Vec3(size.x, 1, size.z);
    ground->center = Vec3(0, -0.5f, 0);
    (void)wLo, (void)wHi;
}

}  // namespace game
