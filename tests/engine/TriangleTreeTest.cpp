// The static meshes' triangle tree: node for node the tree the physics library builds
// itself, over meshes small and big, flat and piled up, so queries answer as before.
#include <cstring>
#include <functional>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include <BulletCollision/CollisionShapes/btBvhTriangleMeshShape.h>
#include <BulletCollision/CollisionShapes/btTriangleIndexVertexArray.h>

#include "engine/physics/TriangleTree.h"

namespace enginetest {
namespace {

// Each case fills a Soup with loose vertices and triangle indices, then hands its arrays to Bullet
// through an index-vertex view. Two trees are built from that same view and the same bounds, one
// by Bullet's own btOptimizedBvh and one by TriangleTree. The test then compares them: first the
// quantized nodes byte for byte, then the subtree headers field by field. Equal content in a
// different node order counts as a failure too.
struct Soup {
    std::vector<float> vertices;
    std::vector<int> indices;
    void Vertex(float x, float y, float z) { vertices.insert(vertices.end(), {x, y, z}); }
    int Count() const { return static_cast<int>(vertices.size() / 3); }
    void Box(float x, float y, float z, float sx, float sy, float sz) {
        // Taken before the corners are appended, so the face indices, which run from 0 to 7, are
        // shifted onto this box's own vertices.
        const int base = Count();
        // The bits of i pick the near or far side on each axis: i = 5 is binary 101, giving x +
        // sx, y, z + sz.
        for (int i = 0; i < 8; ++i) Vertex(x + (i & 1 ? sx : 0), y + (i & 2 ? sy : 0), z + (i & 4 ? sz : 0));
        static const int faces[12][3] = {{0, 2, 1}, {1, 2, 3}, {4, 5, 6}, {5, 7, 6}, {0, 1, 4}, {1, 5, 4},
                                         {2, 6, 3}, {3, 6, 7}, {0, 4, 2}, {2, 4, 6}, {1, 3, 5}, {3, 7, 5}};
        for (const auto& f : faces)
            for (int k : f) indices.push_back(base + k);
    }
};

TEST(TriangleTree, BuildsTheLibrarysOwnTree) {
    struct Case {
        const char* what;
        std::function<void(Soup&)> make;
    };
    const std::vector<Case> cases = {
        {"one triangle", [](Soup& s) { s.Vertex(0, 0, 0), s.Vertex(1, 0, 0), s.Vertex(0, 0, 1), s.indices = {0, 1, 2}; }},
        {"a flat floor of tiles",
         [](Soup& s) {
             // Gives 900 tiles and 1800 triangles, all at y = 0, so the mesh has no height of its
             // own. Tiles share no vertices.
             for (int i = 0; i < 30; ++i)
                 for (int j = 0; j < 30; ++j) {
                     const int b = s.Count();
                     s.Vertex(i, 0, j), s.Vertex(i + 1, 0, j), s.Vertex(i + 1, 0, j + 1), s.Vertex(i, 0, j + 1);
                     s.indices.insert(s.indices.end(), {b, b + 2, b + 1, b, b + 3, b + 2});
                 }
         }},
        {"a district of boxes, many subtrees",
         [](Soup& s) {
             // A thousand boxes of twelve triangles each, 12000 in all.
             for (int i = 0; i < 40; ++i)
                 for (int j = 0; j < 25; ++j) s.Box(i * 12.f, 0, j * 9.5f, 8 + (i * 7 % 5), 4 + (i * j % 30), 6 + (j % 3));
         }},
        {"a heap of one box many times over (the middles all alike)",
         [](Soup& s) {
             // Yields 2400 triangles of which only twelve differ, so their centres offer little to
             // split by.
             for (int i = 0; i < 200; ++i) s.Box(0, 0, 0, 2, 3, 4);
         }},
        {"a random soup",
         [](Soup& s) {
             // The fixed seed gives the same soup on every run of a build, so a failure can be
             // repeated.
             std::mt19937 rng(7);
             std::uniform_real_distribution<float> at(-300, 300), off(-4, 4);
             for (int t = 0; t < 3000; ++t) {
                 const float x = at(rng), y = at(rng) * 0.1f, z = at(rng);
                 const int b = s.Count();
                 for (int k = 0; k < 3; ++k) s.Vertex(x + off(rng), y + off(rng), z + off(rng));
                 s.indices.insert(s.indices.end(), {b, b + 1, b + 2});
             }
         }},
    };
    for (const Case& c : cases) {
        Soup s;
        c.make(s);
        // The view keeps pointers into the soup's vectors, so the soup must outlive it and must
        // not grow from here on.
        btTriangleIndexVertexArray mesh(static_cast<int>(s.indices.size() / 3), s.indices.data(), 3 * sizeof(int), s.Count(),
                                        s.vertices.data(), 3 * sizeof(float));
        btBvhTriangleMeshShape shape(&mesh, true, false);  // for the mesh's box only
        btOptimizedBvh theirs;
        theirs.build(&mesh, true, shape.getLocalAabbMin(), shape.getLocalAabbMax());
        engine::physics_detail::TriangleTree ours;
        ours.Build(&mesh, shape.getLocalAabbMin(), shape.getLocalAabbMax());

        const auto& a = theirs.getQuantizedNodeArray();
        const auto& b = ours.getQuantizedNodeArray();
        // Stops the test on a mismatch, because the loop below indexes both arrays by the first
        // one's size.
        ASSERT_EQ(a.size(), b.size()) << c.what;
        int differing = 0;
        // Differences are counted so that a wrong tree gives one message per case, not thousands.
        for (int i = 0; i < a.size(); ++i) differing += std::memcmp(&a[i], &b[i], sizeof(btQuantizedBvhNode)) != 0;
        EXPECT_EQ(differing, 0) << c.what << ": nodes unlike the library's";
        const auto& ha = theirs.getSubtreeInfoArray();
        const auto& hb = ours.getSubtreeInfoArray();
        ASSERT_EQ(ha.size(), hb.size()) << c.what;
        for (int i = 0; i < ha.size(); ++i) {
            // The headers are compared by field because Bullet's struct also carries padding,
            // whose bytes say nothing about the tree.
            EXPECT_EQ(std::memcmp(ha[i].m_quantizedAabbMin, hb[i].m_quantizedAabbMin, sizeof ha[i].m_quantizedAabbMin), 0) << c.what;
            EXPECT_EQ(std::memcmp(ha[i].m_quantizedAabbMax, hb[i].m_quantizedAabbMax, sizeof ha[i].m_quantizedAabbMax), 0) << c.what;
            EXPECT_EQ(ha[i].m_rootNodeIndex, hb[i].m_rootNodeIndex) << c.what;
            EXPECT_EQ(ha[i].m_subtreeSize, hb[i].m_subtreeSize) << c.what;
        }
    }
}

}  // namespace
}  // namespace enginetest
