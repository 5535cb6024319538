#pragma once
// A grid cell (or count) from a float, clamped before the conversion: a position far outside
// the grid, or NaN, would otherwise overflow the int (undefined behaviour).
namespace traffic {

inline int GridIndex(float v, int lo, int hi) {
    if (!(v > static_cast<float>(lo))) return lo;
    if (v >= static_cast<float>(hi)) return hi;
    return static_cast<int>(v);
}

}  // namespace traffic
