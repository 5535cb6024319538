#include "engine/ui/OverlayWriter.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace engine {
namespace {

constexpr float kFeather = 0.5f;  // half the soft edge, in pixels

Vec2 DirectionAt(float degrees) {
    // Screen space, y down: 0 points up, 90 right (clockwise on screen). Quarter turns are
    // exact, so fills that end on a side's middle end exactly there.
    double d = std::fmod(static_cast<double>(degrees), 360.0);
    if (d < 0) d += 360.0;
    if (d == 0) return {0, -1};
    if (d == 90) return {1, 0};
    if (d == 180) return {0, 1};
    if (d == 270) return {-1, 0};
    const double a = d * 3.14159265358979323846 / 180.0;
    return {static_cast<float>(std::sin(a)), static_cast<float>(-std::cos(a))};
}

float StartAngle(FillOrigin origin) {
    switch (origin) {
        case FillOrigin::Top: return 0;
        case FillOrigin::Right: return 90;
        case FillOrigin::Bottom: return 180;
        case FillOrigin::Left: return 270;
    }
    return 0;
}

// cos/sin of a quarter turn cut into n segments (n = 1..16), worked out once.
const Vec2* QuarterCircle(int n) {
    static const auto table = [] {
        std::array<std::array<Vec2, 17>, 17> t{};
        for (int k = 1; k <= 16; ++k)
            for (int i = 0; i <= k; ++i) {
                const double a = (3.14159265358979323846 / 2) * i / k;
                t[k][i] = Vec2(static_cast<float>(std::cos(a)), static_cast<float>(std::sin(a)));
            }
        return t;
    }();
    return table[static_cast<std::size_t>(std::clamp(n, 1, 16))].data();
}

}  // namespace

int OverlayWriter::CornerSegments(float radius) {
    if (!(radius > 0.25f)) return 1;
    // Segments so that the chord's sag r(1 - cos(a/2)) stays below a quarter pixel.
    const double half = std::acos(std::max(0.0, 1.0 - 0.25 / static_cast<double>(radius)));
    return std::clamp(static_cast<int>(std::ceil((3.14159265358979323846 / 4) / half)), 1, 16);
}

void OverlayWriter::Quad(const ScreenRect& r, Vec2 uv0, Vec2 uv1, const Color& color) {
    std::uint32_t first = 0;
    OverlayVertex* v = AddVertices(4, first);
    v[0] = {{r.Left(), r.Top()}, uv0, color};
    v[1] = {{r.Right(), r.Top()}, {uv1.x, uv0.y}, color};
    v[2] = {{r.Right(), r.Bottom()}, uv1, color};
    v[3] = {{r.Left(), r.Bottom()}, {uv0.x, uv1.y}, color};
    std::uint32_t* t = AddTriangles(2);
    t[0] = first, t[1] = first + 1, t[2] = first + 2;
    t[3] = first, t[4] = first + 2, t[5] = first + 3;
}

void OverlayWriter::Quad(const ScreenRect& r, const UvFrame& uv, const Color& color) {
    Quad(r, uv.At({r.Left(), r.Top()}), uv.At({r.Right(), r.Bottom()}), color);
}

void OverlayWriter::RoundedRect(const ScreenRect& r, float radius, const UvFrame& uv, const Color& color) {
    if (r.Empty()) return;
    const float rr = std::min(radius, std::min(r.width, r.height) * 0.5f);
    if (!(rr >= 0.5f)) {
        Quad(r, uv, color);
        return;
    }
    const int n = CornerSegments(rr);
    const Vec2 centres[4] = {{r.Left() + rr, r.Top() + rr},
                             {r.Right() - rr, r.Top() + rr},
                             {r.Right() - rr, r.Bottom() - rr},
                             {r.Left() + rr, r.Bottom() - rr}};
    Color clear = color;
    clear.a = 0;
    // A centre, then per point of the outline an inner vertex (full colour) and an outer
    // one (clear) a pixel apart: the soft edge.
    const auto points = static_cast<std::uint32_t>(4 * (n + 1));
    std::uint32_t first = 0;
    OverlayVertex* v = AddVertices(1 + 2 * points, first);
    v[0] = {r.Center(), uv.At(r.Center()), color};
    std::size_t k = 1;
    // Each corner's quarter, clockwise on screen: (cos, sin) turned by whole quarter turns.
    const Vec2* quarter = QuarterCircle(n);
    for (int corner = 0; corner < 4; ++corner)
        for (int i = 0; i <= n; ++i) {
            const Vec2 q = quarter[i];
            Vec2 d;
            switch (corner) {
                case 0: d = {-q.x, -q.y}; break;  // top-left: from the left edge up
                case 1: d = {q.y, -q.x}; break;   // top-right: from the top edge right
                case 2: d = {q.x, q.y}; break;    // bottom-right: from the right edge down
                default: d = {-q.y, q.x}; break;  // bottom-left: from the bottom edge left
            }
            const Vec2 p = centres[corner] + d * rr;
            const Vec2 in = p - d * kFeather, out = p + d * kFeather;
            v[k++] = {in, uv.At(in), color};
            v[k++] = {out, uv.At(out), clear};
        }
    std::uint32_t* t = AddTriangles(3 * points);
    const std::uint32_t centre = first;
    for (std::uint32_t i = 0; i < points; ++i) {
        const std::uint32_t j = i + 1 == points ? 0 : i + 1;
        const std::uint32_t in0 = first + 1 + 2 * i, out0 = in0 + 1, in1 = first + 1 + 2 * j, out1 = in1 + 1;
        *t++ = centre, *t++ = in0, *t++ = in1;
        *t++ = in0, *t++ = out0, *t++ = out1;
        *t++ = in0, *t++ = out1, *t++ = in1;
    }
}

void OverlayWriter::RadialFill(const ScreenRect& r, float fill, FillOrigin origin, bool clockwise, float radius,
                               const UvFrame& uv, const Color& color) {
    if (r.Empty() || !(fill > 0)) return;
    if (fill >= 1) {
        RoundedRect(r, radius, uv, color);
        return;
    }
    const Vec2 c = r.Center();
    const Vec2 half(r.width * 0.5f, r.height * 0.5f);
    const float start = StartAngle(origin);
    const float sweep = fill * 360.f;
    const float sign = clockwise ? 1.f : -1.f;
    // The point of the rectangle's edge in the direction of `degrees`, with angles measured
    // as on a square (so a quarter of a wide rectangle still ends at the middle of a side).
    auto edge = [&](float degrees) {
        const Vec2 d = DirectionAt(degrees);
        const float m = std::max(std::fabs(d.x), std::fabs(d.y));
        return c + Vec2(d.x / m * half.x, d.y / m * half.y);
    };
    const float rr = std::min(radius, std::min(half.x, half.y));
    const std::uint32_t centre = Vertex(c, uv.At(c), color);
    std::uint32_t previous = 0;
    bool havePrevious = false;
    auto add = [&](Vec2 p) {
        const std::uint32_t v = Vertex(p, uv.At(p), color);
        if (havePrevious) Triangle(centre, previous, v);
        previous = v;
        havePrevious = true;
    };
    if (rr < 0.5f) {
        // Start, every corner passed, end: corners lie 45 degrees past each side's middle.
        add(edge(start));
        for (float t = 45.f; t < sweep; t += 90.f) add(edge(start + sign * t));
        add(edge(start + sign * sweep));
        return;
    }
    // On the rounded shape the outer edge gets the same soft rim as a rounded rectangle;
    // the two straight cuts from the centre stay hard.
    const int segments = std::max(2, static_cast<int>(std::ceil(fill * 64.f)));
    Color clear = color;
    clear.a = 0;
    std::uint32_t first = 0;
    OverlayVertex* v = AddVertices(2 * static_cast<std::size_t>(segments + 1), first);
    for (int i = 0; i <= segments; ++i) {
        // From the centre towards the rectangle's edge; in a corner, stop on its arc.
        const Vec2 p = edge(start + sign * sweep * static_cast<float>(i) / static_cast<float>(segments)) - c;
        float t = 1;
        Vec2 normal = std::fabs(p.x) >= half.x - 1e-3f ? Vec2(std::copysign(1.f, p.x), 0) : Vec2(0, std::copysign(1.f, p.y));
        if (std::fabs(p.x) > half.x - rr && std::fabs(p.y) > half.y - rr) {
            const Vec2 cc(std::copysign(half.x - rr, p.x), std::copysign(half.y - rr, p.y));
            const float a = glm::dot(p, p), b = -2 * glm::dot(p, cc), k = glm::dot(cc, cc) - rr * rr;
            const float disc = std::max(b * b - 4 * a * k, 0.f);
            if (a > 0) t = std::clamp((-b + std::sqrt(disc)) / (2 * a), 0.f, 1.f);
            const Vec2 out = p * t - cc;
            if (glm::dot(out, out) > 0) normal = glm::normalize(out);
        }
        const Vec2 at = c + p * t;
        const Vec2 in = at - normal * kFeather, out = at + normal * kFeather;
        v[2 * i] = {in, uv.At(in), color};
        v[2 * i + 1] = {out, uv.At(out), clear};
    }
    std::uint32_t* tri = AddTriangles(3 * static_cast<std::size_t>(segments));
    for (std::uint32_t i = 0; i < static_cast<std::uint32_t>(segments); ++i) {
        const std::uint32_t in0 = first + 2 * i, out0 = in0 + 1, in1 = in0 + 2, out1 = in0 + 3;
        *tri++ = centre, *tri++ = in0, *tri++ = in1;
        *tri++ = in0, *tri++ = out0, *tri++ = out1;
        *tri++ = in0, *tri++ = out1, *tri++ = in1;
    }
}

void OverlayWriter::NineSlice(const ScreenRect& r, const std::array<float, 4>& borderPx, const std::array<float, 4>& borderUv,
                              const Color& color) {
    if (r.Empty()) return;
    float l = std::max(borderPx[0], 0.f), t = std::max(borderPx[1], 0.f);
    float rt = std::max(borderPx[2], 0.f), b = std::max(borderPx[3], 0.f);
    // Borders wider than the element shrink together, so the corners never overlap.
    if (l + rt > r.width && l + rt > 0) {
        const float k = r.width / (l + rt);
        l *= k;
        rt *= k;
    }
    if (t + b > r.height && t + b > 0) {
        const float k = r.height / (t + b);
        t *= k;
        b *= k;
    }
    const float xs[4] = {r.Left(), r.Left() + l, r.Right() - rt, r.Right()};
    const float ys[4] = {r.Top(), r.Top() + t, r.Bottom() - b, r.Bottom()};
    const float us[4] = {0, borderUv[0], 1 - borderUv[2], 1};
    const float vs[4] = {0, borderUv[1], 1 - borderUv[3], 1};
    std::uint32_t first = 0;
    OverlayVertex* v = AddVertices(16, first);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) v[y * 4 + x] = {{xs[x], ys[y]}, {us[x], vs[y]}, color};
    std::uint32_t* tri = AddTriangles(18);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x) {
            const std::uint32_t a = first + static_cast<std::uint32_t>(y * 4 + x);
            *tri++ = a, *tri++ = a + 1, *tri++ = a + 5;
            *tri++ = a, *tri++ = a + 5, *tri++ = a + 4;
        }
}

}  // namespace engine
