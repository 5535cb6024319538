// Cutting a merged mesh into pieces: every triangle kept exactly once, no part cut in two,
// small props apart from the big parts of their cell, and pieces by ground cell.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <tuple>

#include "engine/render/MeshChunks.h"

namespace {

using engine::MeshChunk;
using engine::MeshVertex;
using engine::Vec3;

// A box as a merged mesh lays one: four corners of its own per face.
void AddBox(std::vector<MeshVertex>& v, std::vector<std::uint32_t>& idx, Vec3 c, Vec3 size) {
    const Vec3 h = size * 0.5f;
    const Vec3 n[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    for (const Vec3& f : n) {
        const Vec3 a = glm::abs(f.x) > 0 ? Vec3(0, 1, 0) : Vec3(1, 0, 0);
        const Vec3 b = glm::cross(f, a);
        const auto base = static_cast<std::uint32_t>(v.size());
        for (float s : {-1.f, 1.f})
            for (float t : {-1.f, 1.f}) v.push_back({c + (f + a * s + b * t) * h, f, {1, 1, 1, 1}});
        for (std::uint32_t k : {0u, 1u, 3u, 0u, 3u, 2u}) idx.push_back(base + k);
    }
}

std::multiset<std::tuple<std::uint32_t, std::uint32_t, std::uint32_t>> Triangles(const std::vector<std::uint32_t>& idx) {
    std::multiset<std::tuple<std::uint32_t, std::uint32_t, std::uint32_t>> out;
    for (std::size_t i = 0; i + 2 < idx.size(); i += 3) out.insert({idx[i], idx[i + 1], idx[i + 2]});
    return out;
}

TEST(MeshChunks, EveryTriangleStaysOnceAndPartsStayWhole) {
    std::vector<MeshVertex> v;
    std::vector<std::uint32_t> idx;
    AddBox(v, idx, {10, 5, 10}, {20, 10, 20});      // a building in cell (0, 0)
    AddBox(v, idx, {60, 5, 10}, {20, 10, 20});      // one in cell (1, 0)
    AddBox(v, idx, {47, 0.5f, 10}, {0.6f, 1, 0.6f});  // a bollard, middle in cell (0, 0)
    AddBox(v, idx, {5, 2.5f, 60}, {0.15f, 5, 0.15f}); // a post in cell (0, 1)
    AddBox(v, idx, {47.5f, 5, 30}, {3, 10, 3});       // a block across the cell line: one part
    const auto before = Triangles(idx);
    std::vector<std::uint32_t> sorted = idx;
    const std::vector<MeshChunk> chunks = engine::CutIntoChunks(v, sorted, 48.f);
    EXPECT_EQ(Triangles(sorted), before);

    std::uint32_t covered = 0;
    int small = 0;
    for (const MeshChunk& c : chunks) {
        EXPECT_EQ(c.firstIndex, covered) << "pieces follow each other";
        covered += c.indexCount;
        // Each piece's triangles lie within its sphere.
        for (std::uint32_t i = c.firstIndex; i < c.firstIndex + c.indexCount; ++i)
            EXPECT_LE(glm::distance(v[sorted[i]].position, c.center), c.radius + 1e-3f);
        small += c.smallProps ? 1 : 0;
    }
    EXPECT_EQ(covered, sorted.size());
    // (0,0) big, (0,0) small, (1,0) big, (0,1) small; the straddling block sits whole in the
    // cell of its middle, (0,0).
    EXPECT_EQ(chunks.size(), 4u);
    EXPECT_EQ(small, 2);
    for (const MeshChunk& c : chunks)
        if (!c.smallProps) {
            EXPECT_EQ(c.indexCount % 36, 0u) << "whole boxes only";
        }
}

TEST(MeshChunks, ABrokenIndexListIsLeftAsItIs) {
    std::vector<MeshVertex> v;
    std::vector<std::uint32_t> idx;
    AddBox(v, idx, {0, 0, 0}, {1, 1, 1});
    idx.push_back(0), idx.push_back(1), idx.push_back(999);
    std::vector<std::uint32_t> copy = idx;
    EXPECT_TRUE(engine::CutIntoChunks(v, copy).empty());
    EXPECT_EQ(copy, idx);
    std::vector<std::uint32_t> none;
    EXPECT_TRUE(engine::CutIntoChunks(v, none).empty());
}

}  // namespace
