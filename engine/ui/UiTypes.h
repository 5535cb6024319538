#pragma once
// Small value types the UI components share: the pixel rectangle of a laid-out element,
// the text alignments and image fill kinds, and the fill amount that can never leave 0..1.
// Layout files may name the enumerations ("MiddleCenter", "Radial360") or give their number.
#include <cmath>
#include <string_view>

#include "engine/core/Fields.h"
#include "engine/core/Math.h"

namespace engine {

// A rectangle on the screen in pixels, origin at the top-left corner, y growing downwards.
struct ScreenRect {
    float x = 0, y = 0, width = 0, height = 0;

    float Left() const { return x; }
    float Top() const { return y; }
    float Right() const { return x + width; }
    float Bottom() const { return y + height; }
    Vec2 Center() const { return {x + width * 0.5f, y + height * 0.5f}; }
    bool Empty() const { return !(width > 0) || !(height > 0); }
    // Half-open, so two elements that share an edge never both take a point on it.
    bool Contains(Vec2 p) const { return p.x >= x && p.x < x + width && p.y >= y && p.y < y + height; }
    friend bool operator==(const ScreenRect&, const ScreenRect&) = default;
};

enum class TextAnchor {
    UpperLeft,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight
};

enum class FillMethod { None, Horizontal, Vertical, Radial360 };

// Where a fill starts: Left/Right for horizontal fills, Bottom/Top for vertical ones, and
// the direction of the first edge of a radial fill. A horizontal fill given Bottom or Top
// reads them as Left and Right (and a vertical one Left and Right as Bottom and Top), so a
// layout can never pick an origin that draws nothing.
enum class FillOrigin { Left, Right, Bottom, Top };

// A fraction held in 0..1 whatever is assigned (NaN reads as 0): fill amounts.
class UnitFloat {
public:
    UnitFloat(float v = 0) { *this = v; }  // NOLINT(google-explicit-constructor): used like a float
    UnitFloat& operator=(float v) {
        value_ = std::isnan(v) ? 0.f : (v < 0.f ? 0.f : (v > 1.f ? 1.f : v));
        return *this;
    }
    operator float() const { return value_; }  // NOLINT(google-explicit-constructor)
    UnitFloat& operator+=(float d) { return *this = value_ + d; }
    UnitFloat& operator-=(float d) { return *this = value_ - d; }

private:
    float value_ = 0;
};

namespace ui_detail {
// Reads an enumeration written as one of `names` (by index) or as its number.
bool LoadNamedEnum(int& out, const nlohmann::json& j, LoadContext& ctx, const char* const* names, int count);
std::string_view EnumName(int value, const char* const* names, int count);
extern const char* const kTextAnchorNames[9];
extern const char* const kFillMethodNames[4];
extern const char* const kFillOriginNames[4];
}  // namespace ui_detail

template <class E, const char* const* Names, int Count>
struct NamedEnumTraits {
    static const char* Kind() { return "enumeration name"; }
    static void Load(E& m, const nlohmann::json& j, LoadContext& ctx) {
        int v = static_cast<int>(m);
        if (ui_detail::LoadNamedEnum(v, j, ctx, Names, Count)) m = static_cast<E>(v);
    }
    static void Copy(E& d, const E& s, CopyContext&) { d = s; }
    static nlohmann::json Read(const E& m, PathCursor& c) {
        return detail::ReadScalarEnd(std::string(ui_detail::EnumName(static_cast<int>(m), Names, Count)), c);
    }
};

template <>
struct FieldTraits<TextAnchor> : NamedEnumTraits<TextAnchor, ui_detail::kTextAnchorNames, 9> {};
template <>
struct FieldTraits<FillMethod> : NamedEnumTraits<FillMethod, ui_detail::kFillMethodNames, 4> {};
template <>
struct FieldTraits<FillOrigin> : NamedEnumTraits<FillOrigin, ui_detail::kFillOriginNames, 4> {};

template <>
struct FieldTraits<UnitFloat> {
    static const char* Kind() { return "number from 0 to 1"; }
    static void Load(UnitFloat& m, const nlohmann::json& j, LoadContext& ctx) {
        if (j.is_number()) {
            const double v = j.get<double>();  // clamped before narrowing: 1e300 is 1, not overflow
            m = v >= 1 ? 1.f : (v > 0 ? static_cast<float>(v) : 0.f);
        } else {
            ctx.Error("expected a number from 0 to 1, got " + JsonKindName(j));
        }
    }
    static void Copy(UnitFloat& d, const UnitFloat& s, CopyContext&) { d = s; }
    static nlohmann::json Read(const UnitFloat& m, PathCursor& c) { return detail::ReadScalarEnd(static_cast<float>(m), c); }
};

namespace ui_detail {
// A tint may brighten (above 1); the result is held to the colour range.
inline Color Multiply(const Color& a, const Color& b) {
    auto held = [](float v) { return v < 0 ? 0.f : (v > 1 ? 1.f : v); };
    return {held(a.r * b.r), held(a.g * b.g), held(a.b * b.b), held(a.a * b.a)};
}
}  // namespace ui_detail

}  // namespace engine
