#pragma once
// Triangle meshes in object space, and the library of procedural shapes the content names
// ("box", "roundedBox", "sphere", "cylinder", "capsule", "cone", "plane", "arrow").
//
// Shapes that keep their look under any scaling (box, sphere, cylinder, cone, plane, arrow)
// are built once at unit size and stretched by the renderer, so every box in the city is
// the same mesh and draws in one instanced call. Rounded boxes and capsules depend on their
// proportions; they are built per proportion and scaled uniformly.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Math.h"

namespace engine {

struct MeshVertex {
    Vec3 position{0, 0, 0};
    Vec3 normal{0, 1, 0};
    Color color{1, 1, 1, 1};  // multiplied with the renderer's colour
};

class Mesh {
public:
    Mesh();
    std::string name;
    std::vector<MeshVertex> vertices;
    std::vector<std::uint32_t> indices;  // triangles, counter-clockwise seen from outside

    // Bounds in object space; call RecomputeBounds after changing the vertices.
    Vec3 boundsMin{0, 0, 0};
    Vec3 boundsMax{0, 0, 0};
    Vec3 boundsCenter{0, 0, 0};
    float boundsRadius = 0;
    void RecomputeBounds();

    std::size_t TriangleCount() const { return indices.size() / 3; }
    // Unique for the life of the process; the renderer keys its GPU copies by it.
    std::uint64_t Id() const { return id_; }

    // Appends another mesh placed by `placement`, its vertex colours multiplied by `tint`
    // (for merging static scenery into one mesh).
    void Append(const Mesh& other, const Mat4& placement = Mat4(1.f), Color tint = {});
    // Paints every vertex (per-vertex colours).
    void SetColor(Color c);

private:
    std::uint64_t id_;
};

// A library mesh together with the scale that gives it the asked size.
struct MeshRef {
    std::shared_ptr<const Mesh> mesh;
    Vec3 scale{1, 1, 1};
    explicit operator bool() const { return mesh != nullptr; }
};

class MeshLibrary {
public:
    // `size` is the full extent along x, y, z (sphere: diameters; cylinder, capsule, cone:
    // diameter in x and z, height in y; plane: x and z, y ignored; arrow: width, thickness,
    // length along +Z). `rounding` is the corner radius of a rounded box. Shapes are
    // centred on the origin, except the plane (at y = 0) and the arrow (tail at z = 0).
    // Null mesh for an unknown shape name.
    static MeshRef Get(std::string_view shape, const Vec3& size, float rounding = 0.1f);
    // The same shape, size and scale with far fewer facets (for seeing it from afar): the
    // round shapes only (sphere, capsule, cylinder, cone); null for the others.
    static MeshRef GetCoarse(std::string_view shape, const Vec3& size);
    static bool IsKnownShape(std::string_view shape);
    static const std::vector<std::string>& ShapeNames();

    // Direct builders (unit size unless given).
    static std::shared_ptr<Mesh> Box(const Vec3& size = {1, 1, 1});
    static std::shared_ptr<Mesh> RoundedBox(const Vec3& size, float radius, int arcSteps = 2);
    static std::shared_ptr<Mesh> Sphere(float diameter = 1, int segments = 24, int rings = 16);
    static std::shared_ptr<Mesh> Cylinder(float diameter = 1, float height = 1, int segments = 20);
    static std::shared_ptr<Mesh> Capsule(float diameter, float height, int segments = 20, int rings = 8);
    static std::shared_ptr<Mesh> Cone(float diameter = 1, float height = 1, int segments = 20);
    static std::shared_ptr<Mesh> Plane(float sizeX = 1, float sizeZ = 1);
    static std::shared_ptr<Mesh> Arrow(const Vec3& size = {1, 1, 1});
};

}  // namespace engine
