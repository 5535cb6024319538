// pngprobe: reads pixels of a PNG for picture checks in tests.
//
//   pngprobe FILE X Y            the pixel at X, Y (from the top-left) as "R G B"
//   pngprobe FILE bar Y X0 X1    how many pixels of row Y from X0 to X1 (inclusive) are a
//                                bright, saturated colour (a filled bar on a dark track)
//
// Exit status 2 for bad arguments or a picture that cannot be read or is too small.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/render/Image.h"

namespace {

bool ToInt(const char* s, int& out) {
    char* end = nullptr;
    const long v = std::strtol(s, &end, 10);
    if (!s[0] || *end || v < 0 || v > 100000) return false;
    out = int(v);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: pngprobe FILE X Y | pngprobe FILE bar Y X0 X1\n");
        return 2;
    }
    std::string error;
    auto image = engine::Image::LoadPng(argv[1], &error);
    if (!image) {
        std::fprintf(stderr, "pngprobe: %s\n", error.c_str());
        return 2;
    }
    auto inside = [&](int x, int y) { return x < image->width && y < image->height; };
    if (std::string(argv[2]) == "bar") {
        int y = 0, x0 = 0, x1 = 0;
        if (argc != 6 || !ToInt(argv[3], y) || !ToInt(argv[4], x0) || !ToInt(argv[5], x1) || x1 < x0 ||
            !inside(x1, y)) {
            std::fprintf(stderr, "pngprobe: bar needs a row and a span inside the picture\n");
            return 2;
        }
        int filled = 0;
        for (int x = x0; x <= x1; ++x) {
            const std::uint8_t* p = image->Pixel(x, y);
            const int hi = std::max({p[0], p[1], p[2]}), lo = std::min({p[0], p[1], p[2]});
            filled += hi > 170 && hi - lo > 90;
        }
        std::printf("%d\n", filled);
        return 0;
    }
    int x = 0, y = 0;
    if (argc != 4 || !ToInt(argv[2], x) || !ToInt(argv[3], y) || !inside(x, y)) {
        std::fprintf(stderr, "pngprobe: the point must lie inside the %dx%d picture\n", image->width, image->height);
        return 2;
    }
    const std::uint8_t* p = image->Pixel(x, y);
    std::printf("%d %d %d\n", p[0], p[1], p[2]);
    return 0;
}
