// Any bytes as the enciphered progress file: reading it gives the values or one error, never
// a crash. The cipher rejects nearly every mutation, so an input whose first byte is odd is
// taken as the file's plain contents instead and enciphered here exactly as the store does,
// which lets the fuzzer reach the contents parser behind the cipher too.
#include <sodium.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/core/Log.h"
#include "engine/platform/SecureStore.h"

namespace {
const engine::StoreKey& FuzzKey() {
    static const engine::StoreKey key =
        *engine::StoreKey::FromHex("00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff");
    return key;
}

// A folder of this process's own, removed again when the run ends normally (a crash leaves
// it, with the input that caused it saved by the fuzzer).
class ScratchFolder {
public:
    ScratchFolder() {
        char dir[] = "/tmp/qw-fuzz-store-XXXXXX";
        if (!mkdtemp(dir)) std::abort();
        dir_ = dir;
    }
    ~ScratchFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    const std::filesystem::path& path() const { return dir_; }

private:
    std::filesystem::path dir_;
};

std::filesystem::path ScratchFile() {
    static const ScratchFolder folder;
    return folder.path() / "progress.dat";
}

// Header "QWPS" + format (little endian), a zero nonce, then the sealed contents.
std::string Seal(const std::uint8_t* plain, std::size_t size) {
    constexpr std::size_t kHeader = 8, kNonce = crypto_aead_xchacha20poly1305_ietf_NPUBBYTES;
    const std::uint32_t format = engine::SecureStore::kFormat;
    std::string file(kHeader + kNonce + size + crypto_aead_xchacha20poly1305_ietf_ABYTES, '\0');
    auto* out = reinterpret_cast<unsigned char*>(file.data());
    const unsigned char header[kHeader] = {'Q', 'W', 'P', 'S', static_cast<unsigned char>(format & 0xff),
                                           static_cast<unsigned char>((format >> 8) & 0xff),
                                           static_cast<unsigned char>((format >> 16) & 0xff),
                                           static_cast<unsigned char>((format >> 24) & 0xff)};
    std::copy(header, header + kHeader, out);
    unsigned long long sealed = 0;
    crypto_aead_xchacha20poly1305_ietf_encrypt(out + kHeader + kNonce, &sealed, plain, size, header, kHeader,
                                               nullptr, out + kHeader, FuzzKey().data());
    file.resize(kHeader + kNonce + sealed);
    return file;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (sodium_init() < 0) std::abort();
    std::string bytes;
    if (size > 0 && (data[0] & 1)) bytes = Seal(data + 1, size - 1);
    else bytes.assign(reinterpret_cast<const char*>(data), size);

    const std::filesystem::path file = ScratchFile();
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    std::string error;
    (void)engine::SecureStore::ReadFile(file, FuzzKey(), &error);
    engine::Log::Clear();
    return 0;
}
