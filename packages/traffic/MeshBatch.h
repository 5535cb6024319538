#pragma once
// Gathers many placed copies of library shapes into one mesh with per-vertex colours
// (street surfaces, markings, the buildings of a block): one renderer, one draw call.
// Unlike Mesh::Append it measures the bounds once at the end, so thousands of pieces
// stay cheap.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/Math.h"
#include "engine/render/Mesh.h"

namespace traffic {

class MeshBatch {
public:
    MeshBatch() : mesh_(std::make_shared<engine::Mesh>()) {}

    // A box of `size` centred at `center`, turned by `yaw` (radians, positive to the right).
    void Box(const engine::Vec3& center, const engine::Vec3& size, float yaw, engine::Color color) {
        Add(UnitBox(), center, size, yaw, color);
    }
    // Only the upward face of that box: two triangles, for what is only ever seen from
    // above and afar (pavement, roofs).
    void Top(const engine::Vec3& center, const engine::Vec3& size, float yaw, engine::Color color) {
        Add(UnitTop(), center, size, yaw, color);
    }
    void Cylinder(const engine::Vec3& center, float diameter, float height, engine::Color color) {
        Add(UnitCylinder(), center, {diameter, height, diameter}, 0, color);
    }
    void Sphere(const engine::Vec3& center, const engine::Vec3& size, engine::Color color) {
        Add(UnitSphere(), center, size, 0, color);
    }
    void Add(const engine::Mesh& unit, const engine::Vec3& center, const engine::Vec3& size, float yaw, engine::Color c) {
        const float cs = std::cos(yaw), sn = std::sin(yaw);
        const engine::Vec3 normalScale = glm::max(size, engine::Vec3(1e-4f));
        std::vector<engine::MeshVertex>& vertices = mesh_->vertices;
        std::vector<std::uint32_t>& indices = mesh_->indices;
        const std::size_t base = vertices.size(), firstIndex = indices.size();
        // A city's looks gather about a million vertices: the storage grows in doubling
        // steps and is written in place, instead of one checked append per vertex.
        Grow(vertices, base + unit.vertices.size());
        Grow(indices, firstIndex + unit.indices.size());
        vertices.resize(base + unit.vertices.size());
        indices.resize(firstIndex + unit.indices.size());
        engine::MeshVertex* out = vertices.data() + base;
        // Neighbouring vertices often share a normal (four to a box face): it is turned once.
        engine::Vec3 lastIn(0), lastOut(0);
        bool haveLast = false;
        for (const engine::MeshVertex& v : unit.vertices) {
            const engine::Vec3 p = v.position * size;
            // Yaw about +Y: +Z turns towards +X.
            out->position = center + engine::Vec3(p.x * cs + p.z * sn, p.y, -p.x * sn + p.z * cs);
            if (!haveLast || v.normal != lastIn) {
                const engine::Vec3 n = v.normal / normalScale;
                const engine::Vec3 nr(n.x * cs + n.z * sn, n.y, -n.x * sn + n.z * cs);
                lastIn = v.normal, lastOut = glm::normalize(nr), haveLast = true;
            }
            out->normal = lastOut;
            out->color = {v.color.r * c.r, v.color.g * c.g, v.color.b * c.b, v.color.a * c.a};
            ++out;
        }
        std::uint32_t* idx = indices.data() + firstIndex;
        const auto first = static_cast<std::uint32_t>(base);
        for (std::uint32_t i : unit.indices) *idx++ = first + i;
    }
    // A flat four-sided face through a, b, c, d (in order round it), shown on the side
    // `outward` points to (lit flat, as a box's face is).
    void Quad(const engine::Vec3& a, const engine::Vec3& b, const engine::Vec3& c, const engine::Vec3& d,
              const engine::Vec3& outward, engine::Color color) {
        const auto base = static_cast<std::uint32_t>(mesh_->vertices.size());
        const engine::Vec3 n = glm::normalize(outward);
        for (const engine::Vec3* p : {&a, &b, &c, &d}) mesh_->vertices.push_back({*p, n, color});
        // Counter-clockwise seen from outside.
        const bool ccw = glm::dot(glm::cross(b - a, c - a), outward) > 0;
        const std::uint32_t order[2][6] = {{0, 1, 2, 0, 2, 3}, {0, 2, 1, 0, 3, 2}};
        for (std::uint32_t i : order[ccw ? 0 : 1]) mesh_->indices.push_back(base + i);
    }
    bool Empty() const { return mesh_->indices.empty(); }
    std::shared_ptr<engine::Mesh> Finish() {
        mesh_->RecomputeBounds();
        auto done = mesh_;
        mesh_ = std::make_shared<engine::Mesh>();
        return done;
    }

private:
    template <class T>
    static void Grow(std::vector<T>& v, std::size_t needed) {
        if (needed > v.capacity()) v.reserve(std::max(needed, v.capacity() * 2));
    }
    static const engine::Mesh& UnitBox() {
        static const auto m = engine::MeshLibrary::Box({1, 1, 1});
        return *m;
    }
    // The unit box's upward face, cut from the box itself so it winds the same way.
    static const engine::Mesh& UnitTop() {
        static const engine::Mesh m = [] {
            engine::Mesh top;
            const engine::Mesh& box = UnitBox();
            for (std::size_t i = 0; i + 2 < box.indices.size(); i += 3) {
                bool up = true;
                for (std::size_t k = 0; k < 3; ++k) up = up && box.vertices[box.indices[i + k]].normal.y > 0.5f;
                if (!up) continue;
                for (std::size_t k = 0; k < 3; ++k) {
                    top.indices.push_back(static_cast<std::uint32_t>(top.vertices.size()));
                    top.vertices.push_back(box.vertices[box.indices[i + k]]);
                }
            }
            return top;
        }();
        return m;
    }
    static const engine::Mesh& UnitCylinder() {
        static const auto m = engine::MeshLibrary::Cylinder(1, 1, 10);
        return *m;
    }
    static const engine::Mesh& UnitSphere() {
        static const auto m = engine::MeshLibrary::Sphere(1, 10, 7);
        return *m;
    }
    std::shared_ptr<engine::Mesh> mesh_;
};

}  // namespace traffic
