/*
 * Builds triangle meshes for named shapes and hands them out from a process-wide cache. A lookup
 * by name takes the absolute size, finds or builds a mesh of normalised size and returns it with
 * the scale that stretches it to the size asked for. Small helpers append vertices and
 * outward-facing triangles; the direct builders combine them and finish by recomputing the bounds,
 * which the helpers leave stale. Cached meshes are shared as const, so merging or painting needs a
 * freshly built one.
 */
#include "engine/render/Mesh.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <mutex>

namespace engine {
namespace {

// Atomic, so meshes made on different threads still get different ids. Counting starts at 1, so no
// mesh is handed 0.
std::atomic<std::uint64_t> g_nextMeshId{1};
constexpr float kPi = 3.14159265358979f;

std::uint32_t AddVertex(Mesh& m, const Vec3& p, const Vec3& n) {
    m.vertices.push_back({p, n, {}});
    return static_cast<std::uint32_t>(m.vertices.size() - 1);
}

void AddTriangle(Mesh& m, std::uint32_t a, std::uint32_t b, std::uint32_t c) {
    m.indices.insert(m.indices.end(), {a, b, c});
}

// A flat quad around `center` spanned by the half-axes u and v, facing `normal`.
void AddQuad(Mesh& m, const Vec3& center, const Vec3& u, Vec3 v, const Vec3& normal) {
    // The corners below run counter-clockwise only if u x v points along the normal, so v is
    // flipped when it does not. For u = +X, v = +Z and normal +Y the cross product is -Y, and v
    // becomes -Z.
    if (glm::dot(glm::cross(u, v), normal) < 0) v = -v;
    const std::uint32_t a = AddVertex(m, center - u - v, normal);
    const std::uint32_t b = AddVertex(m, center + u - v, normal);
    const std::uint32_t c = AddVertex(m, center + u + v, normal);
    const std::uint32_t d = AddVertex(m, center - u + v, normal);
    AddTriangle(m, a, b, c);
    AddTriangle(m, a, c, d);
}

// Each face gets four vertices of its own, so normals stay flat across the edges: 24 vertices and
// 12 triangles in all.
void AddBoxFaces(Mesh& m, const Vec3& center, const Vec3& size) {
    const Vec3 h = size * 0.5f;
    for (int axis = 0; axis < 3; ++axis) {
        for (float sign : {1.f, -1.f}) {
            Vec3 n(0), u(0), v(0);
            n[axis] = sign;
            u[(axis + 1) % 3] = h[(axis + 1) % 3];
            v[(axis + 2) % 3] = h[(axis + 2) % 3];
            AddQuad(m, center + n * h[axis], u, v, n);
        }
    }
}

// A flat-shaded triangle whose normal points away from `inside`.
void AddFlatTriangle(Mesh& m, Vec3 a, Vec3 b, Vec3 c, const Vec3& inside) {
    // The corners may come in either order: the normal is tested against the direction from
    // `inside` to the triangle's centroid, and b and c are swapped if it points inwards. The
    // corners must not lie on one line, or the cross product is zero and has no direction to
    // normalise.
    Vec3 n = glm::cross(b - a, c - a);
    if (glm::dot(n, (a + b + c) / 3.f - inside) < 0) {
        std::swap(b, c);
        n = -n;
    }
    n = glm::normalize(n);
    const std::uint32_t i = AddVertex(m, a, n);
    AddVertex(m, b, n);
    AddVertex(m, c, n);
    AddTriangle(m, i, i + 1, i + 2);
}

void AddDisc(Mesh& m, float radius, float y, bool up, int segments) {
    const Vec3 n(0, up ? 1.f : -1.f, 0);
    const std::uint32_t center = AddVertex(m, {0, y, 0}, n);
    // The rim's last vertex repeats the first one's position, so the loop below needs no
    // wrap-around.
    for (int j = 0; j <= segments; ++j) {
        const float t = 2 * kPi * static_cast<float>(j) / static_cast<float>(segments);
        AddVertex(m, {std::cos(t) * radius, y, std::sin(t) * radius}, n);
    }
    for (int j = 0; j < segments; ++j) {
        const std::uint32_t a = center + 1 + static_cast<std::uint32_t>(j);
        // Growing angles run from +X towards +Z, which is clockwise seen from above, so the upper
        // disc takes its rim vertices in reverse.
        if (up) AddTriangle(m, center, a + 1, a);
        else AddTriangle(m, center, a, a + 1);
    }
}

// Rows of rings from the top pole to the bottom pole; row r sits at polar angle phi[r] and
// height offset yOffset[r]. Shared by the sphere and the capsule.
void AddRingGrid(Mesh& m, float radius, const std::vector<float>& phi, const std::vector<float>& yOffset, int segments) {
    // Indices are relative to what the mesh already holds. A row has segments + 1 vertices, the
    // last one closing the seam, so the vertex below another is one stride further on.
    const std::uint32_t base = static_cast<std::uint32_t>(m.vertices.size());
    const std::uint32_t stride = static_cast<std::uint32_t>(segments + 1);
    for (std::size_t r = 0; r < phi.size(); ++r) {
        for (int j = 0; j <= segments; ++j) {
            const float t = 2 * kPi * static_cast<float>(j) / static_cast<float>(segments);
            const Vec3 n(std::sin(phi[r]) * std::cos(t), std::cos(phi[r]), std::sin(phi[r]) * std::sin(t));
            AddVertex(m, n * radius + Vec3(0, yOffset[r], 0), n);
        }
    }
    for (std::uint32_t r = 0; r + 1 < phi.size(); ++r) {
        for (std::uint32_t j = 0; j < static_cast<std::uint32_t>(segments); ++j) {
            const std::uint32_t a = base + r * stride + j, d = a + 1;
            const std::uint32_t b = a + stride, c = b + 1;
            // In the bottom row b and c coincide at the pole, and in the top row a and d do, so
            // the triangle using both would have no area and is left out. A sphere of 24 segments
            // and 16 rings thus has 16 * 24 * 2 - 48 = 720 triangles.
            if (r + 2 < phi.size()) AddTriangle(m, a, c, b);  // the last row meets at the bottom pole
            if (r > 0) AddTriangle(m, a, d, c);               // the first one at the top pole
        }
    }
}

std::string Key(const char* shape, std::initializer_list<float> values) {
    std::string key = shape;
    char buf[32];
    for (float v : values) {
        std::snprintf(buf, sizeof buf, ":%.3f", static_cast<double>(v));
        key += buf;
    }
    return key;
}

std::shared_ptr<const Mesh> Cached(const std::string& key, const std::function<std::shared_ptr<Mesh>()>& build) {
    static std::mutex mutex;
    static std::map<std::string, std::shared_ptr<const Mesh>> cache;
    // The lock is held while building, so two threads cannot build the same key twice. The mutex
    // is not recursive: `build` must not call back into this function, which is why the callbacks
    // use the direct builders.
    std::lock_guard lock(mutex);
    auto& slot = cache[key];
    if (!slot) {
        std::shared_ptr<Mesh> mesh = build();
        // The name is set before the mesh goes into the cache, since from then on it is reachable
        // only as const.
        mesh->name = key;
        slot = std::move(mesh);
    }
    return slot;
}

}  // namespace

Mesh::Mesh() : id_(g_nextMeshId++) {}

void Mesh::RecomputeBounds() {
    if (vertices.empty()) {
        boundsMin = boundsMax = boundsCenter = Vec3(0);
        boundsRadius = 0;
        return;
    }
    boundsMin = boundsMax = vertices[0].position;
    for (const auto& v : vertices) {
        boundsMin = glm::min(boundsMin, v.position);
        boundsMax = glm::max(boundsMax, v.position);
    }
    boundsCenter = (boundsMin + boundsMax) * 0.5f;
    // The radius reaches the farthest vertex from the box's centre, which can be tighter than half
    // the diagonal: a unit sphere gets 0.5, not 0.866.
    float r2 = 0;
    for (const auto& v : vertices) r2 = std::max(r2, glm::dot(v.position - boundsCenter, v.position - boundsCenter));
    boundsRadius = std::sqrt(r2);
}

void Mesh::Append(const Mesh& other, const Mat4& placement, Color tint) {
    // Taken before any vertex is added, as the other mesh's indices count from its own zero. The
    // other mesh must not be this one, because the loop below grows `vertices` while reading the
    // other's.
    const std::uint32_t base = static_cast<std::uint32_t>(vertices.size());
    // The inverse transpose keeps normals perpendicular to their surfaces under uneven scaling,
    // where the plain matrix would tilt them. It needs an invertible placement, so no axis may be
    // scaled to zero.
    const glm::mat3 normalMatrix = glm::transpose(glm::inverse(glm::mat3(placement)));
    const bool mirrored = glm::determinant(glm::mat3(placement)) < 0;
    for (const auto& v : other.vertices) {
        MeshVertex out = v;
        out.position = Vec3(placement * Vec4(v.position, 1));
        out.normal = glm::normalize(normalMatrix * v.normal);
        out.color = {v.color.r * tint.r, v.color.g * tint.g, v.color.b * tint.b, v.color.a * tint.a};
        vertices.push_back(out);
    }
    for (std::size_t i = 0; i + 2 < other.indices.size(); i += 3) {
        // A mirroring placement turns the triangles inside out; swap to keep them facing out.
        const std::uint32_t a = base + other.indices[i], b = base + other.indices[i + 1], c = base + other.indices[i + 2];
        if (mirrored) AddTriangle(*this, a, c, b);
        else AddTriangle(*this, a, b, c);
    }
    // Walks all vertices gathered so far, not just the new ones, so merging many meshes one by one
    // costs more with each step.
    RecomputeBounds();
}

void Mesh::SetColor(Color c) {
    for (auto& v : vertices) v.color = c;
}

std::shared_ptr<Mesh> MeshLibrary::Box(const Vec3& size) {
    auto m = std::make_shared<Mesh>();
    AddBoxFaces(*m, Vec3(0), size);
    m->RecomputeBounds();
    return m;
}

std::shared_ptr<Mesh> MeshLibrary::RoundedBox(const Vec3& size, float radius, int arcSteps) {
    const Vec3 h = glm::abs(size) * 0.5f;
    // The radius cannot exceed half the shortest side, or the inner box would get a negative
    // extent. Next to no radius falls back to the plain box.
    const float r = std::clamp(radius, 0.f, std::min({h.x, h.y, h.z}));
    if (r <= 1e-5f) return Box(size);
    arcSteps = std::max(arcSteps, 1);
    const Vec3 inner = h - Vec3(r);
    // Grid positions on the unrounded face: the flat middle, then steps whose projection
    // onto the rounded edge advance in equal angles up to 45 degrees (the neighbour face
    // covers the other 45).
    auto samples = [&](float b) {
        std::vector<float> s;
        for (int k = arcSteps; k >= 0; --k) s.push_back(-(b + r * std::tan(kPi / 4 * static_cast<float>(k) / static_cast<float>(arcSteps))));
        for (int k = 0; k <= arcSteps; ++k) s.push_back(b + r * std::tan(kPi / 4 * static_cast<float>(k) / static_cast<float>(arcSteps)));
        return s;
    };
    auto m = std::make_shared<Mesh>();
    for (int axis = 0; axis < 3; ++axis) {
        for (float sign : {1.f, -1.f}) {
            const int ua = (axis + 1) % 3, va = (axis + 2) % 3;
            Vec3 n(0), u(0), v(0);
            n[axis] = sign;
            u[ua] = 1;
            v[va] = 1;
            // The axes are taken in cyclic order, so u x v points along the positive axis and only
            // the three negative faces need flipping.
            const bool flip = glm::dot(glm::cross(u, v), n) < 0;
            const std::vector<float> su = samples(inner[ua]), sv = samples(inner[va]);
            const std::uint32_t base = static_cast<std::uint32_t>(m->vertices.size());
            for (float y : sv) {
                for (float x : su) {
                    const Vec3 p = n * h[axis] + u * x + v * y;
                    // The nearest point of the inner box is the centre of rounding, and the vertex
                    // sits r away from it. With h = 0.5 and r = 0.1, p = (0.5, 0.5, 0) gives core
                    // (0.4, 0.4, 0), a 45 degree normal and a vertex at about (0.471, 0.471, 0),
                    // just where the neighbouring face ends. On the face axis p and core differ by
                    // r, so the difference is never zero.
                    const Vec3 core = glm::clamp(p, -inner, inner);
                    const Vec3 normal = glm::normalize(p - core);
                    AddVertex(*m, core + normal * r, normal);
                }
            }
            const std::uint32_t cols = static_cast<std::uint32_t>(su.size());
            for (std::uint32_t row = 0; row + 1 < sv.size(); ++row) {
                for (std::uint32_t col = 0; col + 1 < cols; ++col) {
                    const std::uint32_t a = base + row * cols + col, b = a + 1, c = b + cols, d = a + cols;
                    if (flip) {
                        AddTriangle(*m, a, c, b);
                        AddTriangle(*m, a, d, c);
                    } else {
                        AddTriangle(*m, a, b, c);
                        AddTriangle(*m, a, c, d);
                    }
                }
            }
        }
    }
    m->RecomputeBounds();
    return m;
}

std::shared_ptr<Mesh> MeshLibrary::Sphere(float diameter, int segments, int rings) {
    segments = std::max(segments, 3);
    rings = std::max(rings, 2);
    std::vector<float> phi, offset;
    for (int i = 0; i <= rings; ++i) {
        phi.push_back(kPi * static_cast<float>(i) / static_cast<float>(rings));
        offset.push_back(0);
    }
    auto m = std::make_shared<Mesh>();
    AddRingGrid(*m, diameter * 0.5f, phi, offset, segments);
    m->RecomputeBounds();
    return m;
}

// `height` includes both caps: diameter 1 and height 2 give r = 0.5 and half = 0.5, so the tips
// lie at y = 1 and y = -1. A height below the diameter yields a sphere.
std::shared_ptr<Mesh> MeshLibrary::Capsule(float diameter, float height, int segments, int rings) {
    segments = std::max(segments, 3);
    rings = std::max(rings, 1);  // per hemisphere
    const float r = diameter * 0.5f;
    const float half = std::max(0.f, height * 0.5f - r);
    std::vector<float> phi, offset;
    for (int i = 0; i <= rings; ++i) {
        phi.push_back(kPi * 0.5f * static_cast<float>(i) / static_cast<float>(rings));
        offset.push_back(half);
    }
    // The equator is listed a second time, now shifted down. The band between the two equator rows
    // forms the straight side.
    for (int i = 0; i <= rings; ++i) {
        phi.push_back(kPi * 0.5f + kPi * 0.5f * static_cast<float>(i) / static_cast<float>(rings));
        offset.push_back(-half);
    }
    auto m = std::make_shared<Mesh>();
    AddRingGrid(*m, r, phi, offset, segments);
    m->RecomputeBounds();
    return m;
}

std::shared_ptr<Mesh> MeshLibrary::Cylinder(float diameter, float height, int segments) {
    segments = std::max(segments, 3);
    const float r = diameter * 0.5f, hh = height * 0.5f;
    auto m = std::make_shared<Mesh>();
    const std::uint32_t base = static_cast<std::uint32_t>(m->vertices.size());
    for (int j = 0; j <= segments; ++j) {
        const float t = 2 * kPi * static_cast<float>(j) / static_cast<float>(segments);
        const Vec3 n(std::cos(t), 0, std::sin(t));
        // Bottom and top vertices alternate, hence the step of two per segment below. The discs
        // add their own rim vertices, because their normals point along Y.
        AddVertex(*m, n * r + Vec3(0, -hh, 0), n);
        AddVertex(*m, n * r + Vec3(0, hh, 0), n);
    }
    for (std::uint32_t j = 0; j < static_cast<std::uint32_t>(segments); ++j) {
        const std::uint32_t b0 = base + 2 * j, t0 = b0 + 1, b1 = b0 + 2, t1 = b0 + 3;
        AddTriangle(*m, b0, t0, t1);
        AddTriangle(*m, b0, t1, b1);
    }
    AddDisc(*m, r, hh, true, segments);
    AddDisc(*m, r, -hh, false, segments);
    m->RecomputeBounds();
    return m;
}

std::shared_ptr<Mesh> MeshLibrary::Cone(float diameter, float height, int segments) {
    segments = std::max(segments, 3);
    const float r = diameter * 0.5f, hh = height * 0.5f;
    const float len = std::sqrt(height * height + r * r);
    // Perpendicular to the slanted side and of unit length: for diameter 1 and height 1, r = 0.5
    // and len = 1.118, so the normal leans out by 0.894 and up by 0.447.
    auto normalAt = [&](float t) { return Vec3(std::cos(t) * height / len, r / len, std::sin(t) * height / len); };
    auto m = std::make_shared<Mesh>();
    for (int j = 0; j < segments; ++j) {
        const float t0 = 2 * kPi * static_cast<float>(j) / static_cast<float>(segments);
        const float t1 = 2 * kPi * static_cast<float>(j + 1) / static_cast<float>(segments);
        const std::uint32_t a = AddVertex(*m, {std::cos(t0) * r, -hh, std::sin(t0) * r}, normalAt(t0));
        // The tip has no single normal, so each segment gets its own tip vertex with the normal of
        // the segment's middle.
        AddVertex(*m, {0, hh, 0}, normalAt((t0 + t1) * 0.5f));
        AddVertex(*m, {std::cos(t1) * r, -hh, std::sin(t1) * r}, normalAt(t1));
        AddTriangle(*m, a, a + 1, a + 2);
    }
    AddDisc(*m, r, -hh, false, segments);
    m->RecomputeBounds();
    return m;
}

std::shared_ptr<Mesh> MeshLibrary::Plane(float sizeX, float sizeZ) {
    auto m = std::make_shared<Mesh>();
    AddQuad(*m, Vec3(0), Vec3(sizeX * 0.5f, 0, 0), Vec3(0, 0, sizeZ * 0.5f), Vec3(0, 1, 0));
    m->RecomputeBounds();
    return m;
}

std::shared_ptr<Mesh> MeshLibrary::Arrow(const Vec3& size) {
    // Shaft from the tail (z = 0) to 60 % of the length, then a wedge head to the tip.
    const float w = size.x, t = size.y, len = size.z;
    const float shaftEnd = len * 0.6f, shaftW = w * 0.4f;
    auto m = std::make_shared<Mesh>();
    AddBoxFaces(*m, Vec3(0, 0, shaftEnd * 0.5f), Vec3(shaftW, t, shaftEnd));
    const float y0 = -t * 0.5f, y1 = t * 0.5f;
    const Vec3 l0(-w * 0.5f, y0, shaftEnd), r0(w * 0.5f, y0, shaftEnd), p0(0, y0, len);
    const Vec3 l1(-w * 0.5f, y1, shaftEnd), r1(w * 0.5f, y1, shaftEnd), p1(0, y1, len);
    // The centroid of the wedge head, at z = 0.733 for length 1. It serves only to tell outside
    // from inside, so the corners below can be given in any order.
    const Vec3 inside(0, 0, (shaftEnd * 2 + len) / 3);
    AddFlatTriangle(*m, l1, r1, p1, inside);
    AddFlatTriangle(*m, l0, r0, p0, inside);
    // The three sides of the head, each a quad cut into two triangles. The first closes its back,
    // where the head overhangs the narrower shaft.
    for (auto [a, b] : {std::pair{l0, r0}, std::pair{r0, p0}, std::pair{p0, l0}}) {
        const Vec3 a1 = a + Vec3(0, t, 0), b1 = b + Vec3(0, t, 0);
        AddFlatTriangle(*m, a, b, b1, inside);
        AddFlatTriangle(*m, a, b1, a1, inside);
    }
    m->RecomputeBounds();
    return m;
}

// The name check reads this list, but the lookups compare names on their own, so a new shape has
// to be added both here and in Get.
const std::vector<std::string>& MeshLibrary::ShapeNames() {
    static const std::vector<std::string> names = {"box", "roundedBox", "sphere", "cylinder",
                                                   "capsule", "cone", "plane", "arrow"};
    return names;
}

bool MeshLibrary::IsKnownShape(std::string_view shape) {
    for (const auto& n : ShapeNames())
        if (n == shape) return true;
    return false;
}

MeshRef MeshLibrary::GetCoarse(std::string_view shape, const Vec3& sizeIn) {
    // Negative sizes would mirror the mesh and turn its triangles inside out.
    const Vec3 size = glm::abs(sizeIn);
    MeshRef out;
    if (shape == "sphere") {
        out.mesh = Cached("sphere/coarse", [] { return Sphere(1, 8, 6); });
        out.scale = size;
    } else if (shape == "cylinder") {
        out.mesh = Cached("cylinder/coarse", [] { return Cylinder(1, 1, 8); });
        out.scale = size;
    } else if (shape == "cone") {
        out.mesh = Cached("cone/coarse", [] { return Cone(1, 1, 8); });
        out.scale = size;
    } else if (shape == "capsule") {
        // Scaled exactly as the fine one (see Get), so either can stand in for the other.
        const float d = std::max(size.x, size.z);
        // A capsule without width gives a null mesh here, whereas Get returns a mesh with zero
        // scale.
        if (d <= 0) return {};
        const float ratio = std::max(1.f, size.y / d);
        out.mesh = Cached(Key("capsule/coarse", {ratio}), [ratio] { return Capsule(1, ratio, 8, 2); });
        out.scale = {size.x, d, size.z};
    }
    return out;
}

MeshRef MeshLibrary::Get(std::string_view shape, const Vec3& sizeIn, float rounding) {
    const Vec3 size = glm::abs(sizeIn);
    MeshRef out;
    if (shape == "box") {
        out.mesh = Cached("box", [] { return Box(); });
        out.scale = size;
    } else if (shape == "sphere") {
        out.mesh = Cached("sphere", [] { return Sphere(); });
        out.scale = size;
    } else if (shape == "cylinder") {
        out.mesh = Cached("cylinder", [] { return Cylinder(); });
        out.scale = size;
    } else if (shape == "cone") {
        out.mesh = Cached("cone", [] { return Cone(); });
        out.scale = size;
    } else if (shape == "plane") {
        out.mesh = Cached("plane", [] { return Plane(); });
        // The plane has no thickness, so y stays 1 whatever was asked; a zero there would make the
        // scale impossible to invert.
        out.scale = {size.x, 1, size.z};
    } else if (shape == "arrow") {
        out.mesh = Cached("arrow", [] { return Arrow(); });
        out.scale = size;
    } else if (shape == "roundedBox") {
        // Built per proportion, scaled uniformly, so the corners stay round.
        const float m = std::max({size.x, size.y, size.z});
        // A zero size still returns a mesh, so callers can tell it from an unknown name, which
        // gives null.
        if (m <= 0) return {Cached("box", [] { return Box(); }), Vec3(0)};
        const Vec3 unit = size / m;
        // Clamped in real units, then divided by the scale that will multiply it again. Size (4,
        // 2, 1) with rounding 0.1 gives unit (1, 0.5, 0.25) and r = 0.025; scaled by 4 the corners
        // are 0.1 again. Size (8, 4, 2) with rounding 0.2 shares that mesh.
        const float r = std::clamp(rounding, 0.f, std::min({size.x, size.y, size.z}) * 0.5f) / m;
        out.mesh = Cached(Key("roundedBox", {unit.x, unit.y, unit.z, r}), [unit, r] { return RoundedBox(unit, r); });
        out.scale = Vec3(m);
    } else if (shape == "capsule") {
        const float d = std::max(size.x, size.z);
        if (d <= 0) return {Cached("sphere", [] { return Sphere(); }), Vec3(0)};
        // The mesh is 1 wide and `ratio` tall, and y is scaled by d. Size (2, 6, 1) gives d = 2,
        // ratio 3 and scale (2, 2, 1), so 2 by 6 by 1 in the end. A height below d is raised to d,
        // as the caps alone need that much.
        const float ratio = std::max(1.f, size.y / d);
        out.mesh = Cached(Key("capsule", {ratio}), [ratio] { return Capsule(1, ratio); });
        out.scale = {size.x, d, size.z};
    }
    return out;
}

}  // namespace engine
