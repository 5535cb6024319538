/*
 * Keeps a square map centred on the hero, or on the car or bike he rides, and draws it as flat
 * coloured polygons. The work is split in two: OnFrame collects world positions and Emit converts
 * them to screen points through ToMap. Street and sea outlines are stored once, when the road
 * network is ready, while Follow renews the centre, facing, zoom, up direction and markers each
 * frame. Emit relies on that stored state and searches for no game objects itself.
 */
#include "game/gameplay/Minimap.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Engine.h"
#include "engine/core/TypeRegistry.h"
#include "engine/physics/Body.h"
#include "engine/render/MeshDrawer.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/OverlayWriter.h"
#include "engine/ui/UiSystem.h"
#include "game/characters/EnemyShooter.h"
#include "game/city/CityBuilder.h"
#include "game/gameplay/GameplayManager.h"
#include "game/gameplay/Level.h"
#include "packages/character/CharacterHealth.h"
#include "packages/traffic/Ground.h"
#include "packages/traffic/RoadNetwork.h"

namespace game {

using engine::Color;
using engine::ScreenRect;
using engine::Vec2;
using engine::Vec3;

void Minimap::Register(engine::TypeBuilder<Minimap>& type) {
    type.Base("UiGraphic")
        .Field("northUp", &Minimap::northUp)
        .Field("range", &Minimap::range)
        .Field("rangePerSpeed", &Minimap::rangePerSpeed)
        .Field("maxRange", &Minimap::maxRange)
        .Field("zoomTime", &Minimap::zoomTime)
        .Field("minSide", &Minimap::minSide)
        .Field("rightReserve", &Minimap::rightReserve)
        .Field("hero", &Minimap::hero)
        .Field("destination", &Minimap::destination)
        .Field("background", &Minimap::background)
        .Field("streetColor", &Minimap::streetColor)
        .Field("waterColor", &Minimap::waterColor)
        .Field("heroColor", &Minimap::heroColor)
        .Field("destinationColor", &Minimap::destinationColor)
        .Field("enemyColor", &Minimap::enemyColor)
        .Field("vehicleColor", &Minimap::vehicleColor);
}

QW_COMPONENT(Minimap) { Minimap::Register(type); }

namespace {

// Null counts as not live, so the result of a Ref's Get can be passed in unchecked.
bool Live(const engine::Entity* o) { return o && o->IsLive(); }

// Alpha is multiplied too, so a tint with alpha 0.5 halves the opacity of what it is applied to.
Color Times(const Color& a, const Color& b) { return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }

// The convex polygon `poly` cut to the rectangle `r` (each edge in turn).
void ClipToRect(std::vector<Vec2>& poly, const ScreenRect& r) {
    std::vector<Vec2> next;
    // One pass against one edge: corners inside are kept, and a crossing point is added wherever a
    // side passes from in to out or back. Corner order survives. The square (-10,-10), (10,-10),
    // (10,10), (-10,10) cut at x >= 0 becomes (0,-10), (10,-10), (10,10), (0,10).
    auto cut = [&](auto inside, auto cross) {
        next.clear();
        for (std::size_t i = 0; i < poly.size(); ++i) {
            const Vec2 a = poly[i], b = poly[(i + 1) % poly.size()];
            const bool ia = inside(a), ib = inside(b);
            if (ia) next.push_back(a);
            if (ia != ib) next.push_back(cross(a, b));
        }
        poly.swap(next);
    };
    // Runs only for a side whose ends lie on opposite sides of the edge, so b.x - a.x cannot be
    // zero here; atY depends on the same rule.
    auto atX = [](float x) { return [x](Vec2 a, Vec2 b) { return Vec2(x, a.y + (b.y - a.y) * (x - a.x) / (b.x - a.x)); }; };
    auto atY = [](float y) { return [y](Vec2 a, Vec2 b) { return Vec2(a.x + (b.x - a.x) * (y - a.y) / (b.y - a.y), y); }; };
    cut([&](Vec2 p) { return p.x >= r.Left(); }, atX(r.Left()));
    if (poly.empty()) return;
    cut([&](Vec2 p) { return p.x <= r.Right(); }, atX(r.Right()));
    if (poly.empty()) return;
    cut([&](Vec2 p) { return p.y >= r.Top(); }, atY(r.Top()));
    if (poly.empty()) return;
    cut([&](Vec2 p) { return p.y <= r.Bottom(); }, atY(r.Bottom()));
}

// Every triangle shares poly[0], so n corners give n - 2 triangles. The whole shape must be
// visible from that first corner. Fewer than three corners, as clipping can leave, draw nothing.
void Fan(engine::OverlayWriter& out, const std::vector<Vec2>& poly, const Color& c) {
    if (poly.size() < 3) return;
    const std::uint32_t first = out.Vertex(poly[0], {0, 0}, c);
    std::uint32_t prev = out.Vertex(poly[1], {0, 0}, c);
    for (std::size_t i = 2; i < poly.size(); ++i) {
        const std::uint32_t v = out.Vertex(poly[i], {0, 0}, c);
        out.Triangle(first, prev, v);
        prev = v;
    }
}

// A filled regular shape of `sides` corners around `at` (a diamond, a dot, a square).
void Spot(engine::OverlayWriter& out, Vec2 at, float radius, int sides, float turn, const Color& c) {
    // The radius reaches the corners, not the sides. With four sides, turn 0 puts corners on the
    // axes, a diamond, and a turn of 0.785398 (45 degrees) gives an upright square.
    std::vector<Vec2> poly;
    for (int k = 0; k < sides; ++k) {
        const float a = turn + 6.2831853f * static_cast<float>(k) / static_cast<float>(sides);
        poly.emplace_back(at.x + std::cos(a) * radius, at.y + std::sin(a) * radius);
    }
    Fan(out, poly, c);
}

}  // namespace

GameplayManager* Minimap::Manager() {
    if (GameplayManager* gm = manager_.Get()) return gm;
    // Looked for at most once a second: a scene without one must not pay for a search a frame.
    const double now = GetEngine().UnscaledTime();
    // The second test allows a search at once if the clock reads earlier than the last try;
    // otherwise a restarted clock could block searching for a long time.
    if (now - managerTry_ < 1.0 && now >= managerTry_) return nullptr;
    managerTry_ = now;
    manager_ = GetEngine().FindFirst<GameplayManager>();
    return manager_.Get();
}

void Minimap::OnLive() {
    // The zoom starts at its resting value instead of easing in from an old one, and the next
    // frame loads the streets afresh.
    range_ = range;
    streetsLoaded_ = false;
}

void Minimap::OnFrame() {
    if (!streetsLoaded_) LoadStreets();
    Follow();
}

void Minimap::LoadStreets() {
    traffic::RoadNetwork* n = traffic::RoadNetwork::Lookup(GetEngine(), network_, networkTry_);
    // Leaving before streetsLoaded_ is set makes OnFrame try again next frame.
    if (!n || !n->IsBuilt()) return;
    streetsLoaded_ = true;
    streets_.clear();
    water_.clear();
    const auto& nodes = n->Nodes();
    const auto& roads = n->BuiltRoads();
    auto flat = [](const Vec3& p) { return Vec2(p.x, p.z); };
    for (std::size_t ri = 0; ri < roads.size(); ++ri) {
        const Vec3 a = nodes[static_cast<std::size_t>(roads[ri].from)].position;
        const Vec3 b = nodes[static_cast<std::size_t>(roads[ri].to)].position;
        // Each road becomes one straight strip of four corners, listed around its outline, because
        // Emit reads the list in fours. A half width of 4 gives a strip 10 wide.
        const Vec3 r = traffic::RightOf(traffic::FlatDir(b - a)) * (n->HalfWidth(static_cast<int>(ri)) + 1.f);
        for (const Vec3& p : {a - r, b - r, b + r, a + r}) streets_.push_back(flat(p));
    }
    for (const traffic::NodeInfo& node : nodes) {
        // outward[0] is read below without a check of its own, so a node without roads has to be
        // skipped. The others get a square patch, turned to their first road, that covers the
        // joint between strips.
        if (node.roads.empty()) continue;
        const Vec3 u = node.outward[0] * node.radius, r = traffic::RightOf(node.outward[0]) * node.radius;
        for (const Vec3& p : {node.position - u - r, node.position + u - r, node.position + u + r, node.position - u + r})
            streets_.push_back(flat(p));
    }
    // The sea, as the city laid it.
    if (const CityBuilder* city = GetEngine().FindFirst<CityBuilder>())
        if (const engine::Entity* root = city->Root())
            if (const engine::Entity* water = root->transform().Find("Water"))
                if (const auto* look = water->Get<engine::MeshDrawer>()) {
                    // The size is halved to reach each side of the centre. The rectangle lies
                    // along world x and z; the water's rotation is not applied.
                    const Vec3 c = water->transform().position(), h = look->size * 0.5f;
                    for (const Vec3& p :
                         {c + Vec3(-h.x, 0, -h.z), c + Vec3(h.x, 0, -h.z), c + Vec3(h.x, 0, h.z), c + Vec3(-h.x, 0, h.z)})
                        water_.push_back(flat(p));
                }
}

void Minimap::Follow() {
    markers_.clear();
    GameplayManager* gm = Manager();
    engine::Entity* heroEntity = gm ? gm->player.Get() : hero.Get();
    engine::Entity* ride = nullptr;
    if (gm && GameplayManager::mode == 2) ride = gm->playerVehicle.Get();
    if (gm && GameplayManager::mode == 1) ride = gm->playerBike.Get();
    // A ride that is missing or not live falls back to the hero.
    engine::Entity* tracked = Live(ride) ? ride : heroEntity;
    // With nothing to track, centre_ and facing_ keep their last values and Emit stops after the
    // background.
    hasHero_ = tracked != nullptr;
    float speed = 0;
    if (tracked) {
        centre_ = tracked->transform().position();
        facing_ = traffic::FlatDir(tracked->transform().forward());
        if (const auto* body = tracked->Get<engine::Body>()) speed = glm::length(traffic::Flat(body->velocity()));
    }
    // Zoom out with speed, smoothly; in game time, so a freeze holds it.
    const float want = std::min(range + rangePerSpeed * speed, std::max(maxRange, range));
    const float dt = GetEngine().DeltaTime();
    // The exponential share stays below 1 however long the frame, so the zoom cannot overshoot.
    // When dt equals zoomTime it covers about 63 percent of the gap. The floor of 0.01 prevents a
    // division by zero.
    if (dt > 0) range_ += (want - range_) * (1.f - std::exp(-dt / std::max(zoomTime, 0.01f)));
    // What is up on the map: north, or where the camera looks.
    up_ = Vec3(0, 0, 1);
    if (!northUp) {
        const engine::Entity* cam = gm ? gm->mainCam.Get() : nullptr;
        up_ = Live(cam) ? traffic::FlatDir(cam->transform().forward()) : facing_;
    }
    // The destination: the level's, or what the vehicle arrows aim at once it is gone.
    engine::Entity* goal = destination.Get();
    if (gm)
        if (Level* level = gm->CurrentLevel()) {
            // A current level overrides the destination field even when its own destination is
            // empty.
            goal = level->destination.Get();
            if (!Live(goal) && !level->objects.empty()) goal = level->objects.front().Get();
        }
    // The second value is the kind Emit draws by: 0 destination, 1 enemy, 2 vehicle left standing.
    // List order is also drawing order, so later markers cover this one.
    if (Live(goal)) markers_.push_back({goal->transform().position(), 0});
    // Enemies after the hero: the list is refreshed twice a second, their places every frame.
    const double now = GetEngine().UnscaledTime();
    if (now - enemiesAt_ > 0.5 || now < enemiesAt_) {
        enemiesAt_ = now;
        enemies_.clear();
        if (heroEntity)
            for (EnemyShooter* e : GetEngine().FindAll<EnemyShooter>())
                if (e->target.Get() == heroEntity) enemies_.push_back(&e->entity());
    }
    // An enemy can vanish or fall between two refreshes of the list, so each is tested again every
    // frame.
    for (const auto& ref : enemies_)
        if (engine::Entity* e = ref.Get(); Live(e) && !character::OutOfPlay(e))
            markers_.push_back({e->transform().position(), 1});
    // The player's car (or bike) left standing while the hero is on foot.
    if (gm && GameplayManager::mode == 0)
        for (engine::Entity* v : {gm->playerVehicle.Get(), gm->playerBike.Get()})
            if (Live(v) && v->tag == "PlayerCar") markers_.push_back({v->transform().position(), 2});
}

ScreenRect Minimap::MapRect(const ScreenRect& rect, float scale) const {
    float side = std::min(rect.width, rect.height);
    if (const auto* ui = GetEngine().GetSubsystem<engine::UiSystem>()) {
        // Width left between the map's left edge and the strip reserved at the right of the
        // screen. On a screen 800 wide with 500 reserved, scale 1 and rect.x 20, a 300 square
        // shrinks to 280.
        const float room = static_cast<float>(ui->ScreenWidth()) - rightReserve * scale - rect.x;
        side = std::min(side, room);
    }
    // Too little room gives an empty rectangle, which makes Emit draw nothing.
    if (side < minSide * scale) return {rect.x, rect.y, 0, 0};
    return {rect.x, rect.y, side, side};
}

Vec2 Minimap::ToMap(const ScreenRect& r, const Vec3& world, bool* inside) const {
    const Vec3 d = traffic::Flat(world - centre_);
    const Vec3 right = traffic::RightOf(up_);
    // Pixels per world unit, with range_ being the distance from centre to edge. At width 200 and
    // range_ 50 this is 2, so a point 10 units ahead along up_ lands 20 pixels above the centre.
    // The second term is negated because screen y grows downwards. Points beyond the edge are
    // returned as they fall, not clamped.
    const float k = r.width * 0.5f / std::max(range_, 1.f);
    const Vec2 m(glm::dot(d, right) * k, -glm::dot(d, up_) * k);
    if (inside) *inside = std::abs(m.x) <= r.width * 0.5f && std::abs(m.y) <= r.height * 0.5f;
    return r.Center() + m;
}

void Minimap::Emit(engine::OverlayWriter& out, const ScreenRect& rect, float scale, const Color& tint) {
    const ScreenRect r = MapRect(rect, scale);
    if (r.Empty()) return;
    out.SetTexture(nullptr);
    // The graphic's own color affects only the background, while tint applies to every shape.
    out.RoundedRect(r, 12 * scale, engine::UvFrame{r}, Times(Times(background, color), tint));
    if (!hasHero_) return;
    // The ground inside a margin, so the rounded corners stay clean.
    const float margin = 4 * scale;
    const ScreenRect inner{r.x + margin, r.y + margin, r.width - 2 * margin, r.height - 2 * margin};
    std::vector<Vec2> poly;
    auto shapes = [&](const std::vector<Vec2>& corners, const Color& c) {
        for (std::size_t i = 0; i + 3 < corners.size(); i += 4) {
            poly.clear();
            for (std::size_t k = 0; k < 4; ++k) {
                const Vec2 g = corners[i + k];
                poly.push_back(ToMap(r, Vec3(g.x, 0, g.y)));
            }
            ClipToRect(poly, inner);
            Fan(out, poly, Times(c, tint));
        }
    };
    // Sea first, so that streets crossing it stay visible.
    shapes(water_, waterColor);
    shapes(streets_, streetColor);
    // Markers: the vehicle and the enemies where they are, the destination held on the rim.
    const float rim = 9 * scale;
    for (const Marker& m : markers_) {
        bool in = false;
        Vec2 p = ToMap(r, m.at, &in);
        if (m.kind == 0) {
            const Vec2 c = r.Center(), d = p - c;
            const float hx = r.width * 0.5f - rim, hy = r.height * 0.5f - rim;
            // How far the point overshoots the rim, on the worse axis. Dividing by it keeps the
            // direction: with hx and hy 91, an offset of (182, 40) gives 2 and is pulled in to
            // (91, 20).
            const float over = std::max(std::abs(d.x) / hx, std::abs(d.y) / hy);
            if (over > 1) p = c + d / over;
            // The larger dark diamond goes first and shows as an outline around the coloured one.
            Spot(out, p, 9 * scale, 4, 0, Times(Color{0.1f, 0.08f, 0, 1}, tint));
            Spot(out, p, 7 * scale, 4, 0, Times(destinationColor, tint));
        } else if (in) {
            const Color c = m.kind == 1 ? enemyColor : vehicleColor;
            Spot(out, p, (m.kind == 1 ? 5.5f : 6.5f) * scale, m.kind == 1 ? 10 : 4, m.kind == 1 ? 0 : 0.785398f, Times(c, tint));
        }
    }
    // The hero in the middle, pointing where he faces.
    const Vec2 c = ToMap(r, centre_);
    const Vec3 right = traffic::RightOf(up_);
    Vec2 f(glm::dot(facing_, right), -glm::dot(facing_, up_));
    // A facing too short to normalize points the arrow straight up.
    f = glm::length(f) > 1e-4f ? glm::normalize(f) : Vec2(0, -1);
    const Vec2 side(-f.y, f.x);
    auto arrow = [&](float s, const Color& col) {
        // The tip must come first: the notch at the back makes this outline concave, and only a
        // fan from the tip fills it correctly.
        Fan(out, {c + f * (12 * s), c - f * (7 * s) + side * (8 * s), c - f * (3 * s), c - f * (7 * s) - side * (8 * s)},
            Times(col, tint));
    };
    arrow(scale * 1.3f, Color{0.05f, 0.05f, 0.06f, 1});
    arrow(scale, heroColor);
}

}  // namespace game
