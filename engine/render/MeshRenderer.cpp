/*
 * Keeps enabled renderers in a live set and turns the shape name, size and rounding into a library
 * mesh plus a scale, caching the answer. The public fields can be written directly, so Resolved()
 * compares them with the values of its last lookup on each call. MeshToWorld() goes through
 * Resolved() first, so its scale fits the current fields.
 */
#include "engine/render/MeshRenderer.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/TypeRegistry.h"
#include "engine/render/LiveSet.h"

namespace engine {

QW_COMPONENT(MeshRenderer) {
    type.Field("mesh", &MeshRenderer::mesh)
        .Field("size", &MeshRenderer::size)
        .Field("rounding", &MeshRenderer::rounding)
        .Field("color", &MeshRenderer::color)
        .Field("emissive", &MeshRenderer::emissive)
        .Field("castShadows", &MeshRenderer::castShadows)
        .Field("receiveShadows", &MeshRenderer::receiveShadows);
}

void MeshRenderer::OnEnable() { render_detail::LiveSet<MeshRenderer>::Add(this); }
void MeshRenderer::OnDisable() { render_detail::LiveSet<MeshRenderer>::RemoveUnordered(this); }

void MeshRenderer::SetCustomMesh(std::shared_ptr<const Mesh> custom) {
    custom_ = std::move(custom);
    // Once the custom mesh is cleared, the -1 differs from any ordinary size, so Resolved() looks
    // the named shape up again.
    resolvedSize_ = Vec3(-1);  // resolve again
}

const MeshRef& MeshRenderer::Resolved() {
    const bool useCustom = custom_ != nullptr;
    if (useCustom) {
        if (!resolvedCustom_ || resolved_.mesh != custom_) {
            resolved_ = {custom_, Vec3(1)};
            resolvedCustom_ = true;
        }
        return resolved_;
    }
    // resolvedCustom_ counts as stale too: resolved_ then still holds the custom mesh.
    if (!resolvedCustom_ && resolvedShape_ == mesh && resolvedSize_ == size && resolvedRounding_ == rounding) return resolved_;
    resolvedCustom_ = false;
    resolvedShape_ = mesh;
    resolvedSize_ = size;
    resolvedRounding_ = rounding;
    resolved_ = MeshLibrary::Get(mesh, size, rounding);
    if (!resolved_ && !reportedUnknown_) {
        reportedUnknown_ = true;
        Log::Error("MeshRenderer on '" + gameObject().Path() + "': unknown mesh '" + mesh + "'");
    }
    return resolved_;
}

Mat4 MeshRenderer::MeshToWorld() {
    const MeshRef& r = Resolved();
    return glm::scale(transform().LocalToWorld(), r.scale);
}

}  // namespace engine
