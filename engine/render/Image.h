#pragma once
// A picture in memory (RGBA, 8 bits a channel, rows from the top): sprites, the font
// atlas, screenshots. The renderer uploads it on first use and again when `version` grows.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace engine {

struct Image {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;  // width * height * 4
    std::uint64_t version = 1;       // bump after changing the pixels
    std::string name;

    Image() = default;
    Image(int w, int h) : width(w), height(h), rgba(static_cast<std::size_t>(w) * h * 4, 0) {}

    std::uint8_t* Pixel(int x, int y) { return &rgba[(static_cast<std::size_t>(y) * width + x) * 4]; }
    const std::uint8_t* Pixel(int x, int y) const { return &rgba[(static_cast<std::size_t>(y) * width + x) * 4]; }

    static std::shared_ptr<Image> LoadPng(const std::filesystem::path& file, std::string* error);
    bool WritePng(const std::filesystem::path& file, std::string* error) const;
};

}  // namespace engine
