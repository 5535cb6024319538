#pragma once
// Draws a mesh at its object's transform: a shape from the procedural library by name, or
// a mesh built in code (with per-vertex colours). Renderers showing the same mesh draw
// together in one instanced call, whatever their colours.
#include <memory>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/render/Mesh.h"

namespace engine {

class MeshDrawer : public Component {
public:
    std::string mesh = "box";  // a library shape name (see MeshLibrary)
    Vec3 size{1, 1, 1};        // the shape's full extent (see MeshLibrary::Get)
    float rounding = 0.1f;     // corner radius of a "roundedBox"
    Color color{1, 1, 1, 1};   // multiplies the vertex colours; alpha below 1 draws see-through
    Color emissive{0, 0, 0, 1};  // added light (glowing windows, lamps), rgb only
    bool castShadows = true;
    bool receiveShadows = true;
    // Fine detail laid over something larger (the window rows of a facade): at the qualities
    // that leave far small props out it goes beyond the same distance, measured to the
    // nearest edge of what it covers (piece by piece for a large mesh). High draws it always.
    bool fineDetail = false;
    // Drawn in one call even at the qualities that cut large meshes into ground cells: for
    // a cheap far stand-in, whose pieces would cost more draw calls than they save.
    bool keepWhole = false;

    // A mesh built in code; it replaces the named shape until cleared with null.
    void SetCustomMesh(std::shared_ptr<const Mesh> custom);
    const std::shared_ptr<const Mesh>& CustomMesh() const { return custom_; }

    // The mesh drawn and the scale that fits it to `size` (resolved again when `mesh`,
    // `size` or `rounding` change). Empty for an unknown shape name (logged once).
    const MeshRef& Resolved();
    // Object-to-world placement of the drawn mesh, including the size scale.
    Mat4 MeshToWorld();

    void OnLive() override;
    void OnDormant() override;

    int liveIndex_ = -1;  // the renderer's bookkeeping

private:
    std::shared_ptr<const Mesh> custom_;
    MeshRef resolved_;
    std::string resolvedShape_;
    Vec3 resolvedSize_{-1, -1, -1};
    float resolvedRounding_ = -1;
    bool resolvedCustom_ = false;
    bool reportedUnknown_ = false;
};

}  // namespace engine
