/*
 * Supplies the renderer with a mesh and a scale for each live drawer. OnLive and OnDormant add and
 * remove the drawer in the shared live list that the renderer walks. Resolved() picks the custom
 * mesh or asks MeshLibrary, and caches the answer beside the inputs it came from; MeshToWorld()
 * goes through it, so both agree.
 */
#include "engine/render/MeshDrawer.h"

#include "engine/core/Entity.h"
#include "engine/core/Log.h"
#include "engine/core/TypeRegistry.h"
#include "engine/render/LiveSet.h"

namespace engine {

QW_COMPONENT(MeshDrawer) {
    type.Field("mesh", &MeshDrawer::mesh)
        .Field("size", &MeshDrawer::size)
        .Field("rounding", &MeshDrawer::rounding)
        .Field("color", &MeshDrawer::color)
        .Field("emissive", &MeshDrawer::emissive)
        .Field("castShadows", &MeshDrawer::castShadows)
        .Field("receiveShadows", &MeshDrawer::receiveShadows)
        .Field("fineDetail", &MeshDrawer::fineDetail)
        .Field("keepWhole", &MeshDrawer::keepWhole);
}

void MeshDrawer::OnLive() { render_detail::LiveSet<MeshDrawer>::Add(this); }
void MeshDrawer::OnDormant() { render_detail::LiveSet<MeshDrawer>::RemoveUnordered(this); }

void MeshDrawer::SetCustomMesh(std::shared_ptr<const Mesh> custom) {
    custom_ = std::move(custom);
    // A null mesh brings the named shape back, since Resolved() then finds resolvedCustom_ still
    // set and looks it up again.
    resolvedSize_ = Vec3(-1);  // resolve again
}

const MeshRef& MeshDrawer::Resolved() {
    const bool useCustom = custom_ != nullptr;
    if (useCustom) {
        if (!resolvedCustom_ || resolved_.mesh != custom_) {
            resolved_ = {custom_, Vec3(1)};
            resolvedCustom_ = true;
        }
        return resolved_;
    }
    // Compares exactly, so the library is asked again only after a field changed or a custom mesh
    // was cleared.
    if (!resolvedCustom_ && resolvedShape_ == mesh && resolvedSize_ == size && resolvedRounding_ == rounding) return resolved_;
    resolvedCustom_ = false;
    resolvedShape_ = mesh;
    resolvedSize_ = size;
    resolvedRounding_ = rounding;
    resolved_ = MeshLibrary::Get(mesh, size, rounding);
    if (!resolved_ && !reportedUnknown_) {
        reportedUnknown_ = true;
        Log::Error("MeshDrawer on '" + entity().Path() + "': unknown mesh '" + mesh + "'");
    }
    return resolved_;
}

Mat4 MeshDrawer::MeshToWorld() {
    const MeshRef& r = Resolved();
    return glm::scale(transform().LocalToWorld(), r.scale);
}

}  // namespace engine
