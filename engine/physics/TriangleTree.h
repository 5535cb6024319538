#pragma once
// The triangle tree a static mesh is searched through, built node for node as the physics
// library builds it, only faster: the library unpacks every triangle's box again at every
// level of the tree (a division per axis, three passes a level); here each box is unpacked
// once, so the city's big merged solids take a fraction of the time. The nodes, their order
// and the subtree headers come out the same, so every query answers as before.
#include <vector>

#include <BulletCollision/CollisionShapes/btOptimizedBvh.h>

namespace engine::physics_detail {

class TriangleTree : public btOptimizedBvh {
public:
    // As the library's own build with packed boxes over [aabbMin, aabbMax] (the mesh's box).
    void Build(btStridingMeshInterface* triangles, const btVector3& aabbMin, const btVector3& aabbMax);

private:
    struct Leaf {
        btVector3 center;                  // of the unpacked box, as the library works it out
        unsigned short lo[3], hi[3];       // the unpacked box packed again, as merged into parents
    };
    void Split(int start, int end);
    std::vector<Leaf> leaves_;
};

}  // namespace engine::physics_detail
