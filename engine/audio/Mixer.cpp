#include "engine/audio/Mixer.h"

#include <algorithm>
#include <cmath>

namespace engine {
namespace {

// The low byte of an id is its slot; the rest is a serial number that is never reused.
constexpr int kSlotBits = 8;
static_assert(Mixer::kMaxVoices <= (1 << kSlotBits));

// Summing frame steps such as 1/21 s falls a hair short of the exact total, which would keep a
// one-shot "playing" for one frame more than its length. A millionth of a sample is inaudible.
constexpr double kEndTolerance = 1e-6;

float SafeVolume(float volume, float max) {
    if (!(volume > 0.0f)) return 0.0f;  // also NaN
    return std::min(volume, max);
}

float Limit(float x) {
    if (!std::isfinite(x)) return 0.0f;
    const float a = std::fabs(x);
    if (a <= Mixer::kLimiterKnee) return x;
    constexpr float room = Mixer::kLimiterCeiling - Mixer::kLimiterKnee;
    // tanh has slope 1 at 0, so the curve joins the straight part without a kink; it only
    // approaches 1, so the output approaches the ceiling and stays under it.
    const float y = Mixer::kLimiterKnee + room * std::tanh((a - Mixer::kLimiterKnee) / room);
    return std::copysign(std::min(y, Mixer::kLimiterCeiling), x);
}

void ReadFrame(const AudioClip& clip, std::size_t frame, float& left, float& right) {
    const float* s = clip.Samples().data() + frame * std::size_t(clip.Channels());
    left = s[0];
    right = clip.Channels() == 1 ? s[0] : s[1];
}

}  // namespace

Mixer::Mixer(int sampleRate) : sampleRate_(sampleRate > 0 ? sampleRate : AudioClip::kMixRate) {}

Mixer::Voice* Mixer::Find(VoiceId id) {
    if (id == kNoVoice) return nullptr;
    Voice& v = voices_[id & ((1u << kSlotBits) - 1)];
    return v.id == id && v.state == State::Playing ? &v : nullptr;
}

const Mixer::Voice* Mixer::Find(VoiceId id) const { return const_cast<Mixer*>(this)->Find(id); }

int Mixer::PickSlot() {
    for (int i = 0; i < kMaxVoices; ++i)
        if (voices_[i].state != State::Playing) return i;
    int best = -1;
    for (int i = 0; i < kMaxVoices; ++i) {
        const Voice& v = voices_[i];
        if (v.loop) continue;
        if (best < 0 || v.volume < voices_[best].volume ||
            (v.volume == voices_[best].volume && v.id < voices_[best].id))
            best = i;
    }
    return best;
}

VoiceId Mixer::Play(std::shared_ptr<const AudioClip> clip, float volume, bool loop) {
    if (!clip || clip->FrameCount() == 0) return kNoVoice;
    const int slot = PickSlot();
    if (slot < 0) return kNoVoice;
    Voice& v = voices_[slot];
    v.clip = std::move(clip);
    v.id = (++serial_ << kSlotBits) | VoiceId(slot);
    v.state = State::Playing;
    v.loop = loop;
    v.volume = SafeVolume(volume, kMaxVoiceVolume);
    v.position = 0.0;
    v.baseStep = double(v.clip->SampleRate()) / double(sampleRate_);
    v.rate = 1.0f;
    v.pan = 0.0f;
    v.step = v.baseStep;
    return v.id;
}

void Mixer::Stop(VoiceId id) {
    if (Voice* v = Find(id)) {
        v->state = State::Free;
        v->clip.reset();
    }
}

void Mixer::StopAll() {
    for (Voice& v : voices_) {
        v.state = State::Free;
        v.clip.reset();
    }
}

bool Mixer::IsPlaying(VoiceId id) const { return Find(id) != nullptr; }

void Mixer::SetVolume(VoiceId id, float volume) {
    if (Voice* v = Find(id)) v->volume = SafeVolume(volume, kMaxVoiceVolume);
}

float Mixer::Volume(VoiceId id) const {
    const Voice* v = Find(id);
    return v ? v->volume : 0.0f;
}

void Mixer::SetLoop(VoiceId id, bool loop) {
    if (Voice* v = Find(id)) v->loop = loop;
}

void Mixer::SetPan(VoiceId id, float pan) {
    Voice* v = Find(id);
    if (!v || std::isnan(pan)) return;
    v->pan = std::clamp(pan, -1.0f, 1.0f);
}

float Mixer::Pan(VoiceId id) const {
    const Voice* v = Find(id);
    return v ? v->pan : 0.0f;
}

void Mixer::SetRate(VoiceId id, float rate) {
    Voice* v = Find(id);
    if (!v || std::isnan(rate)) return;
    v->rate = std::clamp(rate, kMinRate, kMaxRate);
    v->step = v->baseStep * double(v->rate);
}

float Mixer::Rate(VoiceId id) const {
    const Voice* v = Find(id);
    return v ? v->rate : 1.0f;
}

double Mixer::Position(VoiceId id) const {
    const Voice* v = Find(id);
    return v ? v->position / double(v->clip->SampleRate()) : 0.0;
}

int Mixer::PlayingCount() const {
    int n = 0;
    for (const Voice& v : voices_) n += v.state == State::Playing;
    return n;
}

void Mixer::SetMasterVolume(float volume) { master_ = SafeVolume(volume, 1.0f); }

void Mixer::Settle(Voice& v) {
    const double frames = double(v.clip->FrameCount());
    if (v.loop) {
        if (v.position >= frames) v.position = std::fmod(v.position, frames);
    } else if (v.position >= frames - kEndTolerance) {
        v.state = State::Finished;  // the clip reference waits for TakeFinished
    }
}

void Mixer::Mix(float* out, int frames) {
    if (!out || frames <= 0) return;
    std::fill(out, out + std::size_t(frames) * 2, 0.0f);
    if (paused_) return;

    for (Voice& v : voices_) {
        if (v.state != State::Playing) continue;
        const AudioClip& clip = *v.clip;
        const std::size_t count = clip.FrameCount();
        const float gain = v.volume * master_;
        // Balance: the side the sound is on keeps its level, the other side fades.
        const float gainL = gain * std::min(1.0f, 1.0f - v.pan);
        const float gainR = gain * std::min(1.0f, 1.0f + v.pan);
        for (int f = 0; f < frames; ++f) {
            Settle(v);
            if (v.state != State::Playing) break;
            const auto i = std::size_t(v.position);
            const float frac = float(v.position - double(i));
            float l, r;
            ReadFrame(clip, i, l, r);
            if (frac > 0.0f) {
                // Between two clip frames (clip rate differs from ours): interpolate; past the
                // end a loop continues from its start, a one-shot fades to silence.
                float nl = 0.0f, nr = 0.0f;
                if (i + 1 < count)
                    ReadFrame(clip, i + 1, nl, nr);
                else if (v.loop)
                    ReadFrame(clip, 0, nl, nr);
                l += (nl - l) * frac;
                r += (nr - r) * frac;
            }
            out[2 * f] += l * gainL;
            out[2 * f + 1] += r * gainR;
            v.position += v.step;
        }
        // A one-shot ending exactly at the end of this block stops now, not one block later.
        if (v.state == State::Playing) Settle(v);
    }

    for (int i = 0; i < frames * 2; ++i) out[i] = Limit(out[i]);
}

void Mixer::Advance(double seconds) {
    if (paused_ || !(seconds > 0.0) || !std::isfinite(seconds)) return;
    const double frames = seconds * double(sampleRate_);
    for (Voice& v : voices_) {
        if (v.state != State::Playing) continue;
        v.position += frames * v.step;
        Settle(v);
    }
}

int Mixer::TakeFinished(ClipRefs& out) {
    int n = 0;
    for (Voice& v : voices_) {
        if (v.state != State::Finished) continue;
        out[std::size_t(n++)] = std::move(v.clip);
        v.clip.reset();
        v.state = State::Free;
    }
    return n;
}

}  // namespace engine
