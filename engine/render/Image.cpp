/*
 * Reads PNG files into RGBA images and writes them back, reporting failure through the return
 * value and an optional error text. Loading takes the whole file into memory, checks the
 * dimensions in the header and only then decodes. Saving encodes into memory first and touches the
 * disk once that has succeeded. A static initializer hands LoadPng to the engine as the loader for
 * Image assets.
 */
#include "engine/render/Image.h"

#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>
#include <system_error>

#include "engine/core/Engine.h"

// The one place the image codecs are compiled.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_NO_STDIO  // files are read through the standard library, so paths behave like everywhere else
#include <stb/stb_image.h>
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_WRITE_NO_STDIO
#include <stb/stb_image_write.h>
#pragma GCC diagnostic pop

namespace engine {
namespace {

// Refuse pictures whose pixel buffer would not fit comfortably in memory (a corrupt or hostile
// header can claim any size).
constexpr long long kMaxPixels = 16384LL * 16384LL;

void SetError(std::string* error, std::string text) {
    if (error) *error = std::move(text);
}

// The encoder's write callback: `context` is the output vector, and each call appends, so output
// delivered in several pieces stays in order.
void AppendBytes(void* context, void* data, int size) {
    auto* out = static_cast<std::vector<unsigned char>*>(context);
    const auto* bytes = static_cast<const unsigned char*>(data);
    out->insert(out->end(), bytes, bytes + size);
}

// The initializer exists for its side effect. It runs during static initialization, so
// RegisterAssetLoader has to work before main starts.
const bool kImageLoaderRegistered = [] {
    Engine::RegisterAssetLoader<Image>(
        [](const std::filesystem::path& file, std::string* error) { return Image::LoadPng(file, error); });
    return true;
}();

}  // namespace

std::shared_ptr<Image> Image::LoadPng(const std::filesystem::path& file, std::string* error) {
    (void)kImageLoaderRegistered;
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        SetError(error, file.string() + ": cannot open the picture");
        return nullptr;
    }
    // The extra parentheses around the first iterator stop this line from being parsed as a
    // function declaration.
    std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.empty()) {
        SetError(error, file.string() + ": the picture file is empty");
        return nullptr;
    }
    // The decoder takes the length as an int, so a bigger size would not survive the casts below.
    if (bytes.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
        SetError(error, file.string() + ": the picture file is too large");
        return nullptr;
    }
    int w = 0, h = 0, channels = 0;
    // Reads only the header, so the size limit applies before any pixel memory is allocated.
    if (!stbi_info_from_memory(bytes.data(), static_cast<int>(bytes.size()), &w, &h, &channels)) {
        SetError(error, file.string() + ": not a PNG picture (" + stbi_failure_reason() + ")");
        return nullptr;
    }
    // The product is formed in 64 bits, as 65536 x 65536 would overflow an int. The limit is on
    // the area, so 32768 x 8192 is exactly at it and passes.
    if (w <= 0 || h <= 0 || static_cast<long long>(w) * h > kMaxPixels) {
        SetError(error, file.string() + ": the picture is " + std::to_string(w) + "x" + std::to_string(h) +
                            " pixels, larger than supported");
        return nullptr;
    }
    // The final 4 asks for RGBA whatever the file holds; `channels` still receives the file's own
    // count.
    unsigned char* pixels = stbi_load_from_memory(bytes.data(), static_cast<int>(bytes.size()), &w, &h, &channels, 4);
    if (!pixels) {
        SetError(error, file.string() + ": the PNG picture cannot be decoded (" + stbi_failure_reason() + ")");
        return nullptr;
    }
    auto image = std::make_shared<Image>(w, h);
    std::memcpy(image->rgba.data(), pixels, image->rgba.size());
    stbi_image_free(pixels);
    image->name = file.filename().string();
    return image;
}

bool Image::WritePng(const std::filesystem::path& file, std::string* error) const {
    // The encoder reads height rows of width * 4 bytes, so the vector must match exactly; a 2x3
    // picture needs 24 bytes.
    if (width <= 0 || height <= 0 || rgba.size() != static_cast<std::size_t>(width) * height * 4) {
        SetError(error, file.string() + ": cannot write an empty or inconsistent picture (" + std::to_string(width) +
                            "x" + std::to_string(height) + ", " + std::to_string(rgba.size()) + " bytes)");
        return false;
    }
    std::vector<unsigned char> encoded;
    if (!stbi_write_png_to_func(&AppendBytes, &encoded, width, height, 4, rgba.data(), width * 4) || encoded.empty()) {
        SetError(error, file.string() + ": the picture could not be encoded as PNG");
        return false;
    }
    // Written next to the target and renamed over it, so a failed write never leaves half a file.
    std::filesystem::path temp = file;
    temp += ".part";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (!out) {
            SetError(error, file.string() + ": cannot create the file");
            return false;
        }
        out.write(reinterpret_cast<const char*>(encoded.data()), static_cast<std::streamsize>(encoded.size()));
        // Closing flushes the buffered bytes, so the check that follows also sees errors that
        // surface only then, such as a full disk.
        out.close();
        if (!out) {
            std::error_code ec;
            std::filesystem::remove(temp, ec);
            SetError(error, file.string() + ": writing the picture failed");
            return false;
        }
    }
    std::error_code ec;
    // The rename replaces an existing target. Both paths are in one directory, so nothing has to
    // be copied.
    std::filesystem::rename(temp, file, ec);
    if (ec) {
        std::filesystem::remove(temp, ec);
        SetError(error, file.string() + ": cannot replace the file (" + ec.message() + ")");
        return false;
    }
    return true;
}

}  // namespace engine
