#pragma once
// A coloured or sprite-textured rectangle: plain, with rounded corners (procedural, in
// canvas units), nine-sliced from a sprite's borders, or partly filled (horizontal,
// vertical or radial) for loading bars, progress rings and cool-down timers.
#include <array>
#include <memory>
#include <string>

#include "engine/ui/UiGraphic.h"
#include "engine/ui/UiTypes.h"

namespace engine {

struct Image;

// A sprite field: a PNG by its path in the content folder ("ui/button.png"), loaded with
// the layout that names it; a missing or broken picture is an error of that layout.
struct SpriteRef {
    std::string path;
    std::shared_ptr<Image> image;
};

template <>
struct FieldTraits<SpriteRef> {
    static const char* Kind() { return "sprite path"; }
    static void Load(SpriteRef& m, const nlohmann::json& j, LoadContext& ctx);
    static void Copy(SpriteRef& d, const SpriteRef& s, CopyContext&) { d = s; }
    static nlohmann::json Read(const SpriteRef& m, PathCursor& c) {
        return detail::ReadScalarEnd(m.path.empty() ? nlohmann::json(nullptr) : nlohmann::json(m.path), c);
    }
};

class UiImage : public UiGraphic {
public:
    SpriteRef sprite;
    FillMethod fillMethod = FillMethod::None;
    FillOrigin fillOrigin = FillOrigin::Left;
    bool fillClockwise = true;
    UnitFloat fill = 1.f;  // always within 0..1
    float cornerRadius = 0;      // canvas units
    // Nine-slice borders in sprite pixels: left, top, right, bottom (a sprite is needed).
    std::array<float, 4> sliceBorder{0, 0, 0, 0};
    float sliceScale = 1.f;

    void SetSprite(std::shared_ptr<Image> image, std::string path = {});
    const Image* SpriteImage() const { return sprite.image.get(); }

    void Emit(OverlayWriter& out, const ScreenRect& rect, float scale, const Color& tint) override;
};

}  // namespace engine
