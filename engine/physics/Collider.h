#pragma once
// Colliders: the shapes that collide, block ray casts and act as trigger volumes.
//
// A collider belongs to the nearest rigid body on its own object or above it in the
// hierarchy (a live one: enabled, on an active object); colliders on the child objects of
// a body join that body's compound shape. Colliders without a body are static. The
// transform's scale applies to the shape (boxes scale per axis; spheres and capsule radii
// take the largest of the axes concerned). Disabled or inactive colliders take no part.
//
// Fields (size, center, radius, isTrigger, ...) are plain members: change them at any time
// and the physics world picks the change up before the next step or query.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/physics/PhysicsTypes.h"

class btCollisionObject;
class btCollisionShape;
class btTriangleIndexVertexArray;
class btBvhTriangleMeshShape;

namespace engine {

class PhysicsWorld;
class Body;

namespace physics_detail {
class TriangleTree;
// What a Bullet collision object stands for (its user pointer).
struct Link {
    Collider* single = nullptr;  // the collider owning the object (static or trigger object)
    Body* body = nullptr;   // the rigid body the object belongs to or moves with
    Collider* sole = nullptr;    // the one collider the object stands for; null for a compound
    bool trigger = false;        // a trigger volume (no contact response)
    bool dynamic = false;        // a non-kinematic rigid body
    bool solid = true;           // false: a body with no solid shape (collides with nothing)
    mutable bool touching = false;  // a body's: it had a solid contact in the last step
    int layer = 0;                  // of the object, as the pair filter sees it
};
}  // namespace physics_detail

class Collider : public Component {
public:
    bool isTrigger = false;
    float friction = 0.5f;
    float bounciness = 0.f;  // restitution, 0..1

private:
    // Looked at for every collider on every step: kept next to the fields above, in the
    // same cache lines. What the shape and the object were built from, to notice changes:
    bool builtTrigger_ = false;
    float builtFriction_ = 0.5f;
    float builtBounciness_ = 0.f;
    int builtLayer_ = 0;
    std::uint32_t id_ = 0;
    std::uint64_t chainVersion_ = 0;
    Vec3 builtScale_{1, 1, 1};
    Body* body_ = nullptr;  // attached body while registered
    physics_detail::Link link_;

public:
    Collider();
    ~Collider() override;

    // The rigid body this collider moves with, or null for a static collider.
    Body* attachedBody() const;
    // World-space box around the shape (computed from the fields and the transform, so it
    // is right even before the physics world has seen a change).
    Bounds bounds() const;
    // Taking part in the simulation right now.
    bool IsRegistered() const { return world_ != nullptr; }
    // Stable per-world number (registration order); 0 while not registered.
    std::uint32_t PhysicsId() const { return id_; }

    void OnLive() override;
    void OnDormant() override;
    void OnDestroyed() override;

protected:
    // The shape for this collider at the given absolute world scale, centred at the
    // collider's centre. Null when the fields describe no usable shape.
    virtual std::unique_ptr<btCollisionShape> BuildShape(const Vec3& scale, bool forDynamicBody) = 0;
    virtual Vec3 LocalCenter() const = 0;
    // Half extents around LocalCenter in the object's unscaled local space.
    virtual Vec3 LocalExtents() const = 0;
    // The geometry fields differ from those of the last built shape.
    virtual bool GeometryChanged() const = 0;
    virtual void RememberGeometry() = 0;
    virtual Bounds WorldBounds() const;
    // Leaves the physics world at once (for subclasses whose data the shape refers to).
    void LeaveWorld();

private:
    friend class PhysicsWorld;
    friend class Body;

    PhysicsWorld* world_ = nullptr;
    int index_ = -1;  // slot in the world's collider list
    std::unique_ptr<btCollisionShape> shape_;
    std::unique_ptr<btCollisionObject> object_;  // static colliders and triggers: their own object
    bool inBulletWorld_ = false;
    bool builtForDynamic_ = false;
    // Placement relative to the attached body (centre included).
    Vec3 localPosition_{0, 0, 0};
    Quat localRotation_{1, 0, 0, 0};
    // Colliders this one currently overlaps or touches (both kinds of pair).
    std::vector<Collider*> partners_;
};

class BoxShape : public Collider {
public:
    Vec3 size{1, 1, 1};
    Vec3 center{0, 0, 0};

protected:
    std::unique_ptr<btCollisionShape> BuildShape(const Vec3& scale, bool forDynamicBody) override;
    Vec3 LocalCenter() const override { return center; }
    Vec3 LocalExtents() const override { return glm::abs(size) * 0.5f; }
    bool GeometryChanged() const override { return size != builtSize_ || center != builtCenter_; }
    void RememberGeometry() override { builtSize_ = size, builtCenter_ = center; }

private:
    Vec3 builtSize_{1, 1, 1}, builtCenter_{0, 0, 0};
};

class SphereShape : public Collider {
public:
    float radius = 0.5f;
    Vec3 center{0, 0, 0};

protected:
    std::unique_ptr<btCollisionShape> BuildShape(const Vec3& scale, bool forDynamicBody) override;
    Vec3 LocalCenter() const override { return center; }
    Vec3 LocalExtents() const override { return Vec3(std::abs(radius)); }
    bool GeometryChanged() const override { return radius != builtRadius_ || center != builtCenter_; }
    void RememberGeometry() override { builtRadius_ = radius, builtCenter_ = center; }
    Bounds WorldBounds() const override;

private:
    float builtRadius_ = 0.5f;
    Vec3 builtCenter_{0, 0, 0};
};

// A capsule along one local axis (direction 0 = X, 1 = Y, 2 = Z); height is the whole
// length including the two half-sphere caps.
class CapsuleShape : public Collider {
public:
    float radius = 0.5f;
    float height = 2.f;
    int direction = 1;
    Vec3 center{0, 0, 0};

protected:
    std::unique_ptr<btCollisionShape> BuildShape(const Vec3& scale, bool forDynamicBody) override;
    Vec3 LocalCenter() const override { return center; }
    Vec3 LocalExtents() const override;
    bool GeometryChanged() const override {
        return radius != builtRadius_ || height != builtHeight_ || direction != builtDirection_ || center != builtCenter_;
    }
    void RememberGeometry() override {
        builtRadius_ = radius, builtHeight_ = height, builtDirection_ = direction, builtCenter_ = center;
    }

private:
    float builtRadius_ = 0.5f, builtHeight_ = 2.f;
    int builtDirection_ = 1;
    Vec3 builtCenter_{0, 0, 0};
};

// A triangle mesh in the object's local space, for static level geometry (the city).
// On a non-kinematic rigid body the convex hull of the vertices stands in for it.
// `triangles` holds three vertex indices per triangle. Content files fill the two fields;
// code changes a live mesh through SetMesh (edits in place are not looked for, as
// comparing a city's worth of vertices every step would cost too much).
class MeshShape : public Collider {
public:
    std::vector<Vec3> vertices;
    std::vector<int> triangles;

    MeshShape();
    ~MeshShape() override;
    // Replaces the mesh; false (and a logged error, nothing changed) when an index is out
    // of range or the index count is not a multiple of three.
    bool SetMesh(std::vector<Vec3> newVertices, std::vector<int> newTriangles);
    // Starts building the triangle tree of the mesh as it is now on a worker thread, so a
    // big static mesh made while a scene loads is ready when the physics world takes it in
    // (the tree takes longer to build than the mesh took to make). The world gets the very
    // tree it would have built itself; a mesh changed meanwhile is built again as before.
    // Where there are no threads (the web page) the tree is built when it is first needed.
    void PrepareInBackground();
    struct BackgroundBuild;  // a tree being built ahead (the physics world's own business)

protected:
    std::unique_ptr<btCollisionShape> BuildShape(const Vec3& scale, bool forDynamicBody) override;
    Vec3 LocalCenter() const override;
    Vec3 LocalExtents() const override;
    bool GeometryChanged() const override {
        return revision_ != builtRevision_ || vertices.size() != builtVertexCount_ || triangles.size() != builtIndexCount_;
    }
    void RememberGeometry() override;

private:
    bool PrepareMesh();
    // Takes in the tree built in the background if it was built from today's mesh.
    bool AdoptBackgroundBuild();
    void DropBackgroundBuild();
    std::shared_ptr<BackgroundBuild> background_;
    // The data Bullet reads (kept unchanged while a shape built from it exists).
    std::vector<float> bulletVertices_;
    std::vector<int> bulletIndices_;
    std::unique_ptr<btTriangleIndexVertexArray> meshData_;
    std::unique_ptr<physics_detail::TriangleTree> meshTree_;  // the shape's; it goes after the shape
    std::unique_ptr<btBvhTriangleMeshShape> meshShape_;
    std::uint64_t revision_ = 0, builtRevision_ = 0, meshRevision_ = ~std::uint64_t(0);
    std::size_t builtVertexCount_ = 0, builtIndexCount_ = 0;
    bool meshValid_ = false;
};

}  // namespace engine
