#include "engine/physics/Collider.h"

#include <BulletCollision/CollisionShapes/btScaledBvhTriangleMeshShape.h>

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <limits>
#include <mutex>
#include <system_error>
#include <thread>

#include "engine/core/Engine.h"
#include "engine/core/Entity.h"
#include "engine/core/Log.h"
#include "engine/core/TypeRegistry.h"
#include "engine/physics/PhysicsInternal.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/TriangleTree.h"
#include "engine/physics/Body.h"

namespace engine {

using physics_detail::ToBt;

namespace {
// Shapes thinner than this would make Bullet's margins negative; flat boxes stay usable.
constexpr float kMinDimension = 1e-4f;

float MaxOf(float a, float b) { return a > b ? a : b; }
}  // namespace

// ---- the base ----------------------------------------------------------------------------

// Out of line: the members hold Bullet types the header only names.
Collider::Collider() = default;

Collider::~Collider() {
    // Normally gone from the world in OnDormant; this covers a world torn down oddly.
    if (world_) world_->RemoveCollider(*this);
}

// Subclass destructors need this because their own members are gone by the time ~Collider runs;
// the removal there would come too late for a shape that refers to them.
void Collider::LeaveWorld() {
    if (world_) world_->RemoveCollider(*this);
}

void Collider::OnLive() {
    if (PhysicsWorld* w = GetEngine().GetSubsystem<PhysicsWorld>()) w->AddCollider(*this);
}

void Collider::OnDormant() {
    if (!world_) return;
    PhysicsWorld* w = world_;
    w->RemoveCollider(*this);
    // Being torn down: the exits go out now, while this collider still exists.
    if (IsDestroyed()) w->TornDown(*this);
}

void Collider::OnDestroyed() {
    if (PhysicsWorld* w = GetEngine().GetSubsystem<PhysicsWorld>()) w->TornDown(*this);
}

Body* Collider::attachedBody() const {
    if (world_) return body_;
    for (const Entity* o = &entity(); o; o = o->transform().Parent())
        if (Body* rb = o->Get<Body>(); rb && rb->IsRunning()) return rb;
    return nullptr;
}

Bounds Collider::bounds() const { return WorldBounds(); }

Bounds Collider::WorldBounds() const {
    const Mat4 m = entity().transform().LocalToWorld();
    const Vec3 c = LocalCenter(), e = LocalExtents();
    Vec3 lo(std::numeric_limits<float>::max()), hi(-std::numeric_limits<float>::max());
    for (int i = 0; i < 8; ++i) {
        const Vec3 corner = c + Vec3(i & 1 ? e.x : -e.x, i & 2 ? e.y : -e.y, i & 4 ? e.z : -e.z);
        const Vec3 w = Vec3(m * Vec4(corner, 1));
        lo = glm::min(lo, w);
        hi = glm::max(hi, w);
    }
    return Bounds::FromMinMax(lo, hi);
}

// ---- primitive shapes ----------------------------------------------------------------------

std::unique_ptr<btCollisionShape> BoxShape::BuildShape(const Vec3& scale, bool) {
    const Vec3 half = glm::max(glm::abs(size) * 0.5f * scale, Vec3(kMinDimension));
    return std::make_unique<btBoxShape>(ToBt(half));
}

std::unique_ptr<btCollisionShape> SphereShape::BuildShape(const Vec3& scale, bool) {
    const float r = std::max(std::abs(radius) * MaxOf(scale.x, MaxOf(scale.y, scale.z)), kMinDimension);
    return std::make_unique<btSphereShape>(r);
}

Bounds SphereShape::WorldBounds() const {
    const Transform& t = entity().transform();
    const Vec3 s = glm::abs(t.lossyScale());
    return Bounds{t.TransformPoint(center), Vec3(std::abs(radius) * MaxOf(s.x, MaxOf(s.y, s.z)))};
}

std::unique_ptr<btCollisionShape> CapsuleShape::BuildShape(const Vec3& scale, bool) {
    const int axis = std::clamp(direction, 0, 2);
    const float radial = MaxOf(scale[(axis + 1) % 3], scale[(axis + 2) % 3]);
    const float r = std::max(std::abs(radius) * radial, kMinDimension);
    const float length = std::abs(height) * scale[axis];
    const float cylinder = std::max(length - 2 * r, 0.f);
    switch (axis) {
        case 0: return std::make_unique<btCapsuleShapeX>(r, cylinder);
        case 2: return std::make_unique<btCapsuleShapeZ>(r, cylinder);
        default: return std::make_unique<btCapsuleShape>(r, cylinder);
    }
}

Vec3 CapsuleShape::LocalExtents() const {
    const int axis = std::clamp(direction, 0, 2);
    Vec3 e(std::abs(radius));
    e[axis] = std::max(std::abs(height) * 0.5f, std::abs(radius));
    return e;
}

// ---- meshes --------------------------------------------------------------------------------

namespace {
// A static mesh's shape over `data`, searched through a tree built by TriangleTree (the same
// tree the shape would build itself, made faster), which the caller keeps beside the shape.
std::unique_ptr<btBvhTriangleMeshShape> NewStaticMeshShape(btTriangleIndexVertexArray* data,
                                                      std::unique_ptr<physics_detail::TriangleTree>& tree) {
    auto shape = std::make_unique<btBvhTriangleMeshShape>(data, true, false);
    tree = std::make_unique<physics_detail::TriangleTree>();
    tree->Build(data, shape->getLocalAabbMin(), shape->getLocalAabbMax());
    shape->setOptimizedBvh(tree.get());
    return shape;
}
}  // namespace

// A tree to be built from copies of the mesh, by a worker or, if none has taken it up by the
// time it is needed, by the thread that needs it; the builder touches nothing else.
struct MeshShape::BackgroundBuild {
    std::vector<Vec3> vertices;  // the mesh it was started from, to check it is still today's
    std::vector<int> triangles;
    std::vector<float> bulletVertices;
    std::vector<int> bulletIndices;
    std::unique_ptr<btTriangleIndexVertexArray> meshData;
    std::unique_ptr<physics_detail::TriangleTree> meshTree;
    std::unique_ptr<btBvhTriangleMeshShape> meshShape;
    enum State { kWaiting, kBuilding, kBuilt };
    std::mutex mutex;
    std::condition_variable built;
    State state = kWaiting;

    // True for the one caller that gets to build it.
    bool Claim() {
        std::lock_guard<std::mutex> lock(mutex);
        if (state != kWaiting) return false;
        state = kBuilding;
        return true;
    }
    void Build() {
        meshShape = NewStaticMeshShape(meshData.get(), meshTree);
        {
            std::lock_guard<std::mutex> lock(mutex);
            state = kBuilt;
        }
        built.notify_all();
    }
    void WaitUntilBuilt() {
        std::unique_lock<std::mutex> lock(mutex);
        built.wait(lock, [this] { return state == kBuilt; });
    }
};

namespace {
// A few threads that take up the trees handed over in turn. A tree nobody has taken up yet
// is built by the thread that needs it, so a busy machine that gives the workers no time
// never leaves the loading thread waiting on a queue.
class TreeWorkers {
public:
    using Job = std::shared_ptr<MeshShape::BackgroundBuild>;
    static TreeWorkers* Get() {
        static TreeWorkers workers;
        return workers.threads_.empty() ? nullptr : &workers;
    }
    void Hand(Job job) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            jobs_.push_back(std::move(job));
        }
        wake_.notify_one();
    }

private:
    TreeWorkers() {
        const unsigned cores = std::thread::hardware_concurrency();
        const unsigned count = std::clamp(cores > 1 ? cores - 1 : 1u, 1u, 3u);
        try {
            for (unsigned i = 0; i < count; ++i) threads_.emplace_back([this] { Work(); });
        } catch (const std::system_error&) {
            // As many as could be had; none: trees are built when first needed.
        }
    }
    ~TreeWorkers() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stop_ = true;
        }
        wake_.notify_all();
        for (std::thread& t : threads_) t.join();
    }
    void Work() {
        for (;;) {
            Job job;
            {
                std::unique_lock<std::mutex> lock(mutex_);
                wake_.wait(lock, [this] { return stop_ || !jobs_.empty(); });
                if (stop_) return;  // the process ends: what is left is not needed
                job = std::move(jobs_.front());
                jobs_.pop_front();
            }
            if (job->Claim()) job->Build();
        }
    }
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Job> jobs_;
    bool stop_ = false;
    std::vector<std::thread> threads_;
};
}  // namespace

MeshShape::MeshShape() = default;

MeshShape::~MeshShape() {
    // The shape the world holds refers to the mesh data; it must go first. A tree still
    // being built keeps its own copies alive until its builder lets go of it.
    LeaveWorld();
    DropBackgroundBuild();
}

void MeshShape::DropBackgroundBuild() {
    if (background_) background_->Claim();  // a tree not taken up yet is not built at all
    background_.reset();
}

void MeshShape::PrepareInBackground() {
    DropBackgroundBuild();
#if !defined(__EMSCRIPTEN__) || defined(__EMSCRIPTEN_PTHREADS__)
    TreeWorkers* workers = TreeWorkers::Get();
    if (!workers) return;  // no thread to be had: built when first needed
    if (triangles.empty() || triangles.size() % 3 != 0) return;  // PrepareMesh reports it
    for (int index : triangles)
        if (index < 0 || static_cast<std::size_t>(index) >= vertices.size()) return;
    for (const Vec3& v : vertices)
        if (!physics_detail::Finite(v)) return;
    auto b = std::make_shared<BackgroundBuild>();
    b->vertices = vertices;
    b->triangles = triangles;
    b->bulletVertices.resize(vertices.size() * 3);
    for (std::size_t i = 0; i < vertices.size(); ++i) {
        b->bulletVertices[3 * i] = vertices[i].x;
        b->bulletVertices[3 * i + 1] = vertices[i].y;
        b->bulletVertices[3 * i + 2] = vertices[i].z;
    }
    b->bulletIndices = triangles;
    b->meshData = std::make_unique<btTriangleIndexVertexArray>(
        static_cast<int>(b->bulletIndices.size() / 3), b->bulletIndices.data(), static_cast<int>(3 * sizeof(int)),
        static_cast<int>(vertices.size()), b->bulletVertices.data(), static_cast<int>(3 * sizeof(float)));
    background_ = b;
    workers->Hand(std::move(b));
#endif
}

bool MeshShape::AdoptBackgroundBuild() {
    if (!background_) return false;
    if (background_->vertices != vertices || background_->triangles != triangles) {
        DropBackgroundBuild();  // changed since: built anew
        return false;
    }
    std::shared_ptr<BackgroundBuild> b = std::move(background_);
    if (b->Claim()) b->Build();  // not taken up yet: no waiting for a worker
    else b->WaitUntilBuilt();
    if (!b->meshShape) return false;
    bulletVertices_ = std::move(b->bulletVertices);  // the buffers move with their contents
    bulletIndices_ = std::move(b->bulletIndices);
    meshData_ = std::move(b->meshData);
    meshTree_ = std::move(b->meshTree);
    meshShape_ = std::move(b->meshShape);
    meshValid_ = true;
    return true;
}

bool MeshShape::SetMesh(std::vector<Vec3> newVertices, std::vector<int> newTriangles) {
    if (newTriangles.size() % 3 != 0) {
        Log::Error("MeshShape on '" + entity().Path() + "': " + std::to_string(newTriangles.size()) +
                   " triangle indices is not a whole number of triangles");
        return false;
    }
    for (int index : newTriangles)
        if (index < 0 || static_cast<std::size_t>(index) >= newVertices.size()) {
            Log::Error("MeshShape on '" + entity().Path() + "': triangle index " + std::to_string(index) +
                       " is outside the " + std::to_string(newVertices.size()) + " vertices");
            return false;
        }
    for (const Vec3& v : newVertices)
        if (!physics_detail::Finite(v)) {
            Log::Error("MeshShape on '" + entity().Path() + "': a vertex is not a number");
            return false;
        }
    vertices = std::move(newVertices);
    triangles = std::move(newTriangles);
    ++revision_;
    return true;
}

// Copies the fields into the arrays Bullet reads and builds the (unscaled) triangle tree.
// Meshes from content files are checked here, once.
bool MeshShape::PrepareMesh() {
    if (meshRevision_ == revision_ && builtVertexCount_ == vertices.size() && builtIndexCount_ == triangles.size())
        return meshValid_;
    meshRevision_ = revision_;
    meshShape_.reset();
    meshTree_.reset();
    meshData_.reset();
    meshValid_ = false;
    if (AdoptBackgroundBuild()) return true;
    bool ok = triangles.size() % 3 == 0 && !triangles.empty();
    for (int index : triangles)
        if (index < 0 || static_cast<std::size_t>(index) >= vertices.size()) ok = false;
    for (const Vec3& v : vertices)
        if (!physics_detail::Finite(v)) ok = false;
    if (!ok) {
        if (!triangles.empty() || !vertices.empty())
            Log::Error("MeshShape on '" + entity().Path() +
                       "': the mesh needs three vertex indices per triangle, each naming one of its vertices");
        return false;
    }
    bulletVertices_.resize(vertices.size() * 3);
    for (std::size_t i = 0; i < vertices.size(); ++i) {
        bulletVertices_[3 * i] = vertices[i].x;
        bulletVertices_[3 * i + 1] = vertices[i].y;
        bulletVertices_[3 * i + 2] = vertices[i].z;
    }
    bulletIndices_ = triangles;
    meshData_ = std::make_unique<btTriangleIndexVertexArray>(
        static_cast<int>(bulletIndices_.size() / 3), bulletIndices_.data(), static_cast<int>(3 * sizeof(int)),
        static_cast<int>(vertices.size()), bulletVertices_.data(), static_cast<int>(3 * sizeof(float)));
    meshShape_ = NewStaticMeshShape(meshData_.get(), meshTree_);
    meshValid_ = true;
    return true;
}

void MeshShape::RememberGeometry() {
    builtRevision_ = revision_;
    builtVertexCount_ = vertices.size();
    builtIndexCount_ = triangles.size();
}

std::unique_ptr<btCollisionShape> MeshShape::BuildShape(const Vec3& scale, bool forDynamicBody) {
    if (!PrepareMesh()) return nullptr;
    if (forDynamicBody) {
        // A moving body needs a convex shape: the hull of the vertices.
        auto hull = std::make_unique<btConvexHullShape>();
        for (const Vec3& v : vertices) hull->addPoint(ToBt(v * scale), false);
        hull->recalcLocalAabb();
        return hull;
    }
    return std::make_unique<btScaledBvhTriangleMeshShape>(meshShape_.get(), ToBt(glm::max(scale, Vec3(kMinDimension))));
}

Vec3 MeshShape::LocalCenter() const {
    if (vertices.empty()) return Vec3(0);
    Vec3 lo = vertices[0], hi = vertices[0];
    for (const Vec3& v : vertices) lo = glm::min(lo, v), hi = glm::max(hi, v);
    return (lo + hi) * 0.5f;
}

Vec3 MeshShape::LocalExtents() const {
    if (vertices.empty()) return Vec3(0);
    Vec3 lo = vertices[0], hi = vertices[0];
    for (const Vec3& v : vertices) lo = glm::min(lo, v), hi = glm::max(hi, v);
    return (hi - lo) * 0.5f;
}

// ---- registration ------------------------------------------------------------------------

QW_COMPONENT(Collider) {
    type.Field("isTrigger", &Collider::isTrigger).Field("friction", &Collider::friction).Field("bounciness", &Collider::bounciness);
}

QW_COMPONENT(BoxShape) { type.Base("Collider").Field("size", &BoxShape::size).Field("center", &BoxShape::center); }

QW_COMPONENT(SphereShape) {
    type.Base("Collider").Field("radius", &SphereShape::radius).Field("center", &SphereShape::center);
}

QW_COMPONENT(CapsuleShape) {
    type.Base("Collider")
        .Field("radius", &CapsuleShape::radius)
        .Field("height", &CapsuleShape::height)
        .Field("direction", &CapsuleShape::direction)
        .Field("center", &CapsuleShape::center);
}

QW_COMPONENT(MeshShape) {
    type.Base("Collider").Field("vertices", &MeshShape::vertices).Field("triangles", &MeshShape::triangles);
}

}  // namespace engine
