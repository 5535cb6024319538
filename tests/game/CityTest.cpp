// The city of Quellwick: its description, the streets traffic drives on, the anchors the
// levels use, obstacles that never close a lane, and how long building it takes.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <queue>
#include <set>

#include "../packages/traffic/TrafficFixture.h"
#include "engine/content/ContentLoader.h"
#include "engine/core/Log.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/MeshDrawer.h"
#include "game/city/DistanceCull.h"
#include "engine/render/SceneLighting.h"
#include "engine/render/Renderer.h"
#include "game/Layers.h"
#include "game/city/CityBuilder.h"
#include "game/city/DistanceCull.h"
#include "game/city/DistrictStreetsBuilder.h"

namespace citytest {
namespace {

using engine::Vec3;
using game::CityBuilder;

#if defined(__SANITIZE_ADDRESS__)
// GCC announces the address sanitizer with a macro, Clang through __has_feature. The inner test is
// nested because a compiler without __has_feature could not parse the call if it stood in the same
// condition.
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif
#ifdef NDEBUG
// NDEBUG stands for an optimised build here, but a sanitized build is slow even then, so it does
// not count. Only the timing test reads this, to decide whether its limits apply.
constexpr bool kOptimised = !kSanitized;
#else
constexpr bool kOptimised = false;
#endif

// Reads the file afresh on each call, so a test may change its copy without touching another case.
// A failed read is recorded as a test failure and yields an empty object, since the empty optional
// must not be dereferenced.
nlohmann::json ReadDescription() {
    const auto file = std::filesystem::path(QW_CONTENT_DIR) / "city/Quellwick.json";
    std::string error;
    auto doc = engine::content::ReadJsonFile(file, &error);
    EXPECT_TRUE(doc.has_value()) << error;
    return doc ? *doc : nlohmann::json::object();
}

// Every collider a ray from `a` to `b` passes, as the objects they sit on.
std::vector<engine::Entity*> HitsAlong(const Vec3& a, const Vec3& b) {
    std::vector<engine::Entity*> out;
    const Vec3 d = b - a;
    const float len = glm::length(d);
    if (len < 1e-3f) return out;
    for (const engine::RayHit& h : engine::Physics::CastRayAll(a, d / len, len)) out.push_back(h.entity());
    return out;
}

// Road lanes whose centre line, at bumper and at bonnet height, runs into something tagged
// "Crash" between the intersections.
std::vector<int> LanesHittingCrash(const traffic::RoadNetwork& n) {
    std::vector<int> blocked;
    for (int id : n.RoadLanes()) {
        const traffic::Lane& l = *n.GetLane(id);
        bool hit = false;
        for (float y : {0.3f, 0.8f})
            for (std::size_t i = 0; i + 1 < l.points.size(); ++i)
                for (engine::Entity* o : HitsAlong(l.points[i] + Vec3(0, y, 0), l.points[i + 1] + Vec3(0, y, 0)))
                    hit = hit || (o && o->tag == "Crash");
        if (hit) blocked.push_back(id);
    }
    return blocked;
}

class City : public traffictest::TrafficTest {
protected:
    CityBuilder* Build(const std::string& description = "city/Quellwick.json") {
        engine::Entity* o = E().CreateObject("City");
        auto* c = o->Add<CityBuilder>();
        if (description != c->description) {
            c->description = description;
            c->Build();
        }
        return c;
    }
};

// ---- the description ----------------------------------------------------------------------

TEST_F(City, DescriptionBuildsTheWholeDistrict) {
    CityBuilder* c = Build();
    ASSERT_TRUE(c->IsBuilt()) << c->LastError();
    traffic::RoadNetwork* n = c->Network();
    ASSERT_NE(n, nullptr);
    const game::CityDescription& d = c->Description();
    // The grid's intersections first, at their places; the districts' after them.
    ASSERT_GE(n->Nodes().size(), static_cast<std::size_t>(d.columns * d.rows));
    for (int j = 0; j < d.rows; ++j)
        for (int i = 0; i < d.columns; ++i) {
            const Vec3 at = n->Nodes()[static_cast<std::size_t>(j * d.columns + i)].position;
            EXPECT_NEAR(at.x, i * d.block.x, 1e-3f);
            EXPECT_NEAR(at.z, j * d.block.y, 1e-3f);
        }
    // Lanes both ways on every road, signals where the grid asks for them.
    EXPECT_EQ(n->RoadLanes().size() % 2, 0u);
    int signalled = 0;
    for (int k = 0; k < d.columns * d.rows; ++k) signalled += n->Nodes()[static_cast<std::size_t>(k)].signals ? 1 : 0;
    EXPECT_EQ(signalled, static_cast<int>(d.signals.size()));
    EXPECT_FALSE(n->WalkEdges().empty());
    // The parts the levels need by name.
    engine::Entity* lot = E().Find("Parking");
    ASSERT_NE(lot, nullptr);
    for (const char* bay : {"Bay0", "Bay1", "Bay2", "Bay3"}) {
        engine::Entity* b = nullptr;
        for (engine::Entity* child : lot->transform().Children()) b = child->name == bay ? child : b;
        ASSERT_NE(b, nullptr) << bay;
        EXPECT_FALSE(n->IsOnRoad(b->transform().position())) << bay << " lies on the street";
    }
    EXPECT_FALSE(E().FindAllTagged("Crash").empty());
    EXPECT_NE(engine::Light::Sun(E()), nullptr);
    EXPECT_NE(E().FindFirst<engine::SceneLighting>(), nullptr);
    EXPECT_TRUE(engine::SceneLighting::Active(E()).fog);
    // Merged: few custom meshes and few static colliders for a whole district.
    int custom = 0, colliders = 0, windowRows = 0;
    std::size_t bytes = 0;
    E().ForEachObject([&](engine::Entity& o) {
        if (auto* mr = o.Get<engine::MeshDrawer>(); mr && mr->CustomMesh()) {
            ++(o.name == "Windows" ? windowRows : custom);
            bytes += mr->CustomMesh()->vertices.size() * sizeof(engine::MeshVertex) +
                     mr->CustomMesh()->indices.size() * sizeof(std::uint32_t);
        }
        for (const auto& comp : o.Components()) colliders += dynamic_cast<engine::Collider*>(comp.get()) ? 1 : 0;
        return true;
    });
    // A few for the grid, and about one a block (and a piece of furniture and backdrop
    // every few blocks) for the districts.
    int blocks = 0;
    for (const game::CityDistrict& k : d.districts) blocks += (k.toColumn - k.fromColumn) * (k.toRow - k.fromRow);
    // Each of those with its far stand-in, and the streets in pieces with theirs.
    EXPECT_LE(custom, 2 * (20 + blocks * 2) + 2 * static_cast<int>(n->SceneryPieces().size()));
    // At most one look of window rows over each look with buildings.
    EXPECT_LE(windowRows, custom);
    EXPECT_LE(colliders, 24 + blocks * 2);
    std::printf("[ city     ] %d batched meshes (and %d of window rows; %.1f MB of vertices and indices), %d static colliders, "
                "%zu lanes\n",
                custom, windowRows, static_cast<double>(bytes) / (1 << 20), colliders, n->Lanes().size());
}

TEST(CityDescription, BadValuesNameTheFileAndPath) {
    struct Case {
        const char* what;
        std::function<void(nlohmann::json&)> change;
        const char* path;
    };
    const std::vector<Case> cases = {
        {"unknown key", [](auto& j) { j["streets"]["lane"] = 2; }, "/streets/lane: unknown key"},
        {"grid too small", [](auto& j) { j["streets"]["columns"] = 1; }, "/streets/columns: is 1, outside 2 to 12"},
        {"missing grid", [](auto& j) { j.erase("streets"); }, "/streets: is missing"},
        {"lanes not a number", [](auto& j) { j["streets"]["lanes"] = "two"; }, "/streets/lanes: expected a whole number"},
        {"signal off the grid", [](auto& j) { j["streets"]["signals"][1] = {9, 1}; }, "/streets/signals/1: an intersection [9, 1] is outside"},
        {"block twice", [](auto& j) { j["blocks"][1]["at"] = {0, 0}; }, "/blocks/1/at: block [0, 0] is described twice"},
        {"block kind", [](auto& j) { j["blocks"][0]["kind"] = "castle"; }, "/blocks/0/kind: is \"castle\""},
        {"too few bays", [](auto& j) { j["blocks"][3]["bays"] = 3; }, "/blocks/3/bays: is 3, outside 4"},
        {"bad colour", [](auto& j) { j["palette"][2] = "#12"; }, "/palette/2: expected a colour"},
        {"heights reversed", [](auto& j) { j["blocks"][0]["height"] = {30, 10}; }, "/blocks/0/height: the lowest height"},
        {"landmark twice", [](auto& j) { j["blocks"][2]["landmarks"][0]["name"] = "Tower3"; }, "/blocks/2/landmarks/0/name: \"Tower3\" names another"},
        {"road not joining neighbours", [](auto& j) { j["obstacles"][0]["road"] = {{0, 0}, {2, 0}}; }, "/obstacles/0/road: the two intersections are not neighbours"},
        {"obstacle kind", [](auto& j) { j["obstacles"][1]["kind"] = "boulder"; }, "/obstacles/1/kind"},
        {"anchor on no landmark", [](auto& j) { j["anchors"][1]["roof"] = "Nowhere"; }, "/anchors/1/roof: \"Nowhere\" is not the name of a landmark"},
        {"anchor of two kinds", [](auto& j) { j["anchors"][0]["roof"] = "Tower1"; }, "/anchors/0: needs exactly one of"},
        {"anchor twice", [](auto& j) { j["anchors"][2]["name"] = "Spawn.Plaza"; }, "/anchors/2/name: \"Spawn.Plaza\" names another anchor"},
        {"fog backwards", [](auto& j) { j["environment"]["fog"]["end"] = 10; }, "/environment/fog/end: the fog must end"},
        {"district over the grid", [](auto& j) { j["districts"][0]["to"] = {4, 1}; }, "/districts/0: overlaps the grid's own blocks"},
        {"districts overlapping", [](auto& j) { j["districts"][2]["from"] = {-4, -2}, j["districts"][2]["to"] = {1, 0}; },
         "/districts/2: overlaps district \"Downtown\""},
        {"district apart", [](auto& j) { j["districts"][2]["from"] = {-10, -10}, j["districts"][2]["to"] = {-8, -8}; },
         "/districts/2: shares no intersection"},
        {"district corners swapped", [](auto& j) { j["districts"][1]["to"] = {2, 2}; }, "/districts/1/to: the corner [2, 2] is not north-east"},
        {"district off the lattice", [](auto& j) { j["districts"][1]["to"] = {40, 2}; }, "/districts/1/to: the corner [40, 2] is outside the lattice"},
        {"district kind", [](auto& j) { j["districts"][0]["kind"] = "castle"; }, "/districts/0/kind: is \"castle\""},
        {"district twice", [](auto& j) { j["districts"][1]["name"] = "Downtown"; }, "/districts/1/name: district \"Downtown\" is described twice"},
        {"block outside its district", [](auto& j) { j["districts"][0]["blocks"][0]["at"] = {5, -2}; },
         "/districts/0/blocks/0/at: block [5, -2] is not in the district"},
        {"density above one", [](auto& j) { j["districts"][2]["density"] = 2; }, "/districts/2/density: is 2, outside 0 to 1"},
        {"fast road from nowhere", [](auto& j) { j["fastRoad"]["from"] = {-10, -10}; },
         "/fastRoad/from: the intersection [-10, -10] is in neither the grid nor a district"},
        {"fast road without a course", [](auto& j) { j["fastRoad"]["through"] = nlohmann::json::array(); },
         "/fastRoad/through: expected 1 to 16 points"},
        {"spur from nowhere", [](auto& j) { j["spurs"][0]["from"] = {-10, -10}; },
         "/spurs/0/from: the intersection [-10, -10] is in neither the grid nor a district"},
        {"spur from inside the city", [](auto& j) { j["spurs"][0]["from"] = {2, -2}; },
         "/spurs/0/to: a spur runs from the city's outer edge out beyond it"},
        {"spur back over the city", [](auto& j) { j["spurs"][0]["to"] = {192, -200}; },
         "/spurs/0/to: a spur runs from the city's outer edge out beyond it"},
        {"spur without an end", [](auto& j) { j["spurs"][0].erase("to"); }, "/spurs/0/to: is missing"},
        {"not an object", [](auto& j) { j = nlohmann::json::array(); }, "bad.json: /: expected an object"},
    };
    const nlohmann::json good = ReadDescription();
    game::CityDescription d;
    std::string error;
    ASSERT_TRUE(game::ParseCityDescription(good, "good.json", d, &error)) << error;
    for (const Case& c : cases) {
        nlohmann::json j = good;
        c.change(j);
        error.clear();
        EXPECT_FALSE(game::ParseCityDescription(j, "bad.json", d, &error)) << c.what;
        EXPECT_NE(error.find("bad.json: "), std::string::npos) << c.what << ": " << error;
        EXPECT_NE(error.find(c.path), std::string::npos) << c.what << ": " << error;
    }
}

// Problems only the built streets show: the file and path are named, and nothing of the
// city is left behind.
class CityFiles : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Log::Clear();
        // A folder of its own: the tests of this file run side by side in separate processes.
        std::string pattern = (std::filesystem::temp_directory_path() / "qw-city-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        std::filesystem::create_directories(dir_ / "city");
        engine::EngineConfig config;
        config.contentDir = dir_;
        engine_ = std::make_unique<engine::Engine>(config);
        engine_->AddSubsystem(std::make_unique<engine::PhysicsWorld>());
    }
    void TearDown() override {
        engine_.reset();
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    CityBuilder* BuildFrom(const nlohmann::json& j, const std::string& text = "") {
        std::ofstream(dir_ / "city/Test.json") << (text.empty() ? j.dump(1) : text);
        auto* o = engine_->CreateObject("City");
        auto* c = o->Add<CityBuilder>();
        c->description = "city/Test.json";
        c->Build();
        return c;
    }
    std::filesystem::path dir_;
    std::unique_ptr<engine::Engine> engine_;
};

TEST_F(CityFiles, ProblemsFoundWhileBuildingNameTheFileAndNothingStays) {
    struct Case {
        const char* what;
        std::function<void(nlohmann::json&)> change;
        const char* message;
    };
    const std::vector<Case> cases = {
        // Narrow lanes put the road works' fence into the outer lane.
        {"obstacle into a lane", [](auto& j) { j["streets"]["laneWidth"] = 3.0; }, "/obstacles/0: the roadworks comes within"},
        {"obstacle in a crossing", [](auto& j) { j["obstacles"][6]["at"] = 0.02; }, "/obstacles/6: the hydrant reaches into the intersection"},
        {"landmark too big", [](auto& j) { j["blocks"][0]["landmarks"][0]["size"] = {120, 12, 14}; }, "/blocks/0/landmarks/0: landmark \"Tower3\""},
        {"anchor inside a building", [](auto& j) { j["anchors"][0] = {{"name", "Inside"}, {"block", {0, 0}}, {"at", {0.15, 0.12}}}; },
         "/anchors/0: anchor \"Inside\""},
        {"bays that do not fit", [](auto& j) { j["blocks"][3]["bays"] = 400; }, "has room for"},
        {"shallow docks", [](auto& j) { j["docks"]["depth"] = 14; }, "/docks/depth: the quay ends"},
    };
    for (const Case& c : cases) {
        nlohmann::json j = ReadDescription();
        c.change(j);
        engine::Log::Clear();
        CityBuilder* b = BuildFrom(j);
        EXPECT_FALSE(b->IsBuilt()) << c.what;
        EXPECT_NE(b->LastError().find((dir_ / "city/Test.json").string()), std::string::npos) << c.what << ": " << b->LastError();
        EXPECT_NE(b->LastError().find(c.message), std::string::npos) << c.what << ": " << b->LastError();
        EXPECT_EQ(b->Root(), nullptr);
        engine_->Step(1.0 / 60.0);  // the half-built district goes at the end of the frame
        EXPECT_EQ(engine_->FindFirst<traffic::RoadNetwork>(), nullptr) << c.what;
        EXPECT_TRUE(engine_->FindAllTagged("Crash").empty()) << c.what;
        engine::Destroy(&b->entity());
        engine_->Step(1.0 / 60.0);
    }
}

TEST_F(CityFiles, UnreadableDescriptionsSayWhichFileAndWhere) {
    CityBuilder* b = BuildFrom({}, "{\"name\": \"Broken\",\n \"streets\": [}");
    EXPECT_FALSE(b->IsBuilt());
    EXPECT_NE(b->LastError().find("city/Test.json"), std::string::npos) << b->LastError();
    EXPECT_NE(b->LastError().find("line 2"), std::string::npos) << b->LastError();

    auto* o = engine_->CreateObject("Elsewhere");
    auto* c = o->Add<CityBuilder>();  // the default description is not in this folder
    EXPECT_FALSE(c->IsBuilt());
    EXPECT_NE(c->LastError().find("city/Quellwick.json"), std::string::npos) << c->LastError();
    c->description = "../secrets.json";
    EXPECT_FALSE(c->Build());
    EXPECT_NE(c->LastError().find("not a path inside the content folder"), std::string::npos);
}

// ---- streets ---------------------------------------------------------------------------

// Ride-along sensors are kept off the city by its layer: a solid the city builds on any
// other layer would pair with every car sensor passing it again.
TEST_F(City, EverySolidOfTheCityIsOnTheCityLayer) {
    CityBuilder* c = Build();
    ASSERT_TRUE(c->IsBuilt()) << c->LastError();
    int solids = 0;
    E().ForEachObject([&](engine::Entity& o) {
        for (const auto& comp : o.Components())
            if (auto* col = dynamic_cast<engine::Collider*>(comp.get()); col && !col->isTrigger) {
                ++solids;
                EXPECT_EQ(o.layer, game::layers::kCity) << o.Path();
            }
        return true;
    });
    EXPECT_GT(solids, 0);
}

// The buildings' window rows are a look of their own over each block (the lower qualities
// leave them out in the distance); where the districts' far blocks are switched off, their
// rows go with them.
TEST_F(City, WindowRowsAreFineDetailThatGoesWithItsBlock) {
    CityBuilder* c = Build();
    ASSERT_TRUE(c->IsBuilt()) << c->LastError();
    auto* cull = E().FindFirst<game::DistanceCull>();
    ASSERT_NE(cull, nullptr);
    cull->Apply(Vec3(-2000, 0, -2000));  // far from everything: every far look off
    int rows = 0, switched = 0;
    E().ForEachObject([&](engine::Entity& o) {
        if (o.name != "Windows") return true;
        ++rows;
        auto* mr = o.Get<engine::MeshDrawer>();
        engine::Entity* parent = o.transform().Parent();
        auto* block = parent ? parent->Get<engine::MeshDrawer>() : nullptr;
        EXPECT_TRUE(mr && block) << o.Path();
        if (!mr || !block) return true;
        EXPECT_TRUE(mr->fineDetail) << o.Path();
        EXPECT_FALSE(mr->castShadows) << o.Path() << ": its wall's shadow covers the rows'";
        EXPECT_EQ(mr->enabled(), block->enabled()) << o.Path();
        switched += block->enabled() ? 0 : 1;
        return true;
    });
    EXPECT_GT(rows, 0);
    EXPECT_GT(switched, 0) << "some blocks with window rows are switched by distance";
}

TEST_F(City, EveryLaneReachesEveryOtherLane) {
    CityBuilder* c = Build();
    ASSERT_TRUE(c->IsBuilt());
    const traffic::RoadNetwork& n = *c->Network();
    const std::vector<int>& roads = n.RoadLanes();
    ASSERT_FALSE(roads.empty());
    // From every road lane, following the lanes that may come next, a car reaches all of them.
    for (int start : {roads.front(), roads[roads.size() / 2], roads.back()}) {
        // The search goes breadth first. A lane enters the queue only when it is new to this set,
        // so the loop ends although the streets form circles.
        std::set<int> seen{start};
        std::queue<int> open;
        open.push(start);
        while (!open.empty()) {
            const int id = open.front();
            open.pop();
            for (int next : n.GetLane(id)->next)
                if (seen.insert(next).second) open.push(next);
        }
        // The search may pass through lanes that are not road lanes, but only the road lanes have
        // to be reached.
        for (int id : roads) EXPECT_TRUE(seen.count(id)) << "lane " << id << " cannot be reached from lane " << start;
    }
}

// The open world is meant to be worth driving: at least eight times the streets of the
// old single district (its 3 by 2 grid of 96 by 84 m blocks: 1,536 m), measured as the
// roads' lengths between the centres of their intersections, as that figure was.
TEST_F(City, TheDistrictsDriveEightTimesTheOldStreets) {
    CityBuilder* c = Build();
    ASSERT_TRUE(c->IsBuilt());
    const traffic::RoadNetwork& n = *c->Network();
    const game::CityDescription& d = c->Description();
    auto length = [&](const traffic::Road& r) {
        return glm::length(n.Nodes()[static_cast<std::size_t>(r.to)].position - n.Nodes()[static_cast<std::size_t>(r.from)].position);
    };
    double total = 0, grid = 0;
    for (const traffic::Road& r : n.BuiltRoads()) {
        total += length(r);
        grid += r.from < d.columns * d.rows && r.to < d.columns * d.rows ? length(r) : 0;
    }
    const double old = (d.columns - 1) * d.block.x * d.rows + (d.rows - 1) * d.block.y * d.columns;
    EXPECT_NEAR(grid, old, 1.0) << "the old district's own streets changed";
    EXPECT_GE(total, 8 * old);
    std::printf("[ city     ] drivable streets %.0f m, %.2fx the old district's %.0f m\n", total, total / old, old);
}

TEST_F(City, TrafficCarDrivesAcrossTheDistrict) {
    CityBuilder* c = Build();
    ASSERT_TRUE(c->IsBuilt());
    traffic::RoadNetwork& n = *c->Network();
    const game::CityDescription& d = c->Description();
    // Along the avenue (row 1) from the west edge to the east edge, through both lights.
    const int row = 1;
    const int from = row * d.columns, to = row * d.columns + 1;
    const int start = LaneBetween(n, from, to);
    ASSERT_GE(start, 0);
    engine::Entity* car = TrafficCar(n, start, 5);
    auto* nav = car->Get<traffic::TrafficNavigation>();
    nav->turns = std::vector<int>(static_cast<std::size_t>(d.columns), 0);
    nav->Place(start, 5);
    const float east = (d.columns - 1) * d.block.x - 15;
    for (int f = 0; f < 60 * 90 && car->transform().position().x < east; ++f) {
        E().Step(1.0 / 60.0);
        ASSERT_GT(car->transform().up().y, 0.9f) << "the car rolled over at " << car->transform().position().x;
    }
    EXPECT_GE(car->transform().position().x, east) << "stopped at " << car->transform().position().x << " after " << E().Time() << " s";
    std::printf("[ city     ] across the avenue in %.1f s\n", E().Time());
    EXPECT_NEAR(car->transform().position().z, row * d.block.y, 8.f);
}

// The fast road crosses the spur south of Downtown on a deck: the two never meet in the
// lane graph, the deck is solid under every lane on it, the spur runs clear beneath it,
// and traffic drives over it and under it, each at its own height.
TEST_F(City, TheFastRoadBridgesTheSpur) {
    CityBuilder* c = Build();
    ASSERT_TRUE(c->IsBuilt());
    traffic::RoadNetwork& n = *c->Network();
    const game::CityDescription& d = c->Description();
    ASSERT_EQ(d.spurs.size(), 1u);
    const float deck = game::DistrictStreetsBuilder::kDeckTop;
    auto nodeY = [&](int node) { return n.Nodes()[static_cast<std::size_t>(node)].position.y; };
    auto raised = [&](const traffic::Lane& l) { return nodeY(l.fromNode) > 0.01f || nodeY(l.toNode) > 0.01f; };
    // The spur: the road out to the dead end at its point.
    int spur = -1;
    for (std::size_t r = 0; r < n.BuiltRoads().size(); ++r) {
        const Vec3 end = n.Nodes()[static_cast<std::size_t>(n.BuiltRoads()[r].to)].position;
        if (std::abs(end.x - d.spurs[0].to.x) < 0.1f && std::abs(end.z - d.spurs[0].to.y) < 0.1f) spur = static_cast<int>(r);
    }
    ASSERT_GE(spur, 0);
    // The crossing: the highest point of the deck's lanes.
    Vec3 top(0, -1, 0);
    int onDeck = 0;
    for (int id : n.RoadLanes()) {
        const traffic::Lane& l = *n.GetLane(id);
        if (!raised(l)) continue;
        ++onDeck;
        EXPECT_FALSE(l.next.empty()) << "lane " << id << " on the deck leads nowhere";
        for (float t = 0; t <= l.length; t += 4) {
            const Vec3 p = l.PointAt(t);
            if (p.y > top.y) top = p;
            // Solid under the wheels everywhere on it.
            engine::RayHit hit;
            ASSERT_TRUE(engine::Physics::CastRay(p + Vec3(0, 2, 0), Vec3(0, -1, 0), hit, 4.f)) << "nothing under lane " << id;
            EXPECT_NEAR(hit.point.y, p.y, 0.15f) << "lane " << id << " at " << t << " m";
        }
    }
    ASSERT_GT(onDeck, 0);
    EXPECT_NEAR(top.y, deck, 0.05f);
    // Never joined: no connector leads between the spur and a lane off the ground.
    for (const traffic::Lane& l : n.Lanes()) {
        if (!l.connector) continue;
        const traffic::Lane &in = *n.GetLane(l.from), &out = *n.GetLane(l.to);
        EXPECT_FALSE((in.road == spur && raised(out)) || (out.road == spur && raised(in))) << "connector " << l.id;
    }
    // Clear beneath: along the spur's lanes, a lorry's height up, nothing in the way.
    for (int id : n.RoadLanes()) {
        const traffic::Lane& l = *n.GetLane(id);
        if (l.road != spur) continue;
        for (float y : {1.f, deck - 2.f})
            EXPECT_TRUE(HitsAlong(l.points.front() + Vec3(0, y, 0), l.points.back() + Vec3(0, y, 0)).empty())
                << "something across lane " << id << " at " << y << " m";
    }
    // Driven over and under: a car on the fast road 200-260 m before the crossing, heading
    // for it, and one going down the spur, each until it is well past the crossing.
    struct Drive {
        const char* what;
        bool over;
    };
    for (const Drive& k : {Drive{"over the deck", true}, Drive{"under it along the spur", false}}) {
        SCOPED_TRACE(k.what);
        int start = -1;
        for (int id : n.RoadLanes()) {
            const traffic::Lane& l = *n.GetLane(id);
            const Vec3 p = l.PointAt(0), to = traffic::Flat(top - p);
            const bool heading = glm::dot(l.DirectionAt(0), glm::normalize(to)) > 0.8f;
            if (k.over ? (!raised(l) && l.speedLimit == d.fastSpeedLimit && glm::length(to) > 200 && glm::length(to) < 260 && heading)
                       : (l.road == spur && heading))
                start = id;
        }
        ASSERT_GE(start, 0);
        engine::Entity* car = TrafficCar(n, start, 2);
        const Vec3 from = car->transform().position(), dir = traffic::FlatDir(top - from);
        float atCrossing = -1, lowest = 1e9f;
        const double t0 = E().Time();
        for (int f = 0; f < 60 * 60 && glm::dot(car->transform().position() - top, dir) < 60; ++f) {
            E().Step(1.0 / 60.0);
            const Vec3 p = car->transform().position();
            ASSERT_GT(car->transform().up().y, 0.9f) << "the car rolled over at " << p.x << ", " << p.z;
            lowest = std::min(lowest, p.y);
            if (glm::length(traffic::Flat(p - top)) < 12) atCrossing = std::max(atCrossing, p.y);
        }
        EXPECT_GE(glm::dot(car->transform().position() - top, dir), 60.f) << "stopped after " << E().Time() << " s";
        EXPECT_GT(lowest, -0.5f);
        if (k.over)
            EXPECT_GT(atCrossing, deck - 0.5f);
        else
            EXPECT_LT(atCrossing, 2.f);
        std::printf("[ city     ] %s: %.0f m on in %.1f s, %.2f m up at the crossing\n", k.what,
                    glm::length(traffic::Flat(car->transform().position() - from)), E().Time() - t0, atCrossing);
        engine::Destroy(car);
        Run(0.1f);
    }
}

// ---- anchors ---------------------------------------------------------------------------

TEST_F(City, EveryAnchorStandsOnSomethingWithRoomAbove) {
    CityBuilder* c = Build();
    ASSERT_TRUE(c->IsBuilt());
    const std::vector<engine::Entity*> anchors = c->Anchors();
    EXPECT_GE(anchors.size(), 12u);
    for (const char* name : {"Spawn.Plaza", "Roof.Tower1", "Roof.Tower2", "Roof.Tower3", "Docks.Point", "Alley.East",
                             "Parking.Entrance", "Park.Centre"})
        EXPECT_NE(c->Anchor(name), nullptr) << name;
    std::set<std::string> names;
    for (engine::Entity* a : anchors) {
        EXPECT_TRUE(names.insert(a->name).second) << a->name << " twice";
        const Vec3 p = a->transform().position();
        engine::RayHit hit;
        ASSERT_TRUE(engine::Physics::CastRay(p + Vec3(0, 0.25f, 0), Vec3(0, -1, 0), hit, 0.75f)) << a->name << " stands on nothing";
        EXPECT_LE(std::abs(hit.point.y - p.y), 0.5f) << a->name;
        EXPECT_TRUE(HitsAlong(p + Vec3(0, 0.3f, 0), p + Vec3(0, 2.2f, 0)).empty()) << a->name << " has something over its head";
        std::printf("[ anchor   ] %-18s (%7.2f, %6.2f, %7.2f)\n", a->name.c_str(), p.x, p.y, p.z);
    }
    // The roofs are for the jetpack: low enough to reach.
    for (const char* roof : {"Roof.Tower1", "Roof.Tower2", "Roof.Tower3"}) {
        const float y = c->Anchor(roof)->transform().position().y;
        EXPECT_GE(y, 8.f) << roof;
        EXPECT_LE(y, 15.5f) << roof;
    }
}

// ---- obstacles -------------------------------------------------------------------------

TEST_F(City, CrashObstaclesNeverCloseALane) {
    CityBuilder* c = Build();
    ASSERT_TRUE(c->IsBuilt());
    const traffic::RoadNetwork& n = *c->Network();
    EXPECT_TRUE(LanesHittingCrash(n).empty());
    // Each obstacle stands where a car that leaves its lane meets it: within a few metres
    // of a lane.
    const std::vector<engine::Entity*> crash = E().FindAllTagged("Crash");
    ASSERT_FALSE(crash.empty());
    // The check sees a crash object on a lane (it is not blind to what it looks for).
    const traffic::Lane& lane = *n.GetLane(n.RoadLanes()[3]);
    engine::Entity* block = E().CreateObject("Fallen");
    block->tag = "Crash";
    block->transform().SetPosition(lane.PointAt(lane.length * 0.5f) + Vec3(0, 0.5f, 0));
    block->Add<engine::BoxShape>()->size = Vec3(1, 1, 1);
    const std::vector<int> blocked = LanesHittingCrash(n);
    ASSERT_EQ(blocked.size(), 1u);
    EXPECT_EQ(blocked[0], lane.id);
}

// ---- time ------------------------------------------------------------------------------

TEST_F(City, BuildsInUnderAThirdOfASecond) {
    CityBuilder* c = Build();
    ASSERT_TRUE(c->IsBuilt());
    const double first = c->BuildMilliseconds();
    E().Step(1.0 / 60.0);
    const auto t0 = std::chrono::steady_clock::now();
    ASSERT_TRUE(c->Build());
    E().Step(1.0 / 60.0);  // the physics world takes in the new colliders
    const double again = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    std::printf("[ city     ] built in %.1f ms (first), %.1f ms (again; %.1f ms with its first physics step)%s\n", first,
                c->BuildMilliseconds(), again, kOptimised ? "" : " [not an optimised build: not checked]");
    if (kOptimised) {
        EXPECT_LT(first, 300);
        EXPECT_LT(again, 300);
    }
    // Building again replaces the district: one network, one set of anchors.
    E().Step(1.0 / 60.0);
    EXPECT_EQ(E().FindAll<traffic::RoadNetwork>().size(), 1u);
    EXPECT_EQ(c->Anchors().size(), c->Description().anchors.size());
}

// ---- drawing a big city ------------------------------------------------------------------------

// A part's look shows within the cull's range and its stand-in beyond it, never both and
// never neither, and they change back as the camera returns; a camera above a low part
// counts its height, and a part with a reach of its own goes by that.
TEST_F(City, DistanceCullSwitchesLooksAndStandInsAtTheirRange) {
    engine::Entity* o = E().CreateObject("Cull");
    auto* cull = o->Add<game::DistanceCull>();
    cull->range = 200;
    auto drawer = [&](const char* name) { return E().CreateObject(name, o)->Add<engine::MeshDrawer>(); };
    engine::MeshDrawer* look = drawer("Look");
    engine::MeshDrawer* standIn = drawer("Far");
    engine::MeshDrawer* lamp = drawer("Lamp");
    standIn->SetEnabled(false);
    cull->Add({look}, {standIn}, Vec3(0), 10);        // a block 20 m across
    cull->Add({lamp}, {}, Vec3(0), 1, 4.f, 150.f);  // a light 4 m tall, gone past 150 m
    struct Case {
        const char* where;
        Vec3 eye;
        bool look, lamp;
    };
    const Case cases[] = {
        {"195 m from the block's edge, past the light's reach", {205, 1.7f, 0}, true, false},
        {"205 m from the block's edge", {0, 1.7f, 215}, false, false},
        {"near both", {100, 1.7f, 0}, true, true},
        {"high above both", {0, 180, 0}, true, false},
        {"off again", {0, 1.7f, 215}, false, false},
        {"back", {0, 1.7f, 20}, true, true},
    };
    for (const Case& c : cases) {
        cull->Apply(c.eye);
        EXPECT_EQ(look->enabled(), c.look) << c.where;
        EXPECT_EQ(standIn->enabled(), !c.look) << c.where;
        EXPECT_EQ(lamp->enabled(), c.lamp) << c.where;
        EXPECT_EQ(cull->Shown(), (c.look ? 1 : 0) + (c.lamp ? 1 : 0)) << c.where;
    }
}

// Two blocks whose stand-ins are also merged into one: the merged one shows only while
// both are far; while one is near, the other shows its own, so nothing is drawn twice
// over a block and no far block is left empty.
TEST_F(City, DistanceCullShowsAMergedStandInOnlyWhileAllItsPartsAreFar) {
    engine::Entity* o = E().CreateObject("Cull");
    auto* cull = o->Add<game::DistanceCull>();
    cull->range = 200;
    auto drawer = [&](const char* name, bool on) {
        auto* d = E().CreateObject(name, o)->Add<engine::MeshDrawer>();
        d->SetEnabled(on);
        return d;
    };
    engine::MeshDrawer *lookA = drawer("A", true), *farA = drawer("A.Far", false);
    engine::MeshDrawer *lookB = drawer("B", true), *farB = drawer("B.Far", false);
    engine::MeshDrawer* merged = drawer("Merged", false);
    const std::size_t a = cull->Add({lookA}, {farA}, Vec3(0), 10);
    const std::size_t b = cull->Add({lookB}, {farB}, Vec3(300, 0, 0), 10);
    cull->AddGroup({a, b}, *merged);
    struct Case {
        const char* where;
        Vec3 eye;
        bool lookA, farA, lookB, farB, merged;
    };
    const Case cases[] = {
        {"at A", {0, 1.7f, 0}, true, false, false, true, false},
        {"between", {150, 1.7f, 0}, true, false, true, false, false},
        {"at B", {300, 1.7f, 0}, false, true, true, false, false},
        {"far from both", {150, 1.7f, 2000}, false, false, false, false, true},
        {"at A again", {0, 1.7f, 0}, true, false, false, true, false},
    };
    for (const Case& c : cases) {
        cull->Apply(c.eye);
        EXPECT_EQ(lookA->enabled(), c.lookA) << c.where;
        EXPECT_EQ(farA->enabled(), c.farA) << c.where;
        EXPECT_EQ(lookB->enabled(), c.lookB) << c.where;
        EXPECT_EQ(farB->enabled(), c.farB) << c.where;
        EXPECT_EQ(merged->enabled(), c.merged) << c.where;
    }
}

// In the built city every district block and every street piece outside the grid has a
// stand-in that takes over from afar (a block's own, or its cell's merged one while the
// whole cell is far), the grid's own parts stay as they are, and standing in a district
// block brings back its look alone.
TEST_F(City, FarDistrictsKeepTheirSkylineAndTheGridStaysWhole) {
    CityBuilder* c = Build();
    ASSERT_TRUE(c->IsBuilt()) << c->LastError();
    auto* cull = c->Root()->Get<game::DistanceCull>();
    ASSERT_NE(cull, nullptr);
    std::map<std::string, engine::Entity*> parts;
    for (engine::Entity* p : c->Root()->transform().Children()) parts[p->name] = p;
    auto farOf = [](engine::Entity* p) -> engine::MeshDrawer* {
        for (engine::Entity* k : p->transform().Children())
            if (k->name == "Far") return k->Get<engine::MeshDrawer>();
        return nullptr;
    };
    const game::CityDescription& d = c->Description();
    // The merged stand-in of the cell (two by two blocks) a point lies in, if it has one.
    auto groupAt = [&](Vec3 at) -> engine::MeshDrawer* {
        if (!parts.count("FarGroups")) return nullptr;
        const int gx = static_cast<int>(std::floor(at.x / (d.block.x * 2))), gz = static_cast<int>(std::floor(at.z / (d.block.y * 2)));
        const std::string name = "FarGroup." + std::to_string(gx) + "_" + std::to_string(gz);
        for (engine::Entity* k : parts["FarGroups"]->transform().Children())
            if (k->name == name) return k->Get<engine::MeshDrawer>();
        return nullptr;
    };
    auto standInShows = [](engine::MeshDrawer* own, engine::MeshDrawer* group) {
        return (own && own->enabled()) != (group && group->enabled());
    };
    struct Block {
        std::string name;
        Vec3 centre;
    };
    std::vector<Block> districtBlocks;
    for (const game::CityDistrict& k : d.districts)
        for (int r = k.fromRow; r < k.toRow; ++r)
            for (int col = k.fromColumn; col < k.toColumn; ++col)
                districtBlocks.push_back({"Block" + std::to_string(col) + "_" + std::to_string(r),
                                          Vec3((col + 0.5f) * d.block.x, 0, (r + 0.5f) * d.block.y)});
    ASSERT_FALSE(districtBlocks.empty());
    const std::vector<std::string> gridBlocks = {"Block0_0", "Block1_0", "Block2_0", "Block0_1", "Block1_1", "Block2_1"};

    cull->Apply(Vec3(5000, 2, 5000));  // far beyond every part
    int merged = 0;
    for (const Block& b : districtBlocks) {
        SCOPED_TRACE(b.name);
        ASSERT_TRUE(parts.count(b.name));
        auto* look = parts[b.name]->Get<engine::MeshDrawer>();
        engine::MeshDrawer* standIn = farOf(parts[b.name]);
        ASSERT_TRUE(look && standIn);
        EXPECT_FALSE(look->enabled());
        EXPECT_FALSE(standIn->castShadows);
        EXPECT_TRUE(standInShows(standIn, groupAt(b.centre)));
        merged += groupAt(b.centre) && groupAt(b.centre)->enabled();
    }
    EXPECT_GT(merged, 0) << "no cell's stand-ins were merged";
    // The fast road's deck keeps its shape from afar too.
    int decks = 0;
    for (const auto& [name, part] : parts) {
        if (name.rfind("Bridge", 0) != 0) continue;
        ++decks;
        EXPECT_FALSE(part->Get<engine::MeshDrawer>()->enabled()) << name;
        EXPECT_NE(farOf(part), nullptr) << name;
        const Vec3 mid = part->Get<engine::MeshDrawer>()->CustomMesh()->boundsCenter;
        EXPECT_TRUE(standInShows(farOf(part), groupAt(mid))) << name;
    }
    EXPECT_GT(decks, 0);
    for (const std::string& g : gridBlocks) {
        ASSERT_TRUE(parts.count(g)) << g;
        EXPECT_TRUE(parts[g]->Get<engine::MeshDrawer>()->enabled()) << g;
        EXPECT_EQ(farOf(parts[g]), nullptr) << g;
    }
    traffic::RoadNetwork* n = c->Network();
    int gridPieces = 0, districtPieces = 0;
    for (const traffic::SceneryPiece& p : n->SceneryPieces()) {
        SCOPED_TRACE(testing::Message() << "street piece " << p.cellX << "_" << p.cellZ);
        const bool grid = p.boundsMin.x < 278 && p.boundsMax.x > 10 && p.boundsMin.z < 158 && p.boundsMax.z > 10;
        (grid ? gridPieces : districtPieces) += 1;
        EXPECT_EQ(p.near[0]->enabled(), grid);
        // A piece that holds no pavement (only markings or curbs) has nothing to stand in for it.
        if (!p.far.Get()) continue;
        // A street piece shows its own stand-in (it is in no cell's merged one).
        EXPECT_EQ(p.far->enabled(), !grid);
    }
    EXPECT_GT(gridPieces, 0);
    EXPECT_GT(districtPieces, 0);

    // Standing in a district block: its look comes back, and neither its stand-in nor its
    // cell's merged one is drawn over it.
    for (const Block& here : {districtBlocks.front(), districtBlocks.back()}) {
        SCOPED_TRACE(here.name);
        cull->Apply(here.centre + Vec3(0, 1.7f, 0));
        EXPECT_TRUE(parts[here.name]->Get<engine::MeshDrawer>()->enabled());
        EXPECT_FALSE(farOf(parts[here.name])->enabled());
        if (engine::MeshDrawer* g = groupAt(here.centre)) {
            EXPECT_FALSE(g->enabled());
        }
    }
}

// ---- pictures ------------------------------------------------------------------------------
// Renders docs/city-*.png when QW_CITY_SHOTS names the folder (not part of a normal run).

TEST(CityShots, Render) {
    const char* dir = std::getenv("QW_CITY_SHOTS");
    if (!dir) GTEST_SKIP() << "set QW_CITY_SHOTS=DIR to render the city's pictures";
    engine::Engine e(engine::EngineConfig{});
    e.AddSubsystem(std::make_unique<engine::PhysicsWorld>());
    ASSERT_TRUE(e.LoadSceneNow("CityPreview")) << e.LastLoadError();
    auto* builder = e.FindFirst<CityBuilder>();
    ASSERT_TRUE(builder && builder->IsBuilt());
    traffic::RoadNetwork& n = *builder->Network();
    // Cars on the avenue and by the docks for the street pictures.
    const char* cars[] = {"Vehicles/BlueSedan", "Vehicles/YellowHatchback", "Vehicles/GreyHatchback", "Vehicles/SUV", "Vehicles/BlueSedan"};
    int k = 0;
    for (int id : n.RoadLanes()) {
        const traffic::Lane& l = *n.GetLane(id);
        if (l.length < 40 || (k++ % 2)) continue;
        for (float t : {8.f, 30.f}) {
            engine::Entity* tmpl = e.LoadTemplate(cars[(id + static_cast<int>(t)) % 5]);
            if (!tmpl) continue;
            const Vec3 d = l.DirectionAt(t);
            engine::Entity* car = e.Copy(tmpl, l.PointAt(t) + Vec3(0, 0.5f, 0), engine::QuatFromEuler({0, glm::degrees(std::atan2(d.x, d.z)), 0}));
            if (auto* nav = car->Get<traffic::TrafficNavigation>()) nav->Place(id, t);
        }
    }
    e.RunFrames(240);
    engine::Entity* cam = e.Find("Main Camera");
    ASSERT_NE(cam, nullptr);
    struct Shot {
        const char* file;
        Vec3 at, euler;
        float near;
    };
    const Shot shots[] = {
        {"city-overview.png", {-60, 170, -95}, {40, 38, 0}, 4},
        {"city-street.png", {120, 2.2f, 78}, {3, 90, 0}, 0.3f},
        {"city-docks.png", {125, 16, 168}, {18, -62, 0}, 0.5f},
        {"city-parking.png", {48, 34, 182}, {48, 180, 0}, 0.5f},
        {"city-bridge.png", {80, 22, -590}, {9, 38, 0}, 0.5f},
        // Across the districts from Westend's far corner: the stand-ins out to the fog.
        {"city-far.png", {-370, 45, -240}, {8, 62, 0}, 1},
        {"city-downtown.png", {6, 2.2f, -86}, {3, 90, 0}, 0.3f},
    };
    for (const Shot& s : shots) {
        cam->transform().SetPosition(s.at);
        cam->transform().SetEulerAngles(s.euler);
        cam->Get<engine::Camera>()->nearClipPlane = s.near;
        // The far parts shown as from this eye (the cull looks only a few times a second
        // of real time, maybe not between two pictures).
        for (game::DistanceCull* cull : e.FindAll<game::DistanceCull>()) cull->Apply(s.at);
        e.Step(1.0 / 60.0);
        std::string error;
        const auto file = std::filesystem::path(dir) / s.file;
        EXPECT_TRUE(engine::Renderer::CaptureFrame(e, file, 1600, 900, &error)) << error;
        if (auto* r = e.GetSubsystem<engine::Renderer>())
            std::printf("%s: %d draw calls (%d scene)\n", file.string().c_str(), r->LastStats().drawCalls, r->LastStats().sceneDrawCalls);
    }
}

}  // namespace
}  // namespace citytest
