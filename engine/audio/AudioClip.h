#pragma once
// A sound held in memory: interleaved float samples at some rate and channel count.
// Clips loaded from files are converted to the mixer's format (float, stereo, 48 kHz);
// clips built from samples keep what they were given and the mixer adapts while playing.
#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace engine {

class AudioClip {
public:
    static constexpr int kMixRate = 48000;
    static constexpr int kMixChannels = 2;
    static constexpr int kMaxChannels = 8;
    static constexpr int kMaxRate = 384000;

    // Loads a WAV file (any format SDL reads) and converts it to the mixer format. The clip is
    // named after the file's stem. On failure returns null and, when `error` is given, a message
    // naming the file; without `error` the message goes to the log.
    static std::shared_ptr<AudioClip> LoadWav(const std::filesystem::path& path, std::string* error = nullptr);

    // A clip from interleaved samples. Returns null (with a message) for a rate outside
    // 1..kMaxRate, a channel count outside 1..kMaxChannels or a sample count that is not a whole
    // number of frames. Samples that are NaN or infinite are stored as silence.
    static std::shared_ptr<AudioClip> FromSamples(std::string name, int sampleRate, int channels,
                                                  std::vector<float> samples, std::string* error = nullptr);

    const std::string& Name() const { return name_; }
    int SampleRate() const { return sampleRate_; }
    int Channels() const { return channels_; }
    const std::vector<float>& Samples() const { return samples_; }
    std::size_t FrameCount() const { return samples_.size() / std::size_t(channels_); }
    double Length() const { return double(FrameCount()) / double(sampleRate_); }

private:
    AudioClip(std::string name, int sampleRate, int channels, std::vector<float> samples);

    std::string name_;
    int sampleRate_;
    int channels_;
    std::vector<float> samples_;
};

// Writes the clip as a 16-bit PCM WAV file at the clip's own rate and channel count. Samples
// outside [-1, 1] are clipped, not wrapped. On failure no partial file is left behind.
bool WriteWav(const AudioClip& clip, const std::filesystem::path& path, std::string* error = nullptr);

}  // namespace engine
