/*
 * Loads sprite fields from layout data and turns an image element into calls on the overlay
 * writer. Load checks the path, fetches the image through the engine and stores both, so that Read
 * can give the path back. Emit multiplies the colour by the tint, sets the texture, snaps the
 * rectangle to whole pixels and lets the fill method choose the shape.
 */
#include "engine/ui/UiImage.h"

#include <cmath>

#include "engine/core/Engine.h"
#include "engine/core/TypeRegistry.h"
#include "engine/render/Image.h"
#include "engine/ui/OverlayWriter.h"

namespace engine {

QW_COMPONENT(UiImage) {
    type.Base("UiGraphic")
        .Field("sprite", &UiImage::sprite)
        .Field("fillMethod", &UiImage::fillMethod)
        .Field("fillOrigin", &UiImage::fillOrigin)
        .Field("fillClockwise", &UiImage::fillClockwise)
        .Field("fill", &UiImage::fill)
        .Field("cornerRadius", &UiImage::cornerRadius)
        .Field("sliceBorder", &UiImage::sliceBorder)
        .Field("sliceScale", &UiImage::sliceScale);
}

void FieldTraits<SpriteRef>::Load(SpriteRef& m, const nlohmann::json& j, LoadContext& ctx) {
    if (j.is_null()) {
        m = {};
        return;
    }
    if (!j.is_string()) {
        ctx.Error("expected a sprite path such as \"ui/button.png\" or null, got " + JsonKindName(j));
        return;
    }
    const std::string path = j.get<std::string>();
    // Sprites come from the content folder and nowhere else.
    if (path.empty() || path.front() == '/' || path.find('\\') != std::string::npos || path.find("..") != std::string::npos) {
        ctx.Error("'" + path + "' is not a path inside the content folder (names joined by '/')");
        return;
    }
    Engine* engine = ctx.GetEngine();
    if (!engine) {
        ctx.Error("sprites cannot be loaded here");
        return;
    }
    std::string why;
    auto image = engine->LoadAsset<Image>(path, &why);
    if (!image) {
        ctx.Error("sprite '" + path + "': " + why);
        return;
    }
    // Assigned only once the image is there, so a failed load reports its error and leaves the
    // previous sprite as it was.
    m.path = path;
    m.image = std::move(image);
}

void UiImage::SetSprite(std::shared_ptr<Image> image, std::string path) {
    sprite.image = std::move(image);
    sprite.path = std::move(path);
}

void UiImage::Emit(OverlayWriter& out, const ScreenRect& rect, float scale, const Color& tint) {
    const Color c = ui_detail::Multiply(color, tint);
    // The negated test also skips a NaN alpha, which a plain "<= 0" would let through.
    if (!(c.a > 0)) return;
    const Image* tex = sprite.image && sprite.image->width > 0 && sprite.image->height > 0 ? sprite.image.get() : nullptr;
    out.SetTexture(tex);
    // Whole-pixel edges keep plain panels sharp.
    ScreenRect px;
    px.x = std::round(rect.x);
    px.y = std::round(rect.y);
    // The size comes from the rounded edges, not from rounding the width, so neighbours that share
    // an edge still meet. With x 10.4 and width 20.3 the edges are 10 and 31, so the width is 21.
    px.width = std::round(rect.x + rect.width) - px.x;
    px.height = std::round(rect.y + rect.height) - px.y;
    if (px.Empty()) return;
    const UvFrame uv{px, {0, 0}, {1, 1}};
    const float radius = std::isfinite(cornerRadius) ? cornerRadius * scale : 0.f;
    const float fill = this->fill;
    switch (fillMethod) {
        case FillMethod::None: {
            const bool sliced = tex && (sliceBorder[0] > 0 || sliceBorder[1] > 0 || sliceBorder[2] > 0 || sliceBorder[3] > 0);
            if (sliced) {
                const float k = scale * (std::isfinite(sliceScale) && sliceScale > 0 ? sliceScale : 1.f);
                const std::array<float, 4> borderPx{sliceBorder[0] * k, sliceBorder[1] * k, sliceBorder[2] * k,
                                                    sliceBorder[3] * k};
                const float w = static_cast<float>(tex->width), h = static_cast<float>(tex->height);
                // The same borders as fractions of the sprite: 16 pixels of a 64 pixel wide sprite
                // are 0.25, whatever the scale on screen.
                const std::array<float, 4> borderUv{sliceBorder[0] / w, sliceBorder[1] / h, sliceBorder[2] / w,
                                                    sliceBorder[3] / h};
                out.NineSlice(px, borderPx, borderUv, c);
            } else {
                out.RoundedRect(px, radius, uv, c);
            }
            break;
        }
        case FillMethod::Horizontal: {
            if (!(fill > 0)) return;
            ScreenRect part = px;
            part.width = px.width * fill;
            // Top counts as Right here. With px from 100 to 300 and fill 0.25 the part is 50 wide
            // and starts at 250. The uv frame still describes the whole of px.
            if (fillOrigin == FillOrigin::Right || fillOrigin == FillOrigin::Top) part.x = px.Right() - part.width;
            out.RoundedRect(part, radius, uv, c);
            break;
        }
        case FillMethod::Vertical: {
            if (!(fill > 0)) return;
            ScreenRect part = px;
            part.height = px.height * fill;
            // Screen y grows downwards, so filling from the bottom moves the top edge and keeps
            // Bottom() fixed. Left counts as Bottom.
            if (!(fillOrigin == FillOrigin::Top || fillOrigin == FillOrigin::Right)) part.y = px.Bottom() - part.height;
            out.RoundedRect(part, radius, uv, c);
            break;
        }
        case FillMethod::Radial360: out.RadialFill(px, fill, fillOrigin, fillClockwise, radius, uv, c); break;
    }
}

}  // namespace engine
