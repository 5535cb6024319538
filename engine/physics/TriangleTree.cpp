/*
 * Builds a packed bounding-box tree over a mesh's triangles. Build collects a box per triangle,
 * packs it into a leaf node and a matching work entry, then hands the whole range to Split. Split
 * recursively reorders both arrays in step and writes the finished nodes depth first, taking slots
 * from the shared counter m_curNodeIndex. The packing range has to be set before any box is
 * packed, and the work arrays are dropped once the nodes stand.
 */
#include "engine/physics/TriangleTree.h"

#include <utility>

namespace engine::physics_detail {

namespace {

// Each triangle's box, widened where it is flat, in the order the mesh hands them out.
struct TriangleBoxCollector : btInternalTriangleIndexCallback {
    struct Box {
        btVector3 lo, hi;
        int part, index;
    };
    std::vector<Box> boxes;
    void internalProcessTriangleIndex(btVector3* t, int partId, int triangleIndex) override {
        btVector3 lo(btScalar(BT_LARGE_FLOAT), btScalar(BT_LARGE_FLOAT), btScalar(BT_LARGE_FLOAT));
        btVector3 hi(btScalar(-BT_LARGE_FLOAT), btScalar(-BT_LARGE_FLOAT), btScalar(-BT_LARGE_FLOAT));
        for (int k = 0; k < 3; ++k) lo.setMin(t[k]), hi.setMax(t[k]);
        // An axis thinner than 0.002 grows by 0.001 on both sides: a level triangle at height 5
        // gets the range 4.999 to 5.001.
        const btScalar minDimension = btScalar(0.002), minHalfDimension = btScalar(0.001);
        for (int a = 0; a < 3; ++a)
            if (hi[a] - lo[a] < minDimension) hi[a] = hi[a] + minHalfDimension, lo[a] = lo[a] - minHalfDimension;
        boxes.push_back({lo, hi, partId, triangleIndex});
    }
};

}  // namespace

void TriangleTree::Build(btStridingMeshInterface* triangles, const btVector3& aabbMin, const btVector3& aabbMax) {
    m_useQuantization = true;
    // Also fills m_bvhAabbMin and m_bvhAabbMax, which the triangle pass and Split read.
    setQuantizationValues(aabbMin, aabbMax);
    TriangleBoxCollector collector;
    triangles->InternalProcessAllTriangles(&collector, m_bvhAabbMin, m_bvhAabbMax);
    const int count = static_cast<int>(collector.boxes.size());
    m_quantizedLeafNodes.resize(count);
    leaves_.resize(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        const TriangleBoxCollector::Box& b = collector.boxes[static_cast<std::size_t>(i)];
        btQuantizedBvhNode& node = m_quantizedLeafNodes[i];
        // The last argument picks the rounding: 0 rounds a minimum down, 1 rounds a maximum up, so
        // packing never shrinks a box.
        quantize(node.m_quantizedAabbMin, b.lo, 0);
        quantize(node.m_quantizedAabbMax, b.hi, 1);
        // The part number sits above the triangle index: with 10 part bits, part 1 and index 5
        // give (1 << 21) | 5 = 2097157. The value must stay non-negative, because a negative one
        // marks an inner node.
        node.m_escapeIndexOrTriangleIndex = (b.part << (31 - MAX_NUM_PARTS_IN_BITS)) | b.index;
        Leaf& leaf = leaves_[static_cast<std::size_t>(i)];
        const btVector3 lo = unQuantize(node.m_quantizedAabbMin), hi = unQuantize(node.m_quantizedAabbMax);
        leaf.center = btScalar(0.5) * (hi + lo);
        quantize(leaf.lo, lo, 0);
        quantize(leaf.hi, hi, 1);
    }
    // A binary tree over n leaves has 2n - 1 nodes, so 3 triangles fill 5 of 6 slots. Sizing up
    // front keeps node references valid during Split.
    m_quantizedContiguousNodes.resize(2 * count);
    m_curNodeIndex = 0;
    if (count > 0) Split(0, count);
    // A tree smaller than one subtree still gets the header for the whole of it.
    if (!m_SubtreeHeaders.size() && count > 0) {
        btBvhSubtreeInfo& subtree = m_SubtreeHeaders.expand();
        subtree.setAabbFromQuantizeNode(m_quantizedContiguousNodes[0]);
        subtree.m_rootNodeIndex = 0;
        subtree.m_subtreeSize = m_quantizedContiguousNodes[0].isLeafNode() ? 1 : m_quantizedContiguousNodes[0].getEscapeIndex();
    }
    m_subtreeHeaderCount = m_SubtreeHeaders.size();
    m_quantizedLeafNodes.clear();
    m_leafNodes.clear();
    leaves_.clear();
    leaves_.shrink_to_fit();
}

// Handles the non-empty range [start, end). A parent takes its slot before its children, so the
// left child directly follows it.
void TriangleTree::Split(int start, int end) {
    const int count = end - start, first = m_curNodeIndex;
    if (count == 1) {
        assignInternalNodeFromLeafNode(m_curNodeIndex, start);
        m_curNodeIndex++;
        return;
    }
    // The node's box, merged from its boxes (order does not matter to a min and a max), in the
    // same pass as the sum of their middles for the axis along which they spread most.
    const int inner = m_curNodeIndex;
    // Starts inside out, so the first box merged replaces both corners.
    setInternalNodeAabbMin(inner, m_bvhAabbMax);
    setInternalNodeAabbMax(inner, m_bvhAabbMin);
    btQuantizedBvhNode& node = m_quantizedContiguousNodes[inner];
    btVector3 means(0, 0, 0), variance(0, 0, 0);
    for (int i = start; i < end; ++i) {
        const Leaf& leaf = leaves_[static_cast<std::size_t>(i)];
        means += leaf.center;
        for (int a = 0; a < 3; ++a) {
            if (node.m_quantizedAabbMin[a] > leaf.lo[a]) node.m_quantizedAabbMin[a] = leaf.lo[a];
            if (node.m_quantizedAabbMax[a] < leaf.hi[a]) node.m_quantizedAabbMax[a] = leaf.hi[a];
        }
    }
    means *= btScalar(1.) / static_cast<btScalar>(count);
    for (int i = start; i < end; ++i) {
        btVector3 d = leaves_[static_cast<std::size_t>(i)].center - means;
        d = d * d;
        variance += d;
    }
    // Single leaves have returned above, so the divisor is at least 1.
    variance *= btScalar(1.) / (static_cast<btScalar>(count) - 1);
    const int axis = variance.maxAxis();
    // Boxes beyond the mean first; an uneven split falls back to the middle.
    const btScalar splitValue = means[axis];
    int split = start;
    for (int i = start; i < end; ++i)
        if (leaves_[static_cast<std::size_t>(i)].center[axis] > splitValue) {
            swapLeafNodes(i, split);
            // Both arrays swap together, or a box would be paired with another triangle.
            std::swap(leaves_[static_cast<std::size_t>(i)], leaves_[static_cast<std::size_t>(split)]);
            split++;
        }
    const int balanced = count / 3;
    // With 10 boxes only 4 or 5 on the left are accepted; anything else becomes 5. Equal centres
    // also end here, so neither half is ever empty.
    if (split <= start + balanced || split >= end - 1 - balanced) split = start + (count >> 1);

    m_curNodeIndex++;
    const int left = m_curNodeIndex;
    Split(start, split);
    const int right = m_curNodeIndex;
    Split(split, end);
    // Counts this node and everything below it: how far a query jumps ahead when it misses the
    // box.
    const int escape = m_curNodeIndex - first;
    if (escape * static_cast<int>(sizeof(btQuantizedBvhNode)) > MAX_SUBTREE_SIZE_IN_BYTES) updateSubtreeHeaders(left, right);
    setInternalNodeEscapeIndex(inner, escape);
}

}  // namespace engine::physics_detail
