// Reading and checking a city description (the format is in CityBuilder.h). Every
// problem names the file and the JSON path, the way the content loader reports them.
#include <algorithm>
#include <cmath>
#include <set>

#include "engine/content/ContentLoader.h"
#include "engine/core/Fields.h"
#include "game/city/CityBuilder.h"

namespace game {
namespace {

using nlohmann::json;

// The JSON path of a nested value is kept on the context while its reader runs.
struct Scope {
    engine::LoadContext& ctx;
    Scope(engine::LoadContext& c, std::string_view key) : ctx(c) { ctx.Push(key); }
    Scope(engine::LoadContext& c, std::size_t index) : ctx(c) { ctx.Push(index); }
    // The pop happens on every way out of the enclosing braces, including an early return or a
    // continue, so the path stays balanced. Nested scopes unwind innermost first, which is what a
    // path kept as a stack needs.
    ~Scope() { ctx.Pop(); }
    // A copied scope would pop the same path element a second time, so copying is forbidden.
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;
};

// Typed access to the JSON with one shared rule: a bad value is recorded on the context under its
// path and the caller gets the fallback. Reading therefore carries on and one pass collects many
// problems; ParseCityDescription throws the result away at the end if the context holds an error.
// An optional key that is absent gives the fallback without an error.
class Reader {
public:
    explicit Reader(engine::LoadContext& c) : ctx(c) {}
    engine::LoadContext& ctx;

    // An object with only the listed keys.
    bool Object(const json& j, std::initializer_list<const char*> keys) {
        // False comes back only for a value that is not an object. Unknown keys are recorded as
        // errors but still return true, so the caller goes on to check the keys it does know.
        if (!j.is_object()) {
            ctx.Error("expected an object, got " + engine::JsonKindName(j));
            return false;
        }
        for (auto it = j.begin(); it != j.end(); ++it) {
            if (std::none_of(keys.begin(), keys.end(), [&](const char* k) { return it.key() == k; })) {
                std::string known;
                for (const char* k : keys) known += std::string(known.empty() ? "" : ", ") + k;
                // Pushing the unknown key itself makes the error path point at the misspelt entry
                // and not just at the object around it.
                Scope s(ctx, it.key());
                ctx.Error("unknown key (known: " + known + ")");
            }
        }
        return true;
    }

    // The fallback is returned as it is, without a range check, so a caller may pass one outside
    // the range to mean "not given". ReadObstacles does this with a length of 0.
    float Number(const json& o, const char* key, float fallback, float lo, float hi, bool required = false) {
        const auto it = o.find(key);
        if (it == o.end()) {
            if (required) {
                Scope s(ctx, key);
                ctx.Error("is missing (a number from " + Text(lo) + " to " + Text(hi) + ")");
            }
            return fallback;
        }
        Scope s(ctx, key);
        return NumberValue(*it, fallback, lo, hi);
    }
    float NumberValue(const json& v, float fallback, float lo, float hi) {
        if (!v.is_number()) {
            ctx.Error("expected a number, got " + engine::JsonKindName(v));
            return fallback;
        }
        // The comparison is done in double, before narrowing, so a huge value such as 1e300 is
        // caught by the range and is never returned as a float.
        const double d = v.get<double>();
        if (!std::isfinite(d) || d < lo || d > hi) {
            ctx.Error("is " + Text(static_cast<float>(d)) + ", outside " + Text(lo) + " to " + Text(hi));
            return fallback;
        }
        return static_cast<float>(d);
    }
    int Int(const json& o, const char* key, int fallback, int lo, int hi, bool required = false) {
        const auto it = o.find(key);
        if (it == o.end()) {
            if (required) {
                Scope s(ctx, key);
                ctx.Error("is missing (a whole number from " + std::to_string(lo) + " to " + std::to_string(hi) + ")");
            }
            return fallback;
        }
        Scope s(ctx, key);
        return IntValue(*it, fallback, lo, hi);
    }
    int IntValue(const json& v, int fallback, int lo, int hi) {
        // The JSON library keeps 4 and 4.0 as different kinds of number, so 4.0 is refused here
        // even though its value is whole.
        if (!v.is_number_integer()) {
            ctx.Error("expected a whole number, got " + engine::JsonKindName(v));
            return fallback;
        }
        // Read in a wider type than the result, so that 3000000000 fails the range test instead of
        // wrapping into some other int first.
        const long long n = v.get<long long>();
        if (n < lo || n > hi) {
            ctx.Error("is " + std::to_string(n) + ", outside " + std::to_string(lo) + " to " + std::to_string(hi));
            return fallback;
        }
        return static_cast<int>(n);
    }
    bool Bool(const json& o, const char* key, bool fallback) {
        const auto it = o.find(key);
        if (it == o.end()) return fallback;
        if (!it->is_boolean()) {
            Scope s(ctx, key);
            ctx.Error("expected true or false, got " + engine::JsonKindName(*it));
            return fallback;
        }
        return it->get<bool>();
    }
    // With an empty fallback, an empty result tells the caller that the text was absent or
    // refused, because empty text in the file is itself an error. The name and kind checks further
    // down rely on this.
    std::string String(const json& o, const char* key, std::string fallback, std::initializer_list<const char*> allowed = {},
                       bool required = false) {
        const auto it = o.find(key);
        if (it == o.end()) {
            if (required) {
                Scope s(ctx, key);
                ctx.Error("is missing");
            }
            return fallback;
        }
        Scope s(ctx, key);
        if (!it->is_string() || it->get<std::string>().empty()) {
            ctx.Error("expected a non-empty text, got " + engine::JsonKindName(*it));
            return fallback;
        }
        std::string v = it->get<std::string>();
        // An empty list of allowed words means that any non-empty text will do, as for names.
        if (allowed.size() > 0 && std::none_of(allowed.begin(), allowed.end(), [&](const char* a) { return v == a; })) {
            std::string list;
            for (const char* a : allowed) list += std::string(list.empty() ? "" : ", ") + "\"" + a + "\"";
            ctx.Error("is \"" + v + "\"; expected one of " + list);
            return fallback;
        }
        return v;
    }
    // [a, b] of numbers within the range.
    engine::Vec2 Pair(const json& o, const char* key, engine::Vec2 fallback, float lo, float hi, bool required = false) {
        const auto it = o.find(key);
        if (it == o.end()) {
            if (required) {
                Scope s(ctx, key);
                ctx.Error("is missing (two numbers [a, b])");
            }
            return fallback;
        }
        Scope s(ctx, key);
        if (!it->is_array() || it->size() != 2) {
            ctx.Error("expected two numbers [a, b], got " + engine::JsonKindName(*it));
            return fallback;
        }
        // The two parts are checked separately. With a fallback of [8, 30], the value [5, "x"]
        // gives [5, 30] and one error at index 1.
        engine::Vec2 r = fallback;
        for (std::size_t i = 0; i < 2; ++i) {
            Scope e(ctx, i);
            r[static_cast<int>(i)] = NumberValue((*it)[i], fallback[static_cast<int>(i)], lo, hi);
        }
        return r;
    }
    engine::Vec3 Triple(const json& o, const char* key, engine::Vec3 fallback, float lo, float hi, bool required = false) {
        const auto it = o.find(key);
        if (it == o.end()) {
            if (required) {
                Scope s(ctx, key);
                ctx.Error("is missing (three numbers [x, y, z])");
            }
            return fallback;
        }
        Scope s(ctx, key);
        if (!it->is_array() || it->size() != 3) {
            ctx.Error("expected three numbers [x, y, z], got " + engine::JsonKindName(*it));
            return fallback;
        }
        engine::Vec3 r = fallback;
        for (std::size_t i = 0; i < 3; ++i) {
            Scope e(ctx, i);
            r[static_cast<int>(i)] = NumberValue((*it)[i], fallback[static_cast<int>(i)], lo, hi);
        }
        return r;
    }
    // [column, row] of whole numbers below the limits.
    bool Cell(const json& v, int columns, int rows, int& c, int& r, const char* what) {
        // The size test has to come before v[0] and v[1], since indexing a constant JSON array
        // past its end is undefined. The numbers must be whole for the same reason as in IntValue.
        if (!v.is_array() || v.size() != 2 || !v[0].is_number_integer() || !v[1].is_number_integer()) {
            ctx.Error(std::string("expected ") + what + " [column, row], got " + engine::JsonKindName(v));
            return false;
        }
        // The outputs are written before the range test, so after a false return they may hold an
        // index outside the grid. Callers must not use them to index anything unless the result is
        // true.
        c = v[0].get<int>(), r = v[1].get<int>();
        if (c < 0 || c >= columns || r < 0 || r >= rows) {
            ctx.Error(std::string(what) + " [" + std::to_string(c) + ", " + std::to_string(r) + "] is outside the grid (columns 0 to " +
                      std::to_string(columns - 1) + ", rows 0 to " + std::to_string(rows - 1) + ")");
            return false;
        }
        return true;
    }
    engine::Color Colour(const json& o, const char* key, engine::Color fallback, bool* present = nullptr) {
        const auto it = o.find(key);
        if (it == o.end()) return fallback;
        // Set as soon as the key exists, before the colour is parsed, so it tells "given" from
        // "left out" and says nothing about whether the value was good.
        if (present) *present = true;
        Scope s(ctx, key);
        return ColourValue(*it, fallback);
    }
    engine::Color ColourValue(const json& v, engine::Color fallback) {
        engine::Color c = fallback;
        // The colour loader reports trouble only through the context here, so the error count
        // before and after the call shows whether it failed. On failure the possibly half-written
        // colour is dropped for the fallback.
        const std::size_t before = ctx.Errors().size();
        engine::FieldTraits<engine::Color>::Load(c, v, ctx);
        return ctx.Errors().size() == before ? c : fallback;
    }
    // The pointer refers into the parsed document and must not outlive it. Null means absent or
    // not an array, with an error recorded in the second case; an empty array gives a valid
    // pointer.
    const json* Array(const json& o, const char* key, bool required = false) {
        const auto it = o.find(key);
        if (it == o.end()) {
            if (required) {
                Scope s(ctx, key);
                ctx.Error("is missing (an array)");
            }
            return nullptr;
        }
        if (!it->is_array()) {
            Scope s(ctx, key);
            ctx.Error("expected an array, got " + engine::JsonKindName(*it));
            return nullptr;
        }
        return &*it;
    }
    // No check of the kind of value is made: a key holding JSON null still gives a pointer. The
    // caller has to test it, usually by passing it to Object.
    const json* Child(const json& o, const char* key) {
        const auto it = o.find(key);
        return it == o.end() ? nullptr : &*it;
    }

    static std::string Text(float v) {
        char buf[32];
        // The %g format keeps the limits in messages short: 12.5 prints as "12.5", where
        // std::to_string would print "12.500000".
        std::snprintf(buf, sizeof buf, "%g", static_cast<double>(v));
        return buf;
    }
};

// The name set is shared by all calls during one parse, so a landmark name must be unique across
// the whole grid and not just within its block. ReadAnchors later looks up roof names in the same
// set.
void ReadLandmarks(Reader& rd, const json& list, std::vector<CityLandmark>& out, std::set<std::string>& names) {
    for (std::size_t i = 0; i < list.size(); ++i) {
        Scope s(rd.ctx, i);
        const json& j = list[i];
        if (!rd.Object(j, {"name", "at", "size", "roof", "color"})) continue;
        CityLandmark l;
        l.path = rd.ctx.Path();
        l.name = rd.String(j, "name", "", {}, true);
        // A missing name was already reported by String, so it is kept out of the set; otherwise
        // two nameless landmarks would also be reported as duplicates of each other.
        if (!l.name.empty() && !names.insert(l.name).second) {
            Scope n(rd.ctx, "name");
            rd.ctx.Error("\"" + l.name + "\" names another landmark already");
        }
        l.at = rd.Pair(j, "at", l.at, 0, 1);
        l.size = rd.Triple(j, "size", l.size, 3, 200, true);
        l.roof = rd.String(j, "roof", "flat", {"flat", "garden", "tank", "stepped"});
        l.color = rd.Colour(j, "color", l.color, &l.hasColor);
        out.push_back(l);
    }
}

// Must run before the other sections, because the number of columns and rows sets the limits for
// blocks, obstacles and anchors. On an early return the defaults of 3 by 3 stay in place, so the
// later sections still have a usable grid.
void ReadStreets(Reader& rd, const json& j, CityDescription& d) {
    if (!rd.Object(j, {"columns", "rows", "block", "lanes", "laneWidth", "sidewalk", "speedLimit", "wideRows", "wideColumns",
                       "wideLanes", "signals"}))
        return;
    // The lower limit of 2 guarantees at least one block, since blocks lie between neighbouring
    // intersections. The fallback of 3 keeps that true when the value is bad.
    d.columns = rd.Int(j, "columns", 3, 2, 12, true);
    d.rows = rd.Int(j, "rows", 3, 2, 12, true);
    d.block = rd.Pair(j, "block", d.block, 40, 200, true);
    d.lanes = rd.Int(j, "lanes", 1, 1, 3);
    d.laneWidth = rd.Number(j, "laneWidth", 3.5f, 2.5f, 5);
    d.sidewalk = rd.Number(j, "sidewalk", 3.5f, 2.5f, 6);
    d.speedLimit = rd.Number(j, "speedLimit", 12.5f, 3, 30);
    d.wideLanes = rd.Int(j, "wideLanes", 2, 1, 3);
    auto indices = [&](const char* key, int count, std::vector<int>& out) {
        if (const json* a = rd.Array(j, key)) {
            Scope s(rd.ctx, key);
            for (std::size_t i = 0; i < a->size(); ++i) {
                Scope e(rd.ctx, i);
                // Valid indices start at 0, so the fallback of -1 marks a bad entry, which is then
                // left out of the list.
                const int v = rd.IntValue((*a)[i], -1, 0, count - 1);
                if (v >= 0) out.push_back(v);
            }
        }
    };
    // Rows and columns have to be read by now, as they bound these indices: with 3 rows the valid
    // entries are 0 to 2.
    indices("wideRows", d.rows, d.wideRows);
    indices("wideColumns", d.columns, d.wideColumns);
    if (const json* a = rd.Array(j, "signals")) {
        Scope s(rd.ctx, "signals");
        for (std::size_t i = 0; i < a->size(); ++i) {
            Scope e(rd.ctx, i);
            int c, r;
            if (rd.Cell((*a)[i], d.columns, d.rows, c, r, "an intersection")) d.signals.emplace_back(c, r);
        }
    }
    // The inner area of every block must hold something.
    const float widest = d.laneWidth * std::max(d.lanes, d.wideLanes);
    // Uses the wider of the normal and the avenue lanes for all blocks, even if no avenue is
    // listed. With a block of [96, 84], 2 wide lanes of 3.5 m and a 3.5 m sidewalk, each side
    // loses 7 + 3.5 = 10.5 m, leaving 75 by 63 m, which passes. A 40 m block would keep 19 m and
    // fail.
    if (d.block.x - 2 * (widest + d.sidewalk) < 30 || d.block.y - 2 * (widest + d.sidewalk) < 30) {
        Scope s(rd.ctx, "block");
        rd.ctx.Error("leaves blocks narrower than 30 m inside the roads and sidewalks");
    }
}

// Fills in slots of d.blocks that the caller has already sized and numbered, and doesn't append. A
// block the list leaves out keeps its defaults and an empty path.
void ReadBlocks(Reader& rd, const json& list, CityDescription& d, std::set<std::string>& landmarkNames) {
    // Intersections enclose one block fewer in each direction, so 4 columns and 3 rows give 3 by 2
    // blocks.
    const int bc = d.columns - 1, br = d.rows - 1;
    std::vector<bool> seen(static_cast<std::size_t>(bc * br), false);
    for (std::size_t i = 0; i < list.size(); ++i) {
        Scope s(rd.ctx, i);
        const json& j = list[i];
        if (!rd.Object(j, {"at", "kind", "height", "alley", "landmarks", "trees", "pond", "bays", "entrance"})) continue;
        int c = 0, r = 0;
        const json* at = rd.Child(j, "at");
        if (!at) {
            Scope a(rd.ctx, "at");
            rd.ctx.Error("is missing (the block [column, row])");
            continue;
        }
        bool ok;
        {
            Scope a(rd.ctx, "at");
            ok = rd.Cell(*at, bc, br, c, r, "the block");
            // The index is formed only after Cell has accepted the pair, otherwise it could reach
            // outside the vector. Blocks lie row by row: with 3 blocks across, [2, 1] is 1 * 3 + 2
            // = 5.
            if (ok && seen[static_cast<std::size_t>(r * bc + c)]) {
                rd.ctx.Error("block [" + std::to_string(c) + ", " + std::to_string(r) + "] is described twice");
                ok = false;
            }
        }
        if (!ok) continue;
        // Marked before the remaining keys are read, so a second entry for this block is refused
        // even if this one turns out to have errors.
        seen[static_cast<std::size_t>(r * bc + c)] = true;
        CityBlock& b = d.blocks[static_cast<std::size_t>(r * bc + c)];
        // The scope for "at" has closed by now, so the stored path names the block entry itself.
        b.path = rd.ctx.Path();
        b.kind = rd.String(j, "kind", "buildings", {"buildings", "park", "parking", "plaza"});
        b.height = rd.Pair(j, "height", b.height, 4, 150);
        // Equal values are allowed and give a single fixed height.
        if (b.height.x > b.height.y) {
            Scope h(rd.ctx, "height");
            rd.ctx.Error("the lowest height is above the highest");
        }
        b.alley = rd.String(j, "alley", "none", {"ns", "ew", "none"});
        b.trees = rd.Int(j, "trees", b.trees, 0, 200);
        b.pond = rd.Bool(j, "pond", b.pond);
        b.bays = rd.Int(j, "bays", b.bays, 4, 400);
        b.entrance = rd.String(j, "entrance", "south", {"north", "south", "east", "west"});
        // Landmarks are read whatever the block's kind is, so their names are checked and become
        // known to the roof anchors in each case.
        if (const json* a = rd.Array(j, "landmarks")) {
            Scope l(rd.ctx, "landmarks");
            ReadLandmarks(rd, *a, b.landmarks, landmarkNames);
        }
    }
}

// [column, row] of a lattice intersection, negative indices allowed.
bool LatticeNode(Reader& rd, const json& v, int& c, int& r, const char* what) {
    // Fixed limits, independent of the grid's size. A grid has at most 12 by 12 intersections, so
    // its own indices 0 to 11 always fit, and the limits also bound the loops over a district's
    // rectangle.
    constexpr int kLo = -12, kHi = 24;
    if (!v.is_array() || v.size() != 2 || !v[0].is_number_integer() || !v[1].is_number_integer()) {
        rd.ctx.Error(std::string("expected ") + what + " [column, row], got " + engine::JsonKindName(v));
        return false;
    }
    c = v[0].get<int>(), r = v[1].get<int>();
    if (c < kLo || c > kHi || r < kLo || r > kHi) {
        rd.ctx.Error(std::string(what) + " [" + std::to_string(c) + ", " + std::to_string(r) + "] is outside the lattice (" +
                     std::to_string(kLo) + " to " + std::to_string(kHi) + ")");
        return false;
    }
    return true;
}

// The answer depends on which districts have been stored so far. While districts are being read it
// covers the grid and the earlier ones; the fast road and the spurs ask once all are in.
// Intersections on a district's border count as inside.
bool IsCityNode(const CityDescription& d, int i, int j) {
    if (i >= 0 && i < d.columns && j >= 0 && j < d.rows) return true;
    return std::any_of(d.districts.begin(), d.districts.end(), [&](const CityDistrict& k) { return k.HasNode(i, j); });
}

// The order of the list matters: each district is checked against the grid and the districts
// accepted before it, for overlap as well as for being joined to the city.
void ReadDistricts(Reader& rd, const json& list, CityDescription& d) {
    std::set<std::string> names;
    for (std::size_t i = 0; i < list.size(); ++i) {
        Scope s(rd.ctx, i);
        const json& j = list[i];
        if (!rd.Object(j, {"name", "kind", "from", "to", "seed", "height", "signals", "density", "deadEnds", "blocks"}))
            continue;
        CityDistrict k;
        k.path = rd.ctx.Path();
        k.name = rd.String(j, "name", "", {}, true);
        if (!k.name.empty() && !names.insert(k.name).second) {
            Scope n(rd.ctx, "name");
            rd.ctx.Error("district \"" + k.name + "\" is described twice");
        }
        k.kind = rd.String(j, "kind", "towers", {"towers", "houses", "warehouses", "park", "waterfront"}, true);
        // Tells whether the rectangle can be used. A bad one doesn't stop the reading, so the
        // other keys are still checked, but it skips the tests that need the corners and keeps the
        // district from being stored.
        bool corners = true;
        for (const char* key : {"from", "to"}) {
            Scope c(rd.ctx, key);
            const json* v = rd.Child(j, key);
            // The first letter of the key selects the corner to fill: "from" or otherwise "to".
            int& col = key[0] == 'f' ? k.fromColumn : k.toColumn;
            int& row = key[0] == 'f' ? k.fromRow : k.toRow;
            if (!v) {
                rd.ctx.Error("is missing (a corner intersection [column, row])");
                corners = false;
            } else if (!LatticeNode(rd, *v, col, row, "the corner")) {
                corners = false;
            }
        }
        // Both differences must be positive, so a district holds at least one block. From [0, -5]
        // to [4, 0] it has 4 by 5 = 20 blocks.
        if (corners && (k.toColumn <= k.fromColumn || k.toRow <= k.fromRow)) {
            Scope c(rd.ctx, "to");
            rd.ctx.Error("the corner [" + std::to_string(k.toColumn) + ", " + std::to_string(k.toRow) +
                         "] is not north-east of \"from\" [" + std::to_string(k.fromColumn) + ", " + std::to_string(k.fromRow) + "]");
            corners = false;
        }
        // Without a seed the district takes its place in the list plus one, so districts that
        // leave it out still get different seeds.
        k.seed = rd.Int(j, "seed", static_cast<int>(i) + 1, 0, 1 << 30);
        k.height = rd.Pair(j, "height", k.height, 3, 150);
        if (k.height.x > k.height.y) {
            Scope h(rd.ctx, "height");
            rd.ctx.Error("the lowest height is above the highest");
        }
        k.signals = rd.String(j, "signals", "wide", {"all", "wide", "none"});
        k.density = rd.Number(j, "density", 1, 0, 1);
        k.deadEnds = rd.Bool(j, "deadEnds", false);
        if (corners) {
            // Blocks belong to one part of the city only.
            std::string clash;
            // The upper corner is excluded here because blocks are counted, not intersections. A
            // district from [0, -5] to [4, 0] covers block rows -5 to -1, so it shares the street
            // on row 0 with the grid without overlapping it.
            for (int r = k.fromRow; r < k.toRow && clash.empty(); ++r)
                for (int c = k.fromColumn; c < k.toColumn && clash.empty(); ++c) {
                    if (c >= 0 && c < d.columns - 1 && r >= 0 && r < d.rows - 1) clash = "the grid's own blocks";
                    for (const CityDistrict& o : d.districts)
                        if (clash.empty() && o.HasBlock(c, r)) clash = "district \"" + o.name + "\"";
                }
            if (!clash.empty()) {
                rd.ctx.Error("overlaps " + clash);
                corners = false;
            }
        }
        if (corners) {
            // Joined to the city so far by at least one intersection, so every street can be
            // reached by car.
            bool joined = false;
            // Both corners are included this time, since intersections are counted. One shared
            // intersection is enough, so two areas touching at a single corner count as joined.
            for (int r = k.fromRow; r <= k.toRow && !joined; ++r)
                for (int c = k.fromColumn; c <= k.toColumn && !joined; ++c) joined = IsCityNode(d, c, r);
            if (!joined) {
                rd.ctx.Error("shares no intersection with the grid or a district before it");
                corners = false;
            }
        }
        if (const json* b = rd.Array(j, "blocks")) {
            Scope bs(rd.ctx, "blocks");
            for (std::size_t n = 0; n < b->size(); ++n) {
                Scope e(rd.ctx, n);
                const json& o = (*b)[n];
                if (!rd.Object(o, {"at", "kind"})) continue;
                CityBlock blk;
                blk.path = rd.ctx.Path();
                blk.kind = rd.String(o, "kind", "plaza", {"buildings", "park", "parking", "plaza"}, true);
                const json* at = rd.Child(o, "at");
                // This scope stays open to the end of the pass, so the errors below point at "at".
                // The block's path was taken earlier, while it still named the whole entry.
                Scope a(rd.ctx, "at");
                if (!at) {
                    rd.ctx.Error("is missing (the block [column, row])");
                    continue;
                }
                if (!LatticeNode(rd, *at, blk.column, blk.row, "the block")) continue;
                // Skipped when the corners are bad, as nearly every block would then be reported
                // for a mistake made elsewhere.
                if (corners && !k.HasBlock(blk.column, blk.row)) {
                    rd.ctx.Error("block [" + std::to_string(blk.column) + ", " + std::to_string(blk.row) +
                                 "] is not in the district");
                    continue;
                }
                // Entries here accept only "at" and "kind", so the height comes from the district,
                // which has to be read before this loop.
                blk.height = k.height;
                k.blocks.push_back(blk);
            }
        }
        // Stored last, so that a district is never compared with itself in the overlap and joining
        // tests, while the next one in the list does see it.
        if (corners) d.districts.push_back(std::move(k));
    }
}

// The end points may lie on any intersection of the grid or of a district, so this has to run
// after the districts are read.
void ReadFastRoad(Reader& rd, const json& j, CityDescription& d) {
    if (!rd.Object(j, {"from", "to", "lanes", "speedLimit", "through"})) return;
    bool ok = true;
    for (const char* key : {"from", "to"}) {
        Scope c(rd.ctx, key);
        const json* v = rd.Child(j, key);
        // These refer straight into the description, so the numbers are written there even if the
        // intersection is then refused.
        int& col = key[0] == 'f' ? d.fastFromColumn : d.fastToColumn;
        int& row = key[0] == 'f' ? d.fastFromRow : d.fastToRow;
        if (!v) {
            rd.ctx.Error("is missing (an intersection [column, row])");
            ok = false;
        } else if (LatticeNode(rd, *v, col, row, "the intersection") && !IsCityNode(d, col, row)) {
            rd.ctx.Error("the intersection [" + std::to_string(col) + ", " + std::to_string(row) +
                         "] is in neither the grid nor a district");
            ok = false;
        }
    }
    d.fastLanes = rd.Int(j, "lanes", d.fastLanes, 1, 3);
    d.fastSpeedLimit = rd.Number(j, "speedLimit", d.fastSpeedLimit, 5, 40);
    if (const json* t = rd.Array(j, "through", true)) {
        Scope ts(rd.ctx, "through");
        // A wrong count is only recorded; the points are still read so that their own errors show
        // up in the same pass.
        if (t->empty() || t->size() > 16) rd.ctx.Error("expected 1 to 16 points, got " + std::to_string(t->size()));
        for (std::size_t n = 0; n < t->size(); ++n) {
            Scope e(rd.ctx, n);
            const json& v = (*t)[n];
            if (!v.is_array() || v.size() != 2) {
                rd.ctx.Error("expected a point [x, z], got " + engine::JsonKindName(v));
                continue;
            }
            // The second number is a z coordinate, although it ends up in the y of the Vec2. The
            // same holds for block sizes and for the end of a spur.
            const float x = rd.NumberValue(v[0], 0, -5000, 5000), z = rd.NumberValue(v[1], 0, -5000, 5000);
            d.fastThrough.emplace_back(x, z);
        }
    } else {
        ok = false;
    }
    d.fastRoad = ok;
}

// The lattice's outer intersections, over the grid and every district.
void LatticeBounds(const CityDescription& d, int& i0, int& i1, int& j0, int& j1) {
    // Starts with the grid and widens it by each district; the results are inclusive. A 4 by 3
    // grid with a district from [0, -5] to [4, 0] gives columns 0 to 4 and rows -5 to 2. This is
    // the surrounding rectangle, so not every intersection in it needs to exist.
    i0 = 0, i1 = d.columns - 1, j0 = 0, j1 = d.rows - 1;
    for (const CityDistrict& k : d.districts) {
        i0 = std::min(i0, k.fromColumn), i1 = std::max(i1, k.toColumn);
        j0 = std::min(j0, k.fromRow), j1 = std::max(j1, k.toRow);
    }
}

void ReadSpurs(Reader& rd, const json& list, CityDescription& d) {
    int i0, i1, j0, j1;
    // Taken once before the loop: spurs don't widen the lattice, so one spur can't change where
    // the edge lies for the next.
    LatticeBounds(d, i0, i1, j0, j1);
    for (std::size_t n = 0; n < list.size(); ++n) {
        Scope s(rd.ctx, n);
        const json& j = list[n];
        if (!rd.Object(j, {"from", "to", "lanes", "speedLimit"})) continue;
        CitySpur sp;
        sp.path = rd.ctx.Path();
        // Starts as false and turns true only for an intersection that exists, so the ways of
        // failing below need no handling of their own.
        bool ok = false;
        {
            Scope c(rd.ctx, "from");
            if (const json* v = rd.Child(j, "from")) {
                if (LatticeNode(rd, *v, sp.fromColumn, sp.fromRow, "the intersection")) {
                    if (!IsCityNode(d, sp.fromColumn, sp.fromRow))
                        rd.ctx.Error("the intersection [" + std::to_string(sp.fromColumn) + ", " + std::to_string(sp.fromRow) +
                                     "] is in neither the grid nor a district");
                    else
                        ok = true;
                }
            } else {
                rd.ctx.Error("is missing (an intersection [column, row])");
            }
        }
        sp.to = rd.Pair(j, "to", sp.to, -5000, 5000, true);
        // A spur that gives no lanes or speed limit takes those of the grid's streets, which are
        // already read.
        sp.lanes = rd.Int(j, "lanes", d.lanes, 1, 3);
        sp.speedLimit = rd.Number(j, "speedLimit", d.speedLimit, 5, 30);
        // Comes after the other keys so that their errors are reported too. The test below needs a
        // valid intersection.
        if (!ok) continue;
        // Out beyond the edge the intersection stands on, so the road never runs over a
        // block or meets another street on its way.
        const engine::Vec2 at(sp.fromColumn * d.block.x, sp.fromRow * d.block.y);
        constexpr float kBeyond = 40;
        // Each edge is paired with its own direction, so leaving the south edge to the north
        // doesn't count; a corner intersection may leave by either of its edges. With blocks of
        // [96, 84] and a southern edge at row -3, a spur from [2, -3] starts at (192, -252) and
        // its end needs a z of -292 or less.
        const bool out = (sp.fromRow == j0 && sp.to.y <= at.y - kBeyond) || (sp.fromRow == j1 && sp.to.y >= at.y + kBeyond) ||
                         (sp.fromColumn == i0 && sp.to.x <= at.x - kBeyond) || (sp.fromColumn == i1 && sp.to.x >= at.x + kBeyond);
        if (!out) {
            Scope t(rd.ctx, "to");
            rd.ctx.Error("a spur runs from the city's outer edge out beyond it (at least 40 m), so it never crosses "
                         "the streets; [" + std::to_string(sp.fromColumn) + ", " + std::to_string(sp.fromRow) +
                         "] to this point does not");
            continue;
        }
        d.spurs.push_back(sp);
    }
}

// Intersections are read with Cell, so obstacles can stand only on the grid's own streets and not
// on those of a district.
void ReadObstacles(Reader& rd, const json& list, CityDescription& d) {
    for (std::size_t i = 0; i < list.size(); ++i) {
        Scope s(rd.ctx, i);
        const json& j = list[i];
        if (!rd.Object(j, {"kind", "road", "at", "side", "length"})) continue;
        CityObstacle o;
        o.path = rd.ctx.Path();
        o.kind = rd.String(j, "kind", "", {"roadworks", "barrier", "hydrant"}, true);
        o.at = rd.Number(j, "at", 0.5f, 0, 1, true);
        o.right = rd.String(j, "side", "right", {"right", "left"}) == "right";
        // The range starts at 0.3, so the 0 for "the kind's own length" can only come from leaving
        // the key out.
        o.length = rd.Number(j, "length", 0, 0.3f, 30);
        const json* road = rd.Child(j, "road");
        Scope r(rd.ctx, "road");
        if (!road || !road->is_array() || road->size() != 2) {
            rd.ctx.Error("expected two intersections [[column, row], [column, row]]");
            continue;
        }
        bool ok;
        {
            Scope a(rd.ctx, std::size_t(0));
            ok = rd.Cell((*road)[0], d.columns, d.rows, o.fromColumn, o.fromRow, "an intersection");
        }
        {
            Scope b(rd.ctx, std::size_t(1));
            // Cell is called before ok is looked at; the other way round, a bad first intersection
            // would hide an error in the second.
            ok = rd.Cell((*road)[1], d.columns, d.rows, o.toColumn, o.toRow, "an intersection") && ok;
        }
        if (!ok) continue;
        // Neighbours differ by one step in one direction. [0, 1] and [1, 1] give 1 and pass; the
        // diagonal [0, 0] and [1, 1] gives 2, and the same intersection twice gives 0, so both are
        // refused.
        if (std::abs(o.fromColumn - o.toColumn) + std::abs(o.fromRow - o.toRow) != 1) {
            rd.ctx.Error("the two intersections are not neighbours, so no road joins them");
            continue;
        }
        if (!o.kind.empty()) d.obstacles.push_back(o);
    }
}

// Needs the complete set of landmark names and the docks flag, so the blocks and the docks must be
// read before the anchors.
void ReadAnchors(Reader& rd, const json& list, CityDescription& d, const std::set<std::string>& landmarks) {
    std::set<std::string> names;
    for (std::size_t i = 0; i < list.size(); ++i) {
        Scope s(rd.ctx, i);
        const json& j = list[i];
        if (!rd.Object(j, {"name", "block", "at", "roof", "docks", "position"})) continue;
        CityAnchor a;
        a.path = rd.ctx.Path();
        a.name = rd.String(j, "name", "", {}, true);
        if (!a.name.empty() && !names.insert(a.name).second) {
            Scope n(rd.ctx, "name");
            rd.ctx.Error("\"" + a.name + "\" names another anchor already");
        }
        // "at" is not counted, because it only refines "block" and doesn't place an anchor by
        // itself.
        const int kinds = int(j.contains("block")) + int(j.contains("roof")) + int(j.contains("docks")) + int(j.contains("position"));
        if (kinds != 1) {
            rd.ctx.Error("needs exactly one of \"block\" (with \"at\"), \"roof\", \"docks\" or \"position\"");
            continue;
        }
        if (j.contains("block")) {
            a.kind = "block";
            Scope b(rd.ctx, "block");
            if (!rd.Cell(j["block"], d.columns - 1, d.rows - 1, a.column, a.row, "the block")) continue;
        }
        if (j.contains("block")) a.at = rd.Pair(j, "at", a.at, 0, 1);
        if (j.contains("roof")) {
            a.kind = "roof";
            a.roof = rd.String(j, "roof", "");
            // An empty name was already reported by String, so it isn't reported again as an
            // unknown landmark.
            if (!a.roof.empty() && !landmarks.count(a.roof)) {
                Scope r(rd.ctx, "roof");
                rd.ctx.Error("\"" + a.roof + "\" is not the name of a landmark");
            }
        }
        if (j.contains("docks")) {
            a.kind = "docks";
            // Doesn't skip the anchor, so the coordinates below are still checked.
            if (!d.docks) {
                Scope k(rd.ctx, "docks");
                rd.ctx.Error("the city has no docks");
            }
            a.at = rd.Pair(j, "docks", a.at, 0, 1);
        }
        if (j.contains("position")) {
            a.kind = "position";
            a.position = rd.Triple(j, "position", a.position, -5000, 5000);
        }
        d.anchors.push_back(a);
    }
}

// The values already in the description serve as fallbacks, so the file may give any part of the
// environment and the rest keeps its defaults.
void ReadEnvironment(Reader& rd, const json& j, CityDescription& d) {
    if (!rd.Object(j, {"sun", "ambient", "groundAmbient", "sky", "fog"})) return;
    if (const json* sun = rd.Child(j, "sun")) {
        Scope s(rd.ctx, "sun");
        if (rd.Object(*sun, {"rotation", "color", "intensity"})) {
            d.sunRotation = rd.Triple(*sun, "rotation", d.sunRotation, -360, 360);
            d.sunColor = rd.Colour(*sun, "color", d.sunColor);
            d.sunIntensity = rd.Number(*sun, "intensity", d.sunIntensity, 0, 4);
            if (d.sunRotation.x < 5) {
                Scope r(rd.ctx, "rotation");
                rd.ctx.Error("the sun must shine down (a pitch of at least 5 degrees)");
            }
        }
    }
    d.ambient = rd.Colour(j, "ambient", d.ambient);
    d.groundAmbient = rd.Colour(j, "groundAmbient", d.groundAmbient);
    if (const json* sky = rd.Child(j, "sky")) {
        Scope s(rd.ctx, "sky");
        if (rd.Object(*sky, {"top", "horizon", "bottom"})) {
            d.skyTop = rd.Colour(*sky, "top", d.skyTop);
            d.skyHorizon = rd.Colour(*sky, "horizon", d.skyHorizon);
            d.skyBottom = rd.Colour(*sky, "bottom", d.skyBottom);
        }
    }
    if (const json* fog = rd.Child(j, "fog")) {
        Scope s(rd.ctx, "fog");
        if (rd.Object(*fog, {"color", "start", "end"})) {
            d.fogColor = rd.Colour(*fog, "color", d.fogColor);
            d.fogStart = rd.Number(*fog, "start", d.fogStart, 0, 5000);
            d.fogEnd = rd.Number(*fog, "end", d.fogEnd, 1, 10000);
            // Compares the final values, defaults included. Giving only a start of 500 fails,
            // because the end is still the default 420.
            if (d.fogEnd <= d.fogStart) {
                Scope e(rd.ctx, "end");
                rd.ctx.Error("the fog must end beyond where it starts");
            }
        }
    }
}

}  // namespace

// Builds into a local description and hands it over only when no error was recorded, so on failure
// `out` keeps what it held. The sections are read in order of dependence: streets, blocks, docks
// and districts come before whatever refers to them. `error` may be null.
bool ParseCityDescription(const json& doc, const std::string& label, CityDescription& out, std::string* error) {
    engine::LoadContext ctx(nullptr, label);
    Reader rd(ctx);
    CityDescription d;
    // "comment" is accepted so that a file can carry a note, but its value is never read.
    if (rd.Object(doc, {"comment", "name", "seed", "streets", "palette", "blocks", "docks", "outskirts", "obstacles", "anchors",
                        "environment", "districts", "ring", "fastRoad", "spurs"})) {
        d.name = rd.String(doc, "name", "City");
        d.seed = rd.Int(doc, "seed", 1, 0, 1 << 30);
        if (const json* s = rd.Child(doc, "streets")) {
            Scope sc(ctx, "streets");
            ReadStreets(rd, *s, d);
        } else {
            Scope sc(ctx, "streets");
            ctx.Error("is missing (the street grid)");
        }
        // Has to sit between reading the streets and reading the blocks: the size comes from the
        // grid, and ReadBlocks indexes into the vector. Columns and rows are at least 2 even after
        // errors, so there is always at least one slot.
        d.blocks.assign(static_cast<std::size_t>((d.columns - 1) * (d.rows - 1)), CityBlock{});
        for (int r = 0; r < d.rows - 1; ++r)
            for (int c = 0; c < d.columns - 1; ++c) {
                // Each slot gets its own position here, as ReadBlocks doesn't set it. BlockAt uses
                // the same index formula, so the two must change together.
                d.blocks[static_cast<std::size_t>(r * (d.columns - 1) + c)].column = c;
                d.blocks[static_cast<std::size_t>(r * (d.columns - 1) + c)].row = r;
            }
        if (const json* p = rd.Array(doc, "palette")) {
            Scope sc(ctx, "palette");
            for (std::size_t i = 0; i < p->size(); ++i) {
                Scope e(ctx, i);
                d.palette.push_back(rd.ColourValue((*p)[i], {0.8f, 0.8f, 0.8f, 1}));
            }
        }
        // Covers a missing palette as well as an empty array, so a parsed description always has
        // at least one facade colour.
        if (d.palette.empty()) d.palette = {{0.82f, 0.76f, 0.66f, 1}, {0.66f, 0.70f, 0.76f, 1}, {0.76f, 0.56f, 0.46f, 1}};
        std::set<std::string> landmarks;
        if (const json* b = rd.Array(doc, "blocks")) {
            Scope sc(ctx, "blocks");
            ReadBlocks(rd, *b, d, landmarks);
        }
        if (const json* k = rd.Child(doc, "docks")) {
            Scope sc(ctx, "docks");
            if (rd.Object(*k, {"side", "depth", "cranes", "crates"})) {
                // The presence of the object switches the docks on; an empty {} is enough and
                // takes all the defaults. The ring below works the same way.
                d.docks = true;
                d.docksSide = rd.String(*k, "side", "north", {"north", "south", "east", "west"});
                d.docksDepth = rd.Number(*k, "depth", d.docksDepth, 14, 60);
                d.cranes = rd.Int(*k, "cranes", d.cranes, 0, 6);
                d.crates = rd.Int(*k, "crates", d.crates, 0, 80);
            }
        }
        if (const json* k = rd.Child(doc, "outskirts")) {
            Scope sc(ctx, "outskirts");
            if (rd.Object(*k, {"height"})) d.outskirtsHeight = rd.Pair(*k, "height", d.outskirtsHeight, 4, 150);
        }
        if (const json* k = rd.Array(doc, "districts")) {
            Scope sc(ctx, "districts");
            ReadDistricts(rd, *k, d);
        }
        if (const json* k = rd.Child(doc, "ring")) {
            Scope sc(ctx, "ring");
            if (rd.Object(*k, {"lanes", "speedLimit"})) {
                d.ring = true;
                d.ringLanes = rd.Int(*k, "lanes", d.ringLanes, 1, 3);
                d.ringSpeedLimit = rd.Number(*k, "speedLimit", d.ringSpeedLimit, 5, 30);
            }
        }
        if (const json* k = rd.Child(doc, "fastRoad")) {
            Scope sc(ctx, "fastRoad");
            ReadFastRoad(rd, *k, d);
        }
        if (const json* k = rd.Array(doc, "spurs")) {
            Scope sc(ctx, "spurs");
            ReadSpurs(rd, *k, d);
        }
        if (const json* o = rd.Array(doc, "obstacles")) {
            Scope sc(ctx, "obstacles");
            ReadObstacles(rd, *o, d);
        }
        if (const json* a = rd.Array(doc, "anchors")) {
            Scope sc(ctx, "anchors");
            ReadAnchors(rd, *a, d, landmarks);
        }
        if (const json* e = rd.Child(doc, "environment")) {
            Scope sc(ctx, "environment");
            ReadEnvironment(rd, *e, d);
        }
    }
    // One error anywhere rejects the whole description, which is why the readers may leave
    // fallbacks and partly filled entries behind.
    if (!ctx.Ok()) {
        if (error) *error = engine::content::FormatErrors(ctx);
        return false;
    }
    out = std::move(d);
    return true;
}

// A file that can't be read and one with bad contents both give false with the reason in `error`,
// and leave `out` unchanged.
bool LoadCityDescription(const std::string& file, CityDescription& out, std::string* error) {
    std::string why;
    const auto doc = engine::content::ReadJsonFile(file, &why);
    if (!doc) {
        if (error) *error = why;
        return false;
    }
    // The file name doubles as the label, so messages about the contents begin with it.
    return ParseCityDescription(*doc, file, out, error);
}

}  // namespace game
