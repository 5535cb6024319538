/*
 * Turns WAV files or ready-made samples into in-memory float clips, and writes clips back out as
 * 16-bit WAV. LoadWav lets SDL parse the file, then either rescales samples that already match the
 * mixer or runs SDL's converter, while FromSamples only checks its arguments. Both end in the
 * private constructor, which cleans non-finite samples. WriteWav builds the whole file in memory
 * before it opens the target. Failures go through Fail, which fills the caller's string or else
 * logs.
 */
#include "engine/audio/AudioClip.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <limits>
#include <system_error>

#include "engine/core/Log.h"

namespace engine {
namespace {

// Returns false so that a bool function can report and leave in one statement; the functions that
// return a clip ignore the result and return null themselves.
bool Fail(std::string* error, std::string message) {
    if (error)
        *error = std::move(message);
    else
        Log::Error(message);
    return false;
}

std::string Quoted(const std::filesystem::path& path) { return "'" + path.string() + "'"; }

// Owns the buffer SDL allocates for the WAV data, so each return in LoadWav after a successful
// read frees it with SDL's own function.
struct WavBuffer {
    Uint8* data = nullptr;
    ~WavBuffer() { SDL_FreeWAV(data); }
};

// Appends the lowest `bytes` bytes, least significant first, whatever the host's byte order:
// 0x1234 with 2 bytes gives 34 12.
void PutLE(std::string& out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(char((value >> (8 * i)) & 0xFF));
}

}  // namespace

AudioClip::AudioClip(std::string name, int sampleRate, int channels, std::vector<float> samples)
    : name_(std::move(name)), sampleRate_(sampleRate), channels_(channels), samples_(std::move(samples)) {
    // The mixer sums clips blindly; a single NaN here would poison every voice it is mixed with.
    for (float& s : samples_)
        if (!std::isfinite(s)) s = 0.0f;
}

std::shared_ptr<AudioClip> AudioClip::FromSamples(std::string name, int sampleRate, int channels,
                                                  std::vector<float> samples, std::string* error) {
    if (sampleRate < 1 || sampleRate > kMaxRate) {
        Fail(error, "audio clip '" + name + "': sample rate " + std::to_string(sampleRate) + " is out of range");
        return nullptr;
    }
    // This must come before the modulo below, which would divide by zero for 0 channels.
    // FrameCount also relies on it.
    if (channels < 1 || channels > kMaxChannels) {
        Fail(error, "audio clip '" + name + "': channel count " + std::to_string(channels) + " is out of range");
        return nullptr;
    }
    if (samples.size() % std::size_t(channels) != 0) {
        Fail(error, "audio clip '" + name + "': " + std::to_string(samples.size()) +
                        " samples are not a whole number of " + std::to_string(channels) + "-channel frames");
        return nullptr;
    }
    // The constructor is private, so make_shared cannot reach it. It does not check the rate or
    // channel count; that has to be done by here.
    return std::shared_ptr<AudioClip>(new AudioClip(std::move(name), sampleRate, channels, std::move(samples)));
}

std::shared_ptr<AudioClip> AudioClip::LoadWav(const std::filesystem::path& path, std::string* error) {
    SDL_RWops* rw = SDL_RWFromFile(path.string().c_str(), "rb");
    if (!rw) {
        Fail(error, "cannot open audio clip " + Quoted(path) + ": " + SDL_GetError());
        return nullptr;
    }
    SDL_AudioSpec wavSpec{};
    WavBuffer wav;
    Uint32 length = 0;
    if (!SDL_LoadWAV_RW(rw, 1, &wavSpec, &wav.data, &length)) {  // closes rw either way
        Fail(error, "audio clip " + Quoted(path) + " is not a readable WAV file: " + SDL_GetError());
        return nullptr;
    }

    // The game's own clips are stored as the mixer plays them (16-bit, its rate and
    // channels): their samples only change type, straight into the clip, as SDL's converter
    // would do it (x / 32768), without its two passes over whole-file buffers.
    if (wavSpec.format == AUDIO_S16SYS && wavSpec.channels == kMixChannels && wavSpec.freq == kMixRate) {
        // Rounds down to whole stereo frames of 4 bytes: 10 bytes give 2 frames, so 4 samples, and
        // the 2 bytes left over are dropped.
        const std::size_t count = length / (sizeof(Sint16) * kMixChannels) * kMixChannels;
        std::vector<float> samples;
        samples.reserve(count);
        const auto* in = reinterpret_cast<const Sint16*>(wav.data);
        for (std::size_t i = 0; i < count; ++i) samples.push_back(static_cast<float>(in[i]) * (1.f / 32768.f));
        return std::shared_ptr<AudioClip>(new AudioClip(path.stem().string(), kMixRate, kMixChannels, std::move(samples)));
    }

    // SDL_AudioCVT converts the whole file in one pass. (SDL2's audio stream drops the last
    // few hundred frames when resampling, which would shorten every clip.)
    SDL_AudioCVT cvt;
    if (SDL_BuildAudioCVT(&cvt, wavSpec.format, wavSpec.channels, int(wavSpec.freq), AUDIO_F32SYS, kMixChannels,
                          kMixRate) < 0) {
        Fail(error, "audio clip " + Quoted(path) + " has an unsupported format: " + SDL_GetError());
        return nullptr;
    }
    // Whole input frames only: the converter must not read half a frame past the end.
    const std::size_t inFrameBytes = std::size_t(SDL_AUDIO_BITSIZE(wavSpec.format) / 8) * wavSpec.channels;
    const std::size_t inBytes = inFrameBytes ? length - length % inFrameBytes : 0;
    // SDL converts in place, so the buffer needs room for the largest intermediate result, which
    // is len_mult times the input.
    const std::size_t bufferBytes = inBytes * std::size_t(std::max(cvt.len_mult, 1));
    if (bufferBytes > std::size_t(std::numeric_limits<int>::max())) {
        Fail(error, "audio clip " + Quoted(path) + " is too long");
        return nullptr;
    }
    // At least one byte, so that cvt.buf points at real storage even when the file holds no
    // frames.
    std::vector<Uint8> buffer(std::max<std::size_t>(bufferBytes, 1));
    std::copy(wav.data, wav.data + inBytes, buffer.begin());
    cvt.buf = buffer.data();
    cvt.len = int(inBytes);
    std::size_t outBytes = inBytes;
    // When no conversion is needed the buffer already holds mixer-format samples, and outBytes
    // stays at the input size.
    if (cvt.needed && inBytes > 0) {
        if (SDL_ConvertAudio(&cvt) != 0) {
            Fail(error, "cannot convert audio clip " + Quoted(path) + ": " + SDL_GetError());
            return nullptr;
        }
        outBytes = std::size_t(cvt.len_cvt);
    }

    // len_cvt is in bytes and a stereo float frame takes 8, so an incomplete frame at the end is
    // dropped.
    const std::size_t frames = outBytes / (sizeof(float) * kMixChannels);
    std::vector<float> samples(frames * kMixChannels);
    if (!samples.empty()) std::memcpy(samples.data(), buffer.data(), samples.size() * sizeof(float));

    return std::shared_ptr<AudioClip>(new AudioClip(path.stem().string(), kMixRate, kMixChannels, std::move(samples)));
}

bool WriteWav(const AudioClip& clip, const std::filesystem::path& path, std::string* error) {
    const auto& samples = clip.Samples();
    const std::uint64_t dataBytes = std::uint64_t(samples.size()) * 2;
    // The RIFF size field holds 36 + dataBytes in 32 bits, so the limit leaves room for those 36
    // header bytes. The sum is kept in 64 bits so that it cannot wrap before this test.
    if (dataBytes > std::numeric_limits<std::uint32_t>::max() - 36) {
        return Fail(error, "cannot write " + Quoted(path) + ": clip '" + clip.Name() + "' is too long for a WAV file");
    }
    const auto channels = std::uint32_t(clip.Channels());
    const auto rate = std::uint32_t(clip.SampleRate());

    std::string bytes;
    bytes.reserve(44 + std::size_t(dataBytes));
    bytes += "RIFF";
    PutLE(bytes, std::uint32_t(36 + dataBytes), 4);
    bytes += "WAVEfmt ";
    PutLE(bytes, 16, 4);                 // fmt chunk size
    PutLE(bytes, 1, 2);                  // PCM
    PutLE(bytes, channels, 2);
    PutLE(bytes, rate, 4);
    // For 48000 Hz stereo this is 48000 * 2 * 2 = 192000.
    PutLE(bytes, rate * channels * 2, 4);  // byte rate
    PutLE(bytes, channels * 2, 2);       // block align
    PutLE(bytes, 16, 2);                 // bits per sample
    bytes += "data";
    PutLE(bytes, std::uint32_t(dataBytes), 4);
    for (float s : samples) {
        const float clipped = std::clamp(s, -1.0f, 1.0f);
        // Scaling by 32767 keeps +1 inside the 16-bit range, where 32768 would not fit. -1 becomes
        // -32767, and 0.5 gives 16383.5, which rounds to 16384.
        const auto value = std::int16_t(std::lround(clipped * 32767.0f));
        PutLE(bytes, std::uint16_t(value), 2);
    }

    {
        // The inner scope closes the stream before the remove below, since Windows does not
        // normally delete a file that is still open.
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        if (!out) return Fail(error, "cannot create " + Quoted(path));
        out.write(bytes.data(), std::streamsize(bytes.size()));
        // Pushes buffered bytes out now, so that a write error shows in the stream state tested
        // next.
        out.flush();
        if (out) return true;
    }
    // The error_code overload does not throw on a failed removal, so the caller still gets the
    // write error.
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
    return Fail(error, "cannot write " + Quoted(path) + " (disk full or not writable?)");
}

}  // namespace engine
