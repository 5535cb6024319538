// clipgen: writes the game's music and sound effects as WAV files.
//
//   clipgen OUTPUT_DIR
//
// Everything is synthesised here, deterministically (fixed noise seeds), so the clips in
// content/clips/ can be rebuilt at any time and come out the same. The two music tracks
// are loops: each is rendered twice in a row and the second pass is kept, so the reverb
// and delay tails of the end already ring into the start and the loop point is seamless.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

#include "engine/audio/AudioClip.h"

namespace {

// Written at the rate the mixer plays, so loading a clip never resamples it.
constexpr int kRate = engine::AudioClip::kMixRate;
// One turn in radians. Multiplying it by a phase in turns, or by a frequency times seconds, gives
// the angle for std::sin.
constexpr double kTwoPi = 2.0 * std::numbers::pi;

// ---- building blocks ---------------------------------------------------------------------

struct Noise {
    // The generator's whole memory, which must stay non-zero: shifting and xoring zero gives zero
    // again, and every later sample would then be -1. The constructor swaps a zero seed for a
    // fixed constant for that reason.
    std::uint32_t state;
    explicit Noise(std::uint32_t seed) : state(seed ? seed : 0x9E3779B9u) {}
    float Next() {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        // Maps the 32-bit state to about -1 to 1. Each call moves the sequence on, so adding or
        // removing a call changes every later sample drawn from the same seed.
        return float(state) / float(0xFFFFFFFFu) * 2.0f - 1.0f;
    }
};

// Band-limited step correction for saw and pulse oscillators (keeps the top end clean).
double PolyBlep(double t, double dt) {
    // The sample just after the wrap. With t as a fraction of one step, the correction runs from
    // -1 at the wrap to 0 one step later. For a saw at phase 0 this gives 2 * 0 - 1 - (-1) = 0,
    // the middle of the jump instead of its bottom.
    if (t < dt) {
        t /= dt;
        return t + t - t * t - 1.0;
    }
    // The sample just before the wrap, mirrored: 0 one step ahead of it, rising to 1 at the wrap.
    // The two windows stay apart as long as dt is below half a cycle.
    if (t > 1.0 - dt) {
        t = (t - 1.0) / dt;
        return t * t + t + t + 1.0;
    }
    return 0.0;
}

// An oscillator whose waveform calls each return the value at the current phase and then move on
// by one sample. Call one waveform once per sample, and use a separate Osc for each tone that
// sounds together. Because phase is carried over rather than computed from time, the frequency may
// change on every sample without a jump.
struct Osc {
    // Position in the cycle, in turns, kept from 0 up to 1 by Advance. It can be set beforehand to
    // start a tone part way through its cycle, as Pad does.
    double phase = 0;
    double Saw(double hz) {
        const double dt = hz / kRate;
        double v = 2.0 * phase - 1.0 - PolyBlep(phase, dt);
        Advance(dt);
        return v;
    }
    double Pulse(double hz, double width) {
        const double dt = hz / kRate;
        double v = phase < width ? 1.0 : -1.0;
        v += PolyBlep(phase, dt);
        // Softens the falling edge, which sits at phase == width. Shifting by 1 - width makes the
        // shifted phase wrap exactly there: with width 0.3, phase 0.3 becomes 1.0 and fmod turns
        // it into 0.
        v -= PolyBlep(std::fmod(phase + (1.0 - width), 1.0), dt);
        Advance(dt);
        // The raw pulse averages 2 * width - 1, so that is taken off. For width 0.3 the average is
        // -0.4 and the two levels become 1.4 and -0.6, which means a narrow pulse peaks above 1.
        return v - (2.0 * width - 1.0);  // centred: a narrow pulse has no DC offset
    }
    double Sine(double hz) {
        double v = std::sin(kTwoPi * phase);
        Advance(hz / kRate);
        return v;
    }
    double Triangle(double hz) {
        // Rises from -1 at phase 0 to 1 at phase 0.5 and falls back again. It has corners but no
        // jumps, so its harmonics die away quickly and it goes without the PolyBlep correction.
        double v = phase < 0.5 ? 4.0 * phase - 1.0 : 3.0 - 4.0 * phase;
        Advance(hz / kRate);
        return v;
    }
    void Advance(double dt) {
        phase += dt;
        // Taking off the floor, rather than 1, wraps correctly even when a step is longer than a
        // whole cycle.
        phase -= std::floor(phase);
    }
};

// State-variable filter (topology-preserving form): stable for any cutoff below Nyquist.
struct Svf {
    // The two integrator states, which are the filter's memory between samples. One Svf must
    // therefore serve one signal: left and right, or two different sounds, each need their own.
    double ic1 = 0, ic2 = 0;
    // The three outputs of the latest Run, all from the same input sample.
    double low = 0, band = 0, high = 0;
    void Run(double x, double cutoffHz, double resonance) {
        // The tangent below runs off to infinity as the cutoff nears half the sample rate, so the
        // cutoff is held to 45% of the rate. The clamp is applied on every sample, since many
        // callers sweep the cutoff as the sound plays.
        cutoffHz = std::clamp(cutoffHz, 20.0, kRate * 0.45);
        const double g = std::tan(std::numbers::pi * cutoffHz / kRate);
        // The damping: resonance 0 gives 2, resonance 0.5 gives 1, and the cap of 0.98 leaves
        // 0.04, so the filter still loses energy instead of ringing for ever. The band output
        // peaks at 1 / k, so resonance 0.85 lifts the centre frequency about 3.3 times.
        const double k = 2.0 - 2.0 * std::clamp(resonance, 0.0, 0.98);
        const double a1 = 1.0 / (1.0 + g * (g + k));
        const double a2 = g * a1;
        const double a3 = g * a2;
        const double v3 = x - ic2;
        const double v1 = a1 * ic1 + a2 * v3;
        const double v2 = ic2 + a2 * ic1 + a3 * v3;
        // Both states are updated last, because v1, v2 and v3 need the values left by the previous
        // sample.
        ic1 = 2.0 * v1 - ic1;
        ic2 = 2.0 * v2 - ic2;
        low = v2;
        band = v1;
        high = x - k * v1 - v2;
    }
    // Low, High and Band each push one sample through the filter. Calling two of them on one Svf
    // for the same sample would advance it twice, which is why the instruments keep separate
    // filters for separate bands.
    double Low(double x, double hz, double q = 0.1) { Run(x, hz, q); return low; }
    double High(double x, double hz, double q = 0.1) { Run(x, hz, q); return high; }
    double Band(double x, double hz, double q = 0.5) { Run(x, hz, q); return band; }
};

// Attack, decay to sustain, release after `hold` seconds.
double Adsr(double t, double hold, double a, double d, double s, double r) {
    if (t < 0) return 0;
    double level;
    if (t < a) level = t / a;
    else if (t < a + d) level = 1.0 - (1.0 - s) * (t - a) / d;
    else level = s;
    if (t > hold) {
        // The level the envelope had reached when the note was let go, worked out with the same
        // attack and decay curves, so that a short note releases without a jump. With Brass's 0.03
        // attack, 0.2 decay and 0.8 sustain, a 0.11 s note lets go at 1 - 0.2 * 0.08 / 0.2 = 0.92.
        const double held = hold < a ? hold / a : (hold < a + d ? 1.0 - (1.0 - s) * (hold - a) / d : s);
        const double k = (t - hold) / r;
        // The squared fall drops quickly and then flattens: half way through the release a quarter
        // of the held level is left. Callers must render for at least hold + r seconds, or the
        // release is cut off.
        level = k >= 1.0 ? 0.0 : held * (1.0 - k) * (1.0 - k);
    }
    return level;
}

// MIDI note number to hertz: 69 is 440 Hz and 12 steps make an octave, so 57 gives 220 Hz.
// Fractions are allowed, and the detuning, vibrato and pitch bends rely on them.
double Midi(double note) { return 440.0 * std::pow(2.0, (note - 69.0) / 12.0); }

// A stereo mix bus.
struct Bus {
    // The two channels must always have the same length: Size and the bounds checks look at l
    // alone.
    std::vector<float> l, r;
    // The right channel takes its size from l, so l has to be declared first. The extra sample
    // makes up for the truncation and keeps a zero-length bus from being empty.
    explicit Bus(double seconds) : l(std::size_t(seconds * kRate) + 1, 0.f), r(l.size(), 0.f) {}
    std::size_t Size() const { return l.size(); }
    void Add(std::size_t i, double v, double pan) {
        // Sound running past the end is dropped, so a note may start near the end of a bus and
        // simply lose its tail.
        if (i >= l.size()) return;
        // Constant-power panning: pan -1 to 1 becomes an angle from 0 to 90 degrees. In the
        // centre, cos 45° times the square root of 2 leaves both channels at full v. Hard left
        // puts 1.41 v on the left and nothing on the right.
        const double angle = (std::clamp(pan, -1.0, 1.0) + 1.0) * std::numbers::pi / 4.0;
        l[i] += float(v * std::cos(angle) * std::numbers::sqrt2);
        r[i] += float(v * std::sin(angle) * std::numbers::sqrt2);
    }
    // For sounds that already have a left and a right signal. The values go in as they are, with
    // no panning law.
    void AddStereo(std::size_t i, double vl, double vr) {
        if (i >= l.size()) return;
        l[i] += float(vl);
        r[i] += float(vr);
    }
    void Mix(const Bus& other, double gain) {
        // Adds over the length the two buses share; whatever the longer one has beyond that is
        // left out.
        for (std::size_t i = 0; i < std::min(Size(), other.Size()); ++i) {
            l[i] += float(other.l[i] * gain);
            r[i] += float(other.r[i] * gain);
        }
    }
};

// Renders `seconds` of a voice starting at `start`, sample by sample, into a bus.
void Render(Bus& bus, double start, double seconds, double pan, const std::function<double(double t)>& voice) {
    // A start before zero is moved to zero, and the voice still begins at its own t = 0, so it is
    // shifted rather than having its beginning cut off.
    const std::size_t first = std::size_t(std::max(0.0, start) * kRate);
    const std::size_t count = std::size_t(seconds * kRate);
    // The voice is called exactly once per sample and in order, which the oscillators, filters and
    // noise it captures depend on. All calls finish before Render returns, so capturing locals by
    // reference works.
    for (std::size_t n = 0; n < count; ++n) bus.Add(first + n, voice(double(n) / kRate), pan);
}

// ---- effects -----------------------------------------------------------------------------

// A ping-pong delay with a darkening feedback path.
void PingPong(const Bus& in, Bus& out, double delaySeconds, double feedback, double wet) {
    // The length of both delay lines in samples. It must be at least 1, because p is wrapped
    // modulo d.
    const std::size_t d = std::size_t(delaySeconds * kRate);
    std::vector<float> bl(d, 0.f), br(d, 0.f);
    std::size_t p = 0;
    Svf lpL, lpR;
    for (std::size_t i = 0; i < in.Size(); ++i) {
        // Read before the slot is overwritten: it still holds what was written d samples ago.
        const double yl = bl[p], yr = br[p];
        const double mono = (in.l[i] + in.r[i]) * 0.5;
        // The input enters the left line alone, and each line feeds the other, so the echoes
        // alternate. With feedback 0.38 they come out left at one delay with gain 1, right at two
        // with 0.38 and left at three with about 0.14, before the filters darken them and wet
        // scales them.
        bl[p] = float(lpL.Low(mono + yr * feedback, 3500));
        br[p] = float(lpR.Low(yl * feedback, 3500));
        // Only the echoes are added to out. The caller has to mix in the undelayed signal if it is
        // wanted.
        out.AddStereo(i, yl * wet, yr * wet);
        p = (p + 1) % d;
    }
}

// A plate-like reverb: parallel damped combs into series all-passes, per channel.
class Reverb {
public:
    Reverb(double roomSize, double damping, int spread) {
        // Line lengths in samples at 44.1 kHz, scaled below to kRate so the echoes keep their
        // timing. The lengths share few common multiples, so that the repeats do not pile up into
        // a pitch.
        const int combs[8] = {1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617};
        const int passes[4] = {556, 441, 341, 225};
        const double scale = double(kRate) / 44100.0;
        for (int c = 0; c < 2; ++c) {
            // The right channel's lines are `spread` samples longer before scaling, for example
            // 1139 against 1116 with a spread of 23. The same mono input then comes back
            // differently in each ear, which gives the reverb its width.
            for (int len : combs) comb_[c].push_back({std::vector<float>(std::size_t((len + c * spread) * scale)), 0, 0});
            for (int len : passes) pass_[c].push_back({std::vector<float>(std::size_t((len + c * spread) * scale)), 0});
        }
        // Room sizes from 0 to 1 give a feedback of 0.70 to 0.98. It has to stay below 1 for the
        // combs to die away; the music's 0.75 gives 0.91.
        feedback_ = 0.7 + 0.28 * roomSize;
        damp_ = damping;
    }
    // Adds just the reverberated signal to `out`, leaving what is already there. The line contents
    // stay in the object, so a second call would begin with the first one's tail; each clip builds
    // its own Reverb.
    void Process(const Bus& in, Bus& out, double wet) {
        for (std::size_t i = 0; i < in.Size(); ++i) {
            // Both channels feed the lines as mono, turned well down because eight combs with high
            // feedback are summed.
            const double x = (in.l[i] + in.r[i]) * 0.015;
            double y[2] = {0, 0};
            for (int c = 0; c < 2; ++c) {
                for (auto& cb : comb_[c]) {
                    const double o = cb.buf[cb.pos];
                    // A one-pole low-pass inside the loop: with damping 0.35, 35% of the previous
                    // value is kept. The sound passes it on every round trip, so high tones fade
                    // faster than low ones.
                    cb.store = o * (1.0 - damp_) + cb.store * damp_;
                    cb.buf[cb.pos] = float(x + cb.store * feedback_);
                    cb.pos = (cb.pos + 1) % cb.buf.size();
                    y[c] += o;
                }
                // The all-passes run in series, each taking the previous one's output in y[c].
                // They multiply the echoes into a dense wash. The buffer is written before y[c] is
                // replaced, since it needs the stage's input.
                for (auto& ap : pass_[c]) {
                    const double b = ap.buf[ap.pos];
                    ap.buf[ap.pos] = float(y[c] + b * 0.5);
                    ap.pos = (ap.pos + 1) % ap.buf.size();
                    y[c] = b - y[c];
                }
            }
            out.AddStereo(i, y[0] * wet, y[1] * wet);
        }
    }

private:
    struct Comb {
        std::vector<float> buf;
        std::size_t pos;
        // The memory of the damping filter in this comb's feedback loop.
        double store;
    };
    struct Pass {
        std::vector<float> buf;
        std::size_t pos;
    };
    std::vector<Comb> comb_[2];
    std::vector<Pass> pass_[2];
    double feedback_ = 0.84, damp_ = 0.2;
};

// ---- instruments -------------------------------------------------------------------------

void Kick(Bus& b, double at, double gain) {
    Osc o;
    Noise n(7);
    Svf hp;
    Render(b, at, 0.45, 0, [&](double t) {
        // The pitch drops from 168 Hz to 48 Hz within about a tenth of a second, which is heard as
        // the punch.
        const double hz = 48.0 + 120.0 * std::exp(-t * 30.0);
        const double body = o.Sine(hz) * std::exp(-t * 7.5);
        const double click = hp.High(n.Next(), 2500) * std::exp(-t * 400.0) * 0.6;
        // The gain comes after the tanh, so it sets the level without changing how hard the drum
        // is saturated.
        return std::tanh((body * 1.4 + click)) * gain;
    });
}

// The seed picks the noise. Fills and rolls pass a new one for every hit, because exact copies in
// quick succession sound mechanical.
void Snare(Bus& b, double at, double gain, std::uint32_t seed = 11) {
    Osc a, c;
    Noise n(seed);
    Svf bp, hp;
    Render(b, at, 0.3, 0.05, [&](double t) {
        // The drum tone decays almost twice as fast as the noise below, so the hit ends as a
        // rattle rather than a note.
        const double tone = (a.Sine(185.0) * 0.6 + c.Sine(330.0) * 0.4) * std::exp(-t * 30.0);
        const double white = n.Next();
        const double snap = (bp.Band(white, 3200, 0.3) * 1.2 + hp.High(white, 6000) * 0.5) * std::exp(-t * 16.0);
        return (tone * 0.7 + snap) * gain;
    });
}

void Hat(Bus& b, double at, double gain, bool open, double pan, std::uint32_t seed) {
    Noise n(seed);
    Svf hp, bp;
    // Decay and render length belong together: a closed hat is down to e^(-55 * 0.09), under 1%,
    // when its rendering stops, and an open one to e^(-9 * 0.45), under 2%. Changing one without
    // the other cuts the sound short or wastes work.
    const double decay = open ? 9.0 : 55.0;
    Render(b, at, open ? 0.45 : 0.09, pan, [&](double t) {
        const double x = n.Next();
        const double v = hp.High(x, 7500, 0.2) * 0.8 + bp.Band(x, 10500, 0.4) * 0.4;
        return v * std::exp(-t * decay) * gain;
    });
}

// Six detuned square waves through a band-pass: the metallic shimmer of a crash cymbal.
void Crash(Bus& b, double at, double gain, double seconds = 2.2) {
    const double partials[6] = {205.3, 304.4, 369.6, 522.7, 540.0, 800.0};
    Osc o[6];
    Noise n(23);
    Svf bp, hp;
    Render(b, at, seconds, -0.2, [&](double t) {
        double metal = 0;
        for (int i = 0; i < 6; ++i) metal += o[i].Pulse(partials[i] * 4.2, 0.5);
        const double x = bp.Band(metal, 8000, 0.3) * 0.25 + hp.High(n.Next(), 5000) * 0.7;
        // The decay is tied to the length: at t = seconds the exponent is -6.4 for any duration,
        // leaving about 0.2% of the level. The 2 ms rise softens the onset.
        const double env = std::min(1.0, t / 0.002) * std::exp(-t * 3.2 / seconds * 2.0);
        return x * env * gain;
    });
}

void Timpani(Bus& b, double at, double note, double gain, double seconds = 1.2) {
    Osc o, h;
    Noise n(31);
    Svf lp;
    Render(b, at, seconds, 0, [&](double t) {
        // Starts 6% sharp, about a semitone, and settles to the note as a struck drum skin does.
        const double hz = Midi(note) * (1.0 + 0.06 * std::exp(-t * 20.0));
        const double v = o.Sine(hz) * 0.8 + h.Sine(hz * 1.5) * 0.25 * std::exp(-t * 6.0);
        const double hit = lp.Low(n.Next(), 900) * std::exp(-t * 40.0);
        return (v * std::exp(-t * 3.0) + hit * 0.8) * gain;
    });
}

// A saw bass with a sub octave and a plucky filter.
void Bass(Bus& b, double at, double seconds, double note, double gain, double brightness = 1.0) {
    Osc s, sub;
    Svf lp;
    Render(b, at, seconds + 0.08, 0, [&](double t) {
        const double hz = Midi(note);
        // The filter starts at 260 + 1500 * brightness Hz and closes to 260 Hz. Brightness 1.3
        // opens at 2210 Hz and 0.6 at 1160 Hz, which is how the songs accent a note besides
        // playing it louder.
        const double cutoff = (260.0 + 1500.0 * brightness * std::exp(-t * 14.0));
        const double v = lp.Low(s.Saw(hz), cutoff, 0.35) + sub.Sine(hz * 0.5) * 0.55;
        return v * Adsr(t, seconds, 0.004, 0.12, 0.7, 0.06) * gain;
    });
}

// Soft chords: three slightly detuned saws per tone, dark and wide.
void Pad(Bus& b, double at, double seconds, const std::vector<int>& notes, double gain) {
    for (std::size_t k = 0; k < notes.size(); ++k) {
        for (int d = -1; d <= 1; ++d) {
            Osc o;
            // Gives each saw its own starting phase, 0.13, 0.26 and 0.39 for the first tone.
            // Started together, they would add up to one sharp peak at the front of every chord.
            o.phase = 0.13 * (d + 2) + 0.07 * double(k);
            Svf lp;
            const double pan = 0.6 * d;
            Render(b, at, seconds + 0.7, pan, [&, k, d](double t) {
                // The outer two saws are 0.08 semitones below and above the middle one, and panned
                // to opposite sides. Their slow beating makes the chord wide.
                const double hz = Midi(notes[k] + 0.08 * d);
                // The cutoff drifts between 400 and 1400 Hz once every four seconds, counted from
                // the start of the chord.
                const double cutoff = 900.0 + 500.0 * std::sin(kTwoPi * 0.25 * t);
                return lp.Low(o.Saw(hz), cutoff, 0.1) * Adsr(t, seconds, 0.35, 0.4, 0.8, 0.6) * gain;
            });
        }
    }
}

// The lead: a pulse and a saw an octave apart, with delayed vibrato.
void Lead(Bus& b, double at, double seconds, double note, double gain, double pan = 0.0) {
    Osc p, s, vib;
    Svf lp;
    Render(b, at, seconds + 0.15, pan, [&](double t) {
        // The vibrato stays out for the first 0.18 s and then grows over 0.2 s to 0.22 semitones.
        // Short notes therefore stay plain and long ones come alive.
        const double depth = std::min(1.0, std::max(0.0, (t - 0.18) / 0.2)) * 0.22;
        const double hz = Midi(note + depth * vib.Sine(5.6));
        const double raw = p.Pulse(hz, 0.3) * 0.6 + s.Saw(hz * 2.0) * 0.25;
        const double cutoff = 1800.0 + 2600.0 * std::exp(-t * 6.0);
        return lp.Low(raw, cutoff, 0.2) * Adsr(t, seconds, 0.01, 0.15, 0.75, 0.12) * gain;
    });
}

// Brass: saws whose filter opens during the attack ("bwah").
void Brass(Bus& b, double at, double seconds, double note, double gain, double pan = 0.0, double bendDown = 0.0) {
    Osc o1, o2, vib;
    Svf lp;
    Render(b, at, seconds + 0.2, pan, [&](double t) {
        // The bend begins 55% of the way through the note and reaches bendDown semitones when it
        // is released. It carries on during the release, so the tail keeps sinking. `seconds` must
        // be above zero, as it divides here.
        const double bend = bendDown * std::max(0.0, (t - seconds * 0.55) / (seconds * 0.45));
        const double hz = Midi(note - bend + 0.12 * vib.Sine(5.0) * std::min(1.0, t / 0.3));
        // The second saw is 0.4% sharp, so the two drift in and out of step and sound like more
        // than one player.
        const double raw = o1.Saw(hz) + o2.Saw(hz * 1.004);
        const double open = 1.0 - std::exp(-t * 18.0);
        // The cutoff starts at 300 Hz, opens over roughly a tenth of a second and then eases down
        // towards 300 + 2800 * 0.75 = 2400 Hz.
        const double cutoff = 300.0 + 2800.0 * open * (0.75 + 0.25 * std::exp(-t * 2.0));
        return lp.Low(raw, cutoff, 0.15) * Adsr(t, seconds, 0.03, 0.2, 0.8, 0.15) * gain;
    });
}

// A short bright pluck for arpeggios.
void Pluck(Bus& b, double at, double note, double gain, double pan) {
    Osc o;
    Svf lp;
    Render(b, at, 0.35, pan, [&](double t) {
        const double cutoff = 700.0 + 4000.0 * std::exp(-t * 22.0);
        return lp.Low(o.Pulse(Midi(note), 0.5), cutoff, 0.3) * std::exp(-t * 9.0) * gain;
    });
}

// A bell: inharmonic sines with different decays.
void Bell(Bus& b, double at, double note, double gain, double pan) {
    Osc o[4];
    const double ratios[4] = {1.0, 2.76, 5.4, 8.93};
    const double decays[4] = {2.5, 4.0, 7.0, 11.0};
    Render(b, at, 1.6, pan, [&](double t) {
        double v = 0;
        // Higher partials are quieter and die faster, so the bright strike turns into a nearly
        // pure tone. The ratios are not whole numbers, which makes it sound like metal rather than
        // a string.
        for (int i = 0; i < 4; ++i) v += o[i].Sine(Midi(note) * ratios[i]) * std::exp(-t * decays[i]) / (1.0 + i);
        return v * std::min(1.0, t / 0.002) * gain;
    });
}

// ---- finishing ---------------------------------------------------------------------------

// A gentle bus compressor and soft clip, then the peak scaled to `peak`.
void Master(Bus& b, double peak, double drive = 1.0) {
    // A 20 Hz high-pass first: nothing below it is audible, and an offset would click.
    Svf dcl, dcr;
    for (std::size_t i = 0; i < b.Size(); ++i) {
        b.l[i] = float(dcl.High(b.l[i], 20.0, 0.0));
        b.r[i] = float(dcr.High(b.r[i], 20.0, 0.0));
    }
    double env = 0;
    for (std::size_t i = 0; i < b.Size(); ++i) {
        // One level is taken from the louder channel and one gain is applied to both, so
        // compression does not shift the sound to one side.
        const double level = std::max(std::fabs(b.l[i]), std::fabs(b.r[i])) * drive;
        // The level follower rises 20 times faster than it falls: it catches a hit quickly and
        // lets go slowly, so the gain does not flutter.
        env = level > env ? env + (level - env) * 0.01 : env + (level - env) * 0.0005;
        // Above 0.6 the excess is halved in decibels. At a level of 1.2 the gain is the square
        // root of 0.5, about 0.71, which brings it to 0.85.
        const double gain = env > 0.6 ? std::pow(0.6 / env, 0.5) : 1.0;
        b.l[i] = float(std::tanh(b.l[i] * drive * gain));
        b.r[i] = float(std::tanh(b.r[i] * drive * gain));
    }
    float top = 0;
    // One peak over both channels, so that scaling keeps the balance between them.
    for (std::size_t i = 0; i < b.Size(); ++i) top = std::max({top, std::fabs(b.l[i]), std::fabs(b.r[i])});
    // A silent bus has a peak of 0 and is left alone, since scaling would divide by it.
    if (top > 0)
        for (std::size_t i = 0; i < b.Size(); ++i) {
            // The loudest sample ends up at `peak` whatever went in. Instrument gains therefore
            // set the balance within a clip and how hard it is driven into the tanh, while `peak`
            // sets the level of the clip itself.
            b.l[i] *= float(peak / top);
            b.r[i] *= float(peak / top);
        }
}

// Short fades keep the ends of one-shots click-free.
void Fade(Bus& b, double in, double out) {
    // A fade of zero samples skips its loop, so the division by fi or fo is not reached. Callers
    // fade after Master, which would otherwise scale the peak back up and work on the faded ends.
    const std::size_t fi = std::size_t(in * kRate), fo = std::size_t(out * kRate);
    for (std::size_t i = 0; i < std::min(fi, b.Size()); ++i) {
        b.l[i] *= float(i) / float(fi);
        b.r[i] *= float(i) / float(fi);
    }
    for (std::size_t i = 0; i < std::min(fo, b.Size()); ++i) {
        // Counts back from the end, so the very last sample is multiplied by 0.
        const std::size_t j = b.Size() - 1 - i;
        b.l[j] *= float(i) / float(fo);
        b.r[j] *= float(i) / float(fo);
    }
}

bool Write(const Bus& b, const std::string& name, const std::filesystem::path& dir, std::size_t from = 0,
           std::size_t count = SIZE_MAX) {
    // The default count means up to the end. `from` must not be past the end of the bus, or the
    // unsigned subtraction wraps round to a huge number.
    count = std::min(count, b.Size() - from);
    std::vector<float> samples;
    samples.reserve(count * 2);
    for (std::size_t i = from; i < from + count; ++i) {
        // The clip takes its samples interleaved: left, right, left, right.
        samples.push_back(b.l[i]);
        samples.push_back(b.r[i]);
    }
    std::string error;
    auto clip = engine::AudioClip::FromSamples(name, kRate, 2, std::move(samples), &error);
    // The clip is tested first, so WriteWav is not reached without one. A failure is reported on
    // stderr and returned, and the caller decides whether to go on.
    if (!clip || !engine::WriteWav(*clip, dir / (name + ".wav"), &error)) {
        std::fprintf(stderr, "clipgen: %s: %s\n", name.c_str(), error.c_str());
        return false;
    }
    std::printf("%s.wav  %.2f s\n", name.c_str(), clip->Length());
    return true;
}

// ---- music -------------------------------------------------------------------------------

struct Note {
    // Start and length in beats from the beginning of the loop, and pitch as a MIDI note number.
    double beat, length, pitch;
};

// A tune described as a function that writes one pass into the buses, starting at loopStart
// seconds with `beat` seconds to a beat. What goes to `dry` is heard directly; what goes to `send`
// feeds the delay and reverb.
struct Song {
    double bpm;
    int bars;
    std::function<void(Bus& dry, Bus& send, double loopStart, double beat)> part;
};

// Renders two passes of the song and keeps the second, so the loop point carries the
// effect tails of the end.
bool WriteLoop(const std::string& name, const Song& song, const std::filesystem::path& dir, double reverbWet,
               double delayBeats) {
    const double beat = 60.0 / song.bpm;
    // Four beats to a bar. Eight bars at 112 bpm are 32 * 0.536 = 17.14 s, and at 132 bpm 14.55 s.
    const double loop = song.bars * 4 * beat;
    Bus dry(loop * 2), send(loop * 2);
    // The part is called twice with the same notes and seeds, so the passes differ only in what is
    // still ringing when they begin.
    for (int pass = 0; pass < 2; ++pass) song.part(dry, send, pass * loop, beat);
    Bus wet(loop * 2);
    PingPong(send, wet, delayBeats * beat, 0.38, 0.5);
    Reverb reverb(0.75, 0.35, 23);
    // The reverb gets the send and its echoes together. The send itself is not mixed into `dry`
    // here, so a sound placed there alone is heard through the effects.
    Bus both = send;
    both.Mix(wet, 1.0);
    reverb.Process(both, dry, reverbWet);
    dry.Mix(wet, 1.0);
    // Both passes are mastered in one go, so the compressor has settled into the song before the
    // kept half begins and does not pump at the loop point.
    Master(dry, 0.85, 1.1);
    const std::size_t len = std::size_t(loop * kRate);
    // Keeps `len` samples starting at `len`. The second pass's own tail is not needed: the first
    // pass's tail is already ringing at the start of it.
    return Write(dry, name, dir, len, len);
}

// Menus: a heroic A-minor theme at 112 bpm, eight bars: Am F C G | Am F G E.
Song MenuSong() {
    Song s{112, 8, nullptr};
    s.part = [](Bus& dry, Bus& send, double t0, double beat) {
        // Turns a beat within the loop into seconds on the bus. Every start time goes through it,
        // so both passes stay aligned.
        auto at = [&](double b) { return t0 + b * beat; };
        // One bass note per bar, as MIDI numbers, matching `chords` below bar for bar. The last
        // chord, with its G sharp, is E major, which pulls back to the A minor of bar one when the
        // loop repeats.
        const int roots[8] = {45, 41, 48, 43, 45, 41, 43, 40};
        const std::vector<int> chords[8] = {{57, 60, 64}, {57, 60, 65}, {55, 60, 64}, {55, 59, 62},
                                            {57, 60, 64}, {57, 60, 65}, {55, 59, 62}, {56, 59, 64}};
        for (int bar = 0; bar < 8; ++bar) {
            const double b0 = bar * 4.0;
            Pad(send, at(b0), 4 * beat, chords[bar], 0.05);
            Pad(dry, at(b0), 4 * beat, chords[bar], 0.035);
            // Semitones above the bar's root for its eight eighth notes: 12 is the octave and 7
            // the fifth.
            const int pattern[8] = {0, 0, 12, 0, 0, 12, 7, 12};
            for (int e = 0; e < 8; ++e)
                Bass(dry, at(b0 + e * 0.5), 0.42 * beat, roots[bar] + pattern[e], e % 2 ? 0.16 : 0.22, e == 0 ? 1.3 : 0.8);
            // Drums: kick on 1, the and of 2 and 3; snare on 2 and 4; eighth hats.
            Kick(dry, at(b0), 0.9);
            Kick(dry, at(b0 + 1.5), 0.6);
            Kick(dry, at(b0 + 2), 0.85);
            Snare(dry, at(b0 + 1), 0.55);
            Snare(dry, at(b0 + 3), 0.55);
            Snare(send, at(b0 + 3), 0.12);
            // Every hat in the loop gets its own seed, 100 to 163, and the last eighth of each bar
            // is an open one.
            for (int e = 0; e < 8; ++e)
                Hat(dry, at(b0 + e * 0.5), e % 2 ? 0.16 : 0.1, e == 7, 0.3, 100 + e + bar * 8);
            // The second half adds a sixteenth arpeggio that climbs the chord and then repeats it
            // an octave up. Bar five begins 69, 72, 76, 81, 84, 88. It goes to the send alone, so
            // it is heard as echoes and reverb.
            if (bar >= 4)
                for (int x = 0; x < 16; ++x)
                    Pluck(send, at(b0 + x * 0.25), chords[bar][std::size_t(x % 3)] + 12 + (x % 6 >= 3 ? 12 : 0), 0.045,
                          x % 2 ? 0.5 : -0.5);
        }
        Crash(dry, at(0), 0.28);
        Crash(dry, at(16), 0.2);
        // A fill on the last beat, four sixteenths growing from 0.2 to 0.5, leading into the crash
        // at the start of the next pass.
        for (int x = 0; x < 4; ++x) Snare(dry, at(31 + x * 0.25), 0.2 + 0.1 * x, 40 + x);
        // The entries must stay inside the 32 beats of the eight bars. Anything later would spill
        // into the next pass and be lost after the second one.
        const Note melody[] = {
            {0, 1, 76},   {1, .5, 69},  {1.5, .5, 72}, {2, 1, 74},    {3, 1, 76},     {4, 1.5, 77},   {5.5, .5, 76},
            {6, 1, 74},   {7, 1, 72},   {8, 1, 72},    {9, .5, 74},   {9.5, .5, 76},  {10, 2, 79},    {12, .5, 79},
            {12.5, .5, 77}, {13, .5, 76}, {13.5, .5, 74}, {14, 2, 71}, {16, 1, 76},    {17, .5, 69},   {17.5, .5, 72},
            {18, 1, 74},  {19, 1, 76},  {20, 1.5, 81}, {21.5, .5, 79}, {22, 1, 77},   {23, 1, 76},    {24, 1, 74},
            {25, .5, 76}, {25.5, .5, 74}, {26, 1, 71}, {27, 1, 67},    {28, 2, 68},   {30, 1, 71},    {31, 1, 76},
        };
        for (const Note& n : melody) {
            // Played for 92% of its written length, which leaves a small gap so that repeated
            // notes are heard apart.
            Lead(dry, at(n.beat), n.length * beat * 0.92, n.pitch, 0.2);
            Lead(send, at(n.beat), n.length * beat * 0.92, n.pitch, 0.09);
        }
    };
    return s;
}

// Gameplay: a driving E-minor track at 132 bpm with a four-on-the-floor kick, sixteenth
// bass and brass stabs: Em Em C D | Em Em C B.
Song GameplaySong() {
    Song s{132, 8, nullptr};
    s.part = [](Bus& dry, Bus& send, double t0, double beat) {
        auto at = [&](double b) { return t0 + b * beat; };
        const int roots[8] = {40, 40, 36, 38, 40, 40, 36, 35};
        const std::vector<int> chords[8] = {{64, 67, 71}, {64, 67, 71}, {64, 67, 72}, {62, 66, 69},
                                            {64, 67, 71}, {64, 67, 71}, {64, 67, 72}, {63, 66, 71}};
        for (int bar = 0; bar < 8; ++bar) {
            const double b0 = bar * 4.0;
            for (int x = 0; x < 16; ++x) {
                // Lifts the bass an octave on the seventh and fifteenth sixteenths and a fifth on
                // the twelfth, so the steady line gains a syncopated figure.
                const int lift = (x == 6 || x == 14) ? 12 : (x == 11 ? 7 : 0);
                Bass(dry, at(b0 + x * 0.25), 0.2 * beat, roots[bar] + lift, x % 4 == 0 ? 0.24 : 0.15, x % 4 == 0 ? 1.2 : 0.6);
            }
            for (int q = 0; q < 4; ++q) Kick(dry, at(b0 + q), 0.95);
            // The two backbeats use separate seed ranges, 11 to 18 and 19 to 26, so no two of them
            // in the loop are the same.
            Snare(dry, at(b0 + 1), 0.6, 11 + bar);
            Snare(dry, at(b0 + 3), 0.6, 19 + bar);
            Snare(send, at(b0 + 1), 0.1);
            Snare(send, at(b0 + 3), 0.1);
            // Sixteenth hats with the accent on the off-beat eighths, x % 4 == 2. Every second
            // accent, x % 8 == 6, is open.
            for (int x = 0; x < 16; ++x)
                Hat(dry, at(b0 + x * 0.25), x % 4 == 2 ? 0.2 : 0.09, x % 8 == 6, x % 2 ? 0.4 : -0.1, 300 + x + bar * 16);
            // Stabs on the one and the and of two.
            for (double sb : {0.0, 1.5, 3.5})
                for (std::size_t k = 0; k < chords[bar].size(); ++k)
                    Brass(sb == 0.0 ? dry : send, at(b0 + sb), 0.3 * beat, chords[bar][k] - 12, 0.07, -0.4 + 0.4 * double(k));
            Pad(send, at(b0), 4 * beat, chords[bar], 0.03);
        }
        Crash(dry, at(0), 0.3);
        Crash(dry, at(16), 0.25);
        // A two-beat roll of eighth-bar steps from 0.15 up to 0.57, each hit with its own seed, to
        // drive the loop back to its start.
        for (int x = 0; x < 8; ++x) Snare(dry, at(30 + x * 0.25), 0.15 + 0.06 * x, 60 + x);
        Timpani(dry, at(28), 40, 0.4);
        Timpani(dry, at(30), 35, 0.45);
        const Note riff[] = {
            {0, .5, 76},  {0.5, .5, 76}, {1, .5, 74},  {1.5, 1, 76},  {2.5, .5, 71}, {3, 1, 74},    {4, 1, 71},
            {5, .5, 69},  {5.5, .5, 67}, {6, 2, 69},   {8, .5, 72},   {8.5, .5, 72}, {9, .5, 71},   {9.5, 1, 72},
            {10.5, .5, 76}, {11, 1, 79}, {12, 1.5, 78}, {13.5, .5, 76}, {14, 2, 74}, {16, .5, 76},  {16.5, .5, 76},
            {17, .5, 74}, {17.5, 1, 76}, {18.5, .5, 71}, {19, 1, 74}, {20, 1, 71},   {21, .5, 69},  {21.5, .5, 67},
            {22, 2, 64},  {24, .5, 72},  {24.5, .5, 76}, {25, .5, 79}, {25.5, 1, 84}, {26.5, .5, 83}, {27, 1, 79},
            {28, 2, 78},  {30, 1, 75},   {31, 1, 71},
        };
        for (const Note& n : riff) {
            Lead(dry, at(n.beat), n.length * beat * 0.85, n.pitch, 0.16, -0.1);
            // The brass doubles the lead an octave lower and from the other side, which thickens
            // the tune without hiding it.
            Brass(dry, at(n.beat), n.length * beat * 0.85, n.pitch - 12, 0.05, 0.2);
            Lead(send, at(n.beat), n.length * beat * 0.85, n.pitch, 0.07);
        }
    };
    return s;
}

// ---- jingles and effects -----------------------------------------------------------------

bool LevelComplete(const std::filesystem::path& dir) {
    // Has to hold the longest tail: the crash starts at 0.85 s and lasts 2.6 s, ending at 3.45 s.
    const double length = 3.6;
    Bus dry(length), send(length);
    // A rising brass fanfare with a snare roll, landing on a big C major chord.
    const double notes[] = {67, 72, 76, 79};
    for (int i = 0; i < 4; ++i) {
        Brass(dry, 0.12 * i, 0.11, notes[i], 0.2, -0.3 + 0.2 * i);
        Brass(send, 0.12 * i, 0.11, notes[i], 0.1);
    }
    Brass(dry, 0.52, 0.13, 76, 0.2);
    Brass(dry, 0.67, 0.13, 79, 0.2);
    // Fourteen hits 60 ms apart, the last at 0.78 s, just ahead of the chord at 0.85 s. They grow
    // from 0.08 to about 0.4.
    for (int x = 0; x < 14; ++x) Snare(dry, 0.06 * x, 0.08 + 0.025 * x, 80 + x);
    for (int k : {60, 64, 67, 72}) {
        // The pan follows the pitch, from -0.6 for note 60 to 0.6 for note 72, which spreads the
        // chord across the stereo field.
        Brass(dry, 0.85, 1.7, k, 0.14, (k - 66) / 10.0);
        Brass(send, 0.85, 1.7, k, 0.08);
    }
    Brass(dry, 0.85, 1.7, 84, 0.2);
    Kick(dry, 0.85, 1.0);
    Timpani(dry, 0.85, 36, 0.6, 2.0);
    Crash(dry, 0.85, 0.4, 2.6);
    const double bells[] = {84, 88, 91, 96, 91, 96};
    for (int i = 0; i < 6; ++i) Bell(send, 0.95 + 0.09 * i, bells[i], 0.09, i % 2 ? 0.6 : -0.6);
    Reverb reverb(0.8, 0.3, 23);
    reverb.Process(send, dry, 1.0);
    // Unlike in WriteLoop, the send is also mixed in directly, after the reverb has read it. The
    // bells, which are placed in the send alone, need this to be heard clearly.
    dry.Mix(send, 1.0);
    Master(dry, 0.9);
    Fade(dry, 0.002, 0.3);
    return Write(dry, "level-complete", dir);
}

bool LevelFail(const std::filesystem::path& dir) {
    const double length = 3.4;
    Bus dry(length), send(length);
    // Four sagging trombone notes, the last one sliding down, over timpani hits.
    const double notes[] = {67, 66, 65};
    for (int i = 0; i < 3; ++i) {
        // Each of the first three notes droops by a quarter of a semitone before it ends.
        Brass(dry, 0.45 * i, 0.38, notes[i], 0.22, 0, 0.25);
        Brass(dry, 0.45 * i, 0.38, notes[i] - 12, 0.12, 0, 0.25);
        Brass(send, 0.45 * i, 0.38, notes[i], 0.1);
        Timpani(dry, 0.45 * i, 43 - i, 0.35, 0.8);
    }
    // The last note slides 1.2 semitones down by its release at 2.85 s. The octave below and the
    // copy in the send bend by the same amount, so they stay in tune with it.
    Brass(dry, 1.35, 1.5, 64, 0.24, 0, 1.2);
    Brass(dry, 1.35, 1.5, 52, 0.14, 0, 1.2);
    Brass(send, 1.35, 1.5, 64, 0.1, 0, 1.2);
    Pad(send, 1.35, 1.4, {52, 55, 59}, 0.06);
    Timpani(dry, 1.35, 40, 0.5, 1.8);
    Timpani(dry, 1.47, 40, 0.25, 1.5);
    Reverb reverb(0.7, 0.4, 23);
    reverb.Process(send, dry, 1.0);
    dry.Mix(send, 1.0);
    Master(dry, 0.9);
    Fade(dry, 0.002, 0.35);
    return Write(dry, "level-fail", dir);
}

bool Click(const std::filesystem::path& dir) {
    Bus b(0.08);
    Osc o, h;
    Noise n(5);
    Svf hp;
    Render(b, 0, 0.08, 0, [&](double t) {
        const double hz = 700.0 + 1100.0 * std::exp(-t * 90.0);
        // Dividing by a time constant: the pop fades over 14 ms, the shine over 6 ms and the tick
        // over 1.5 ms, so the click goes from sharp to round.
        const double pop = o.Sine(hz) * std::exp(-t / 0.014);
        const double shine = h.Triangle(hz * 2.0) * std::exp(-t / 0.006) * 0.3;
        const double tick = hp.High(n.Next(), 4000) * std::exp(-t / 0.0015) * 0.5;
        return (pop + shine + tick) * 0.8;
    });
    Master(b, 0.8);
    Fade(b, 0.0005, 0.01);
    return Write(b, "click", dir);
}

// A short grunt: a falling voiced buzz through two vowel formants, with a body thump.
bool Hurt(const std::filesystem::path& dir) {
    const double length = 0.45;
    Bus b(length);
    Osc voice, jitterOsc, thump;
    Noise n(17), breath(19);
    Svf f1, f2, f3, lp;
    Render(b, 0, length, 0, [&](double t) {
        // Wavers the pitch by 3% at 31 Hz and by up to 1.5% at random, which makes the buzz rough
        // like a strained voice.
        const double jitter = 1.0 + 0.03 * jitterOsc.Sine(31.0) + 0.015 * n.Next();
        const double hz = (95.0 + 120.0 * std::exp(-t * 7.0)) * jitter;
        const double src = voice.Saw(hz) + breath.Next() * 0.25;
        // Three resonant bands stand in for the throat. The first slides from 650 Hz down to about
        // 580 Hz over the clip, as if the mouth were closing.
        const double vowel = f1.Band(src, 650 - 150 * t, 0.85) * 1.0 + f2.Band(src, 1080, 0.85) * 0.6 +
                             f3.Band(src, 2500, 0.8) * 0.15;
        // A 12 ms onset and a decay, with a straight ramp over the last 80 ms so that the voice
        // itself reaches zero at the end.
        const double env = std::min(1.0, t / 0.012) * std::exp(-t * 5.5) * (t > length - 0.08 ? (length - t) / 0.08 : 1.0);
        const double body = thump.Sine(90.0 * (1.0 + std::exp(-t * 40.0))) * std::exp(-t * 28.0);
        const double hit = lp.Low(n.Next(), 2200) * std::exp(-t * 70.0);
        return vowel * env * 0.9 + body * 0.7 + hit * 0.5;
    });
    Master(b, 0.85, 1.3);
    Fade(b, 0.001, 0.02);
    return Write(b, "hurt", dir);
}

// A boom, a roar of falling filtered noise and a tail of debris crackle.
bool Explosion(const std::filesystem::path& dir) {
    const double length = 2.6;
    Bus dry(length), send(length);
    Osc sub;
    Noise nl(41), nr(43), crackle(47), crack(53);
    Svf lpl, lpr, hp, debris;
    // A plain loop instead of Render, because the two channels carry different noise while sharing
    // the boom.
    for (std::size_t i = 0; i < dry.Size(); ++i) {
        const double t = double(i) / kRate;
        const double boom = sub.Sine(28.0 + 60.0 * std::exp(-t * 9.0)) * std::exp(-t * 2.6) * std::min(1.0, t / 0.003);
        const double cutoff = 180.0 + 5200.0 * std::exp(-t * 3.2);
        // Two decays added together: a fast one for the blast and a slow one for the roar that
        // follows.
        const double env = std::min(1.0, t / 0.006) * (0.55 * std::exp(-t * 1.7) + 0.45 * std::exp(-t * 7.0));
        const double roarL = lpl.Low(nl.Next(), cutoff, 0.2) * env;
        const double roarR = lpr.Low(nr.Next(), cutoff * 0.93, 0.2) * env;
        const double snap = hp.High(crack.Next(), 3000) * std::exp(-t * 90.0);
        double pops = 0;
        // Noise this close to 1 is rare: about one sample in 380 passes when the debris starts and
        // one in 550 near the end. A second draw gives the pop its size and sign.
        if (t > 0.15 && crackle.Next() > 0.9965 - 0.002 * std::exp(-t)) pops = crackle.Next() * 3.0 * std::exp(-t * 1.2);
        // Each pop is a single sample; the resonant filter rings it out into a short tick. The
        // debris is then added with opposite signs left and right, which spreads it wide.
        const double dbr = debris.Band(pops, 2400, 0.6);
        dry.AddStereo(i, boom * 1.2 + roarL * 2.2 + snap * 0.8 + dbr * 0.5, boom * 1.2 + roarR * 2.2 + snap * 0.8 - dbr * 0.4);
        send.AddStereo(i, roarL * 0.5 + dbr * 0.3, roarR * 0.5 + dbr * 0.3);
    }
    Reverb reverb(0.85, 0.5, 23);
    reverb.Process(send, dry, 0.8);
    Master(dry, 0.92, 1.6);
    Fade(dry, 0.0005, 0.4);
    return Write(dry, "explosion", dir);
}

// ---- the sounds of play ------------------------------------------------------------------

// Makes a loop of the first `seconds` of the bus: the part rendered past the end is blended
// into the start, so the wrap is seamless whatever the signal (noise included). Comes last:
// any filtering after it would end in another state than it starts in, a click at the wrap.
void CrossfadeLoop(Bus& b, double seconds) {
    const std::size_t n = std::size_t(seconds * kRate);
    // The length of the overlap, which is whatever was rendered past the loop: a 1.1 s bus and a 1
    // s loop leave 0.1 s. The bus must be at least n samples long, or the subtraction wraps round.
    const std::size_t x = b.Size() - n;
    for (std::size_t i = 0; i < x; ++i) {
        // At i = 0 the result is sample n, the one that naturally follows the last kept sample n -
        // 1, so the wrap is continuous. By the end of the overlap the original start has taken
        // over.
        const double k = double(i) / double(x);
        b.l[i] = float(b.l[i] * k + b.l[n + i] * (1.0 - k));
        b.r[i] = float(b.r[i] * k + b.r[n + i] * (1.0 - k));
    }
    b.l.resize(n);
    b.r.resize(n);
}

// A gunshot: a bright crack, the body's thump and a short ringing tail of the street.
bool Gunshot(const std::filesystem::path& dir, const std::string& name, double length, double crackHz, double bodyHz,
             double tail, std::uint32_t seed) {
    Bus dry(length), send(length);
    Osc body, mech;
    Noise n(seed), m(seed + 1);
    Svf hp, bp, lp, click, top;
    for (std::size_t i = 0; i < dry.Size(); ++i) {
        const double t = double(i) / kRate;
        const double white = n.Next();
        // Kept below 9 kHz and opened over a millisecond: a sharper edge overshoots full
        // scale once the clip is resampled for playing.
        const double crack = top.Low(hp.High(white, crackHz, 0.2) * 1.4 + bp.Band(white, crackHz * 0.6, 0.4), 9000, 0.0) *
                             std::exp(-t * 55.0) * std::min(1.0, t / 0.001);
        // The thump falls from two and a half times bodyHz to bodyHz: from 400 Hz to 160 Hz for
        // the pistol.
        const double thump = body.Sine(bodyHz * (1.0 + 1.5 * std::exp(-t * 60.0))) * std::exp(-t * 22.0);
        const double blast = lp.Low(m.Next(), 1800.0 * std::exp(-t * 8.0) + 200.0, 0.1) * std::exp(-t * 12.0);
        // The action cycling a moment later.
        const double ct = t - 0.045;
        // Nothing is drawn from this oscillator and filter for the first 45 ms, so the click
        // starts from rest at that moment.
        const double action = ct > 0 ? click.Band(mech.Pulse(2400.0, 0.5), 3000, 0.7) * std::exp(-ct * 160.0) * 0.25 : 0.0;
        const double v = crack + thump * 1.1 + blast * 1.3 + action;
        dry.AddStereo(i, v, v);
        send.AddStereo(i, v * 0.3, v * 0.3);
    }
    Reverb reverb(0.55, 0.45, 23);
    // `tail` is the reverb level. The shot itself is the same in both channels, so the stereo
    // width comes from the reverb.
    reverb.Process(send, dry, tail);
    Master(dry, 0.85, 1.8);
    Fade(dry, 0.0002, 0.05);
    return Write(dry, name, dir);
}

// The bat through the air: band-passed noise whose pitch rises and falls with the swing.
bool BatSwing(const std::filesystem::path& dir) {
    const double length = 0.38;
    Bus b(length);
    Noise n(61);
    Svf bp1, bp2;
    Render(b, 0, length, 0, [&](double t) {
        const double k = t / length;
        // Sweeps from 350 Hz up to 1650 Hz and back. The power of 0.8 puts the peak at about 42%
        // of the length, so the rise is quicker than the fall.
        const double centre = 350.0 + 1300.0 * std::sin(std::numbers::pi * std::pow(k, 0.8));
        const double x = n.Next();
        const double v = bp1.Band(x, centre, 0.75) + bp2.Band(x, centre * 2.1, 0.6) * 0.35;
        // The squared sine is zero at both ends, so the swing fades in and out by itself.
        return v * std::pow(std::sin(std::numbers::pi * k), 2.0);
    });
    Master(b, 0.7);
    Fade(b, 0.002, 0.02);
    return Write(b, "bat-swing", dir);
}

// Wood on a body: a hollow knock with a dull thud under it.
bool BatHit(const std::filesystem::path& dir) {
    const double length = 0.32;
    Bus b(length);
    Osc o[3], thud;
    Noise n(67);
    Svf lp, bp;
    const double modes[3] = {212.0, 537.0, 1130.0};
    const double decays[3] = {18.0, 30.0, 55.0};
    Render(b, 0, length, 0, [&](double t) {
        double wood = 0;
        // Three unrelated tones, the higher ones weaker and shorter, give the hollow knock of a
        // solid bar.
        for (int i = 0; i < 3; ++i) wood += o[i].Sine(modes[i]) * std::exp(-t * decays[i]) / (1.0 + i * 0.6);
        const double knock = bp.Band(n.Next(), 1600, 0.5) * std::exp(-t * 120.0);
        const double body = thud.Sine(70.0 + 60.0 * std::exp(-t * 40.0)) * std::exp(-t * 16.0);
        return wood * 0.8 + knock * 1.2 + body + lp.Low(n.Next(), 500) * std::exp(-t * 30.0) * 0.8;
    });
    Master(b, 0.85, 1.4);
    Fade(b, 0.0003, 0.03);
    return Write(b, "bat-hit", dir);
}

// A bullet into a body: a short, wet, muffled thud.
bool ImpactBody(const std::filesystem::path& dir) {
    const double length = 0.2;
    Bus b(length);
    Osc o;
    Noise n(71);
    Svf lp, bp;
    Render(b, 0, length, 0, [&](double t) {
        const double thud = o.Sine(95.0 + 90.0 * std::exp(-t * 50.0)) * std::exp(-t * 30.0);
        // The low-pass closes from 1050 Hz to 150 Hz as the sound fades, which keeps it muffled.
        const double flesh = lp.Low(n.Next(), 900.0 * std::exp(-t * 10.0) + 150.0, 0.3) * std::exp(-t * 28.0);
        const double slap = bp.Band(n.Next(), 2200, 0.4) * std::exp(-t * 220.0);
        return thud + flesh * 1.6 + slap * 0.6;
    });
    Master(b, 0.8, 1.5);
    Fade(b, 0.0003, 0.02);
    return Write(b, "impact-body", dir);
}

// A bullet on sheet metal: a hard tick and the panel's inharmonic ring.
bool ImpactMetal(const std::filesystem::path& dir) {
    const double length = 0.6;
    Bus b(length);
    Osc o[5];
    Noise n(73);
    Svf hp;
    const double modes[5] = {1180.0, 1730.0, 2690.0, 3950.0, 5210.0};
    const double decays[5] = {7.0, 9.0, 12.0, 16.0, 22.0};
    Render(b, 0, length, 0.1, [&](double t) {
        double ring = 0;
        // Each mode drifts by 0.2% at its own rate, so the ring shimmers instead of standing
        // still.
        for (int i = 0; i < 5; ++i) ring += o[i].Sine(modes[i] * (1.0 + 0.002 * std::sin(t * 37.0 * (i + 1)))) *
                                           std::exp(-t * decays[i]) / (1.0 + 0.5 * i);
        const double tick = hp.High(n.Next(), 3000) * std::exp(-t * 300.0);
        return ring * 0.5 + tick * 1.2;
    });
    Master(b, 0.75);
    Fade(b, 0.0002, 0.05);
    return Write(b, "impact-metal", dir);
}

// A bullet on stone: a dry chip and a patter of grit falling away.
bool ImpactStone(const std::filesystem::path& dir) {
    const double length = 0.35;
    Bus b(length);
    Noise n(79), grit(83);
    Svf bp, hp, lp;
    Render(b, 0, length, -0.1, [&](double t) {
        const double chip = bp.Band(n.Next(), 2600, 0.3) * std::exp(-t * 90.0);
        const double dust = hp.High(n.Next(), 5000) * std::exp(-t * 25.0) * 0.25;
        double bits = 0;
        // Grit begins after 20 ms. Just over 1% of the samples carry a grain at first, thinning
        // towards 0.75%, and each grain takes a random size and sign.
        if (t > 0.02 && grit.Next() > 0.985 - 0.01 * std::exp(-t * 10.0)) bits = grit.Next() * std::exp(-t * 9.0);
        const double thock = lp.Low(n.Next(), 600) * std::exp(-t * 60.0);
        return chip * 1.3 + dust + bits * 0.8 + thock * 0.8;
    });
    Master(b, 0.8, 1.2);
    Fade(b, 0.0002, 0.03);
    return Write(b, "impact-stone", dir);
}

// An engine at idle, as a loop of `seconds` (a whole number of firing cycles, so the wrap
// is seamless): the firing pulse and its harmonics shaped by the exhaust's resonance, an
// uneven beat between the cylinders and a little mechanical noise. The game raises its
// pitch with the engine speed.
bool EngineLoop(const std::filesystem::path& dir, const std::string& name, double firingHz, double resonanceHz,
                double rasp, std::uint32_t seed) {
    const double seconds = 1.0;
    // The extra 0.1 s is the overlap that CrossfadeLoop blends into the start.
    Bus b(seconds + 0.1);
    Osc h[40];
    Noise n(seed);
    Svf lp, bp;
    for (std::size_t i = 0; i < b.Size(); ++i) {
        const double t = double(i) / kRate;
        double v = 0;
        for (int k = 1; k <= 40; ++k) {
            // Half-order partials make the lumpy beat of cylinders not quite alike.
            const double hz = firingHz * 0.5 * k;
            // Partials near the top of the range are left out, because a sine above half the
            // sample rate would fold back as a false tone.
            if (hz > kRate * 0.4) break;
            // The exhaust's resonance: 1 at resonanceHz and one half at 60% above or below it. For
            // 160 Hz that is 256 Hz and 64 Hz.
            const double formant = 1.0 / (1.0 + std::pow((hz - resonanceHz) / (resonanceHz * 0.6), 2.0));
            // Even k are whole multiples of the firing rate and have full weight; odd k are the
            // half orders at 0.3. The 0.25 keeps partials far from the resonance audible.
            const double amp = (k % 2 == 0 ? 1.0 : 0.3) * (0.25 + formant) / std::sqrt(double(k));
            v += h[k - 1].Sine(hz) * amp;
        }
        // The mechanical noise swells once per firing, between 0.2 and 1 times its level, so it
        // belongs to the engine instead of lying over it.
        const double mech = bp.Band(n.Next(), 2200, 0.4) * rasp * (0.6 + 0.4 * std::sin(kTwoPi * firingHz * t));
        const double wind = lp.Low(n.Next(), 300) * 0.3;
        const double x = std::tanh((v * 0.5 + mech + wind) * 1.6);
        b.AddStereo(i, x, x);
    }
    Master(b, 0.7, 1.0);
    // The partials complete whole cycles in one second when half of firingHz is a whole number, so
    // the two blended stretches are in step and keep their level. Loops get no Fade, which would
    // leave a dip at every wrap.
    CrossfadeLoop(b, seconds);
    return Write(b, name, dir);
}

// Tyres sliding on asphalt: a squeal whose pitch wavers over a bed of hiss, looped.
bool TyreScreech(const std::filesystem::path& dir) {
    const double seconds = 1.0;
    Bus b(seconds + 0.15);
    Osc squeal, squeal2, wob;
    Noise n(89);
    Svf bp, hp, top;
    for (std::size_t i = 0; i < b.Size(); ++i) {
        const double t = double(i) / kRate;
        // Two wavers at unrelated rates move the squeal between 920 and 1180 Hz without an obvious
        // repeat. They do not fit whole cycles into the second, so the crossfade has to hide the
        // wrap.
        const double hz = 1050.0 + 90.0 * wob.Sine(3.3) + 40.0 * std::sin(kTwoPi * 7.1 * t);
        const double tone = squeal.Triangle(hz) * 0.6 + squeal2.Sine(hz * 2.02) * 0.25;
        const double x = n.Next();
        // The rubber's hiss, kept under 8 kHz: above it, it would only sound like static.
        const double hiss = top.Low(bp.Band(x, 1400, 0.5) * 0.9 + hp.High(x, 4500) * 0.12, 8000, 0.0);
        const double v = tone * (0.7 + 0.3 * std::sin(kTwoPi * 11.0 * t)) + hiss;
        b.AddStereo(i, v, v);
    }
    Master(b, 0.6);
    CrossfadeLoop(b, seconds);
    return Write(b, "tyre-screech", dir);
}

// A car horn: two reedy tones a major third apart.
bool Horn(const std::filesystem::path& dir) {
    const double length = 0.75;
    Bus b(length);
    Osc a, c;
    Svf lp, bp;
    Render(b, 0, length, 0, [&](double t) {
        const double raw = a.Pulse(415.0, 0.35) + c.Pulse(523.0, 0.4) * 0.9;
        const double v = lp.Low(raw, 2600, 0.3) + bp.Band(raw, 1700, 0.7) * 0.4;
        // The release begins 0.06 s before the end and takes 0.05 s, so the horn is silent before
        // the clip stops.
        return v * Adsr(t, length - 0.06, 0.012, 0.05, 0.85, 0.05);
    });
    Master(b, 0.75, 1.2);
    Fade(b, 0.001, 0.01);
    return Write(b, "horn", dir);
}

// A collision: a heavy thump, crumpling metal and glass bits.
bool Collision(const std::filesystem::path& dir) {
    const double length = 1.0;
    Bus b(length);
    Osc thump, m[4];
    Noise n(97), glass(101);
    Svf lp, bp, hp;
    const double modes[4] = {310.0, 470.0, 830.0, 1290.0};
    for (std::size_t i = 0; i < b.Size(); ++i) {
        const double t = double(i) / kRate;
        const double body = thump.Sine(55.0 + 70.0 * std::exp(-t * 25.0)) * std::exp(-t * 9.0);
        const double crumple = lp.Low(n.Next(), 2500.0 * std::exp(-t * 4.0) + 300.0, 0.3) * std::exp(-t * 5.0) *
                               (0.7 + 0.3 * std::sin(kTwoPi * 23.0 * t));
        double metal = 0;
        // The higher the mode, the weaker it is and the faster it fades, so the metal dulls as it
        // rings.
        for (int k = 0; k < 4; ++k) metal += m[k].Pulse(modes[k], 0.5) * std::exp(-t * (6.0 + 3.0 * k)) / (2.0 + k);
        double tinkle = 0;
        // After 80 ms about one sample in 250 becomes a splinter of glass. The high-pass sharpens
        // them, and the opposite signs in the two channels spread them out.
        if (t > 0.08 && glass.Next() > 0.992) tinkle = glass.Next() * std::exp(-t * 4.0);
        const double g = hp.High(tinkle, 5000) * 2.0;
        const double v = body * 1.4 + crumple * 1.5 + bp.Band(metal, 900, 0.4) * 0.8;
        b.AddStereo(i, v + g, v - g * 0.6);
    }
    Master(b, 0.9, 1.6);
    Fade(b, 0.0003, 0.15);
    return Write(b, "crash", dir);
}

// One footstep: a soft heel thud and the scuff of the sole.
bool Footstep(const std::filesystem::path& dir) {
    const double length = 0.16;
    Bus b(length);
    Osc o;
    Noise n(103);
    Svf lp, bp;
    Render(b, 0, length, 0, [&](double t) {
        const double heel = o.Sine(120.0 + 60.0 * std::exp(-t * 60.0)) * std::exp(-t * 45.0);
        // A bell-shaped swell centred on 30 ms and about 20 ms wide, so the sole scuffs just after
        // the heel lands.
        const double scuff = bp.Band(n.Next(), 1800, 0.3) * std::exp(-std::pow((t - 0.03) / 0.02, 2.0));
        const double soft = lp.Low(n.Next(), 700) * std::exp(-t * 50.0);
        return heel * 0.8 + scuff * 0.7 + soft * 0.9;
    });
    Master(b, 0.6);
    Fade(b, 0.0005, 0.02);
    return Write(b, "footstep", dir);
}

// The jetpack's burner: a deep roar of filtered noise with a flutter, looped.
bool JetpackThrust(const std::filesystem::path& dir) {
    const double seconds = 1.0;
    Bus b(seconds + 0.15);
    Noise nl(107), nr(109);
    Osc rumble, flutter;
    Svf lpl, lpr, bpl, bpr;
    for (std::size_t i = 0; i < b.Size(); ++i) {
        // The level flutters between 0.6 and 1.0. Both 17 Hz and the 48 Hz rumble complete whole
        // cycles in the one-second loop, so the crossfade has just the noise to hide.
        const double mod = 0.8 + 0.2 * flutter.Sine(17.0);
        // Separate noise for each side makes the roar wide, while the rumble is shared and stays
        // in the centre.
        const double xl = nl.Next(), xr = nr.Next();
        const double roarL = lpl.Low(xl, 700, 0.2) * 1.6 + bpl.Band(xl, 2400, 0.3) * 0.3;
        const double roarR = lpr.Low(xr, 650, 0.2) * 1.6 + bpr.Band(xr, 2300, 0.3) * 0.3;
        const double low = rumble.Sine(48.0) * 0.35;
        b.AddStereo(i, (roarL + low) * mod, (roarR + low) * mod);
    }
    Master(b, 0.65, 1.2);
    CrossfadeLoop(b, seconds);
    return Write(b, "jetpack-thrust", dir);
}

// Money: two bright coin notes.
bool PickupMoney(const std::filesystem::path& dir) {
    Bus b(0.5);
    Bell(b, 0.0, 83, 0.35, -0.2);
    Bell(b, 0.075, 88, 0.4, 0.2);
    Pluck(b, 0.075, 100, 0.08, 0.0);
    Master(b, 0.8);
    // Bell rings for 1.6 s but the bus holds 0.5 s, so this fade brings the cut tail down to zero.
    Fade(b, 0.0005, 0.12);
    return Write(b, "pickup-money", dir);
}

// The briefcase: a latch clack and a rising three-note chime.
bool PickupBriefcase(const std::filesystem::path& dir) {
    Bus b(0.9);
    Noise n(113);
    Svf bp;
    Render(b, 0, 0.05, 0, [&](double t) { return bp.Band(n.Next(), 1900, 0.7) * std::exp(-t * 110.0) * 1.5; });
    const double notes[3] = {67, 71, 74};
    for (int i = 0; i < 3; ++i) Pluck(b, 0.06 + 0.08 * i, notes[i], 0.35, -0.3 + 0.3 * i);
    Bell(b, 0.3, 79, 0.25, 0.0);
    Master(b, 0.8);
    Fade(b, 0.0005, 0.2);
    return Write(b, "pickup-briefcase", dir);
}

// A car door: the handle's click, then the door swinging shut (getting in), or the
// door's thunk, then the latch (getting out).
bool CarDoor(const std::filesystem::path& dir, const std::string& name, bool enter) {
    const double length = 0.6;
    Bus b(length);
    // The oscillator and filter are local to the call, so each latch starts from rest. The seed
    // and frequency tell the two latches apart.
    auto latch = [&](double at, std::uint32_t seed, double hz) {
        Noise n(seed);
        Svf bp;
        Osc o;
        Render(b, at, 0.06, 0.2, [&](double t) {
            return (bp.Band(n.Next(), hz, 0.75) * 1.4 + o.Pulse(hz * 0.5, 0.5) * 0.2) * std::exp(-t * 90.0);
        });
    };
    auto slam = [&](double at, double hz) {
        Osc o;
        Noise n(127);
        Svf lp;
        Render(b, at, 0.4, -0.1, [&](double t) {
            const double body = o.Sine(hz + 50.0 * std::exp(-t * 40.0)) * std::exp(-t * 18.0);
            const double panel = lp.Low(n.Next(), 1200.0 * std::exp(-t * 20.0) + 200.0, 0.4) * std::exp(-t * 25.0);
            return body * 1.2 + panel * 1.3;
        });
    };
    // The order of the two sounds tells getting in from getting out. The slam at 0.22 s would run
    // to 0.62 s, and the bus drops the last 20 ms.
    if (enter) {
        latch(0.0, 131, 2600);
        slam(0.22, 80.0);
    } else {
        slam(0.0, 95.0);
        latch(0.3, 137, 1800);
    }
    Master(b, 0.85, 1.3);
    Fade(b, 0.0005, 0.05);
    return Write(b, name, dir);
}

// A pointer over a button: a faint, short, airy blip (quieter and higher than the click).
bool ButtonHover(const std::filesystem::path& dir) {
    Bus b(0.06);
    Osc o;
    Render(b, 0, 0.06, 0, [&](double t) {
        const double hz = 2300.0 + 600.0 * t / 0.06;
        return o.Sine(hz) * std::min(1.0, t / 0.004) * std::exp(-t / 0.015) * 0.5;
    });
    // The peak set here makes the blip quiet beside the click, which is mastered to 0.8.
    Master(b, 0.35);
    Fade(b, 0.0005, 0.01);
    return Write(b, "button-hover", dir);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: clipgen OUTPUT_DIR\n");
        return 2;
    }
    const std::filesystem::path dir = argv[1];
    std::error_code ec;
    // A directory that already exists is not an error, so the tool can be run again over its
    // earlier output.
    std::filesystem::create_directories(dir, ec);
    if (ec) {
        std::fprintf(stderr, "clipgen: cannot create %s: %s\n", dir.string().c_str(), ec.message().c_str());
        return 1;
    }
    // `&=` evaluates every call, unlike `&&`: one clip that fails does not keep the others from
    // being written, and the exit code still reports it.
    bool ok = true;
    // The last two numbers are the reverb level and the delay in beats. Three quarters of a beat
    // is about 0.40 s at this song's 112 bpm and 0.34 s at the 132 bpm of the next.
    ok &= WriteLoop("menu-music", MenuSong(), dir, 0.9, 0.75);
    ok &= WriteLoop("gameplay-music", GameplaySong(), dir, 0.6, 0.75);
    ok &= LevelComplete(dir);
    ok &= LevelFail(dir);
    ok &= Click(dir);
    ok &= Hurt(dir);
    ok &= Explosion(dir);
    ok &= Gunshot(dir, "pistol-shot", 0.55, 4200, 160, 0.5, 139);
    ok &= Gunshot(dir, "rifle-shot", 0.4, 2800, 110, 0.35, 149);
    ok &= BatSwing(dir);
    ok &= BatHit(dir);
    ok &= ImpactBody(dir);
    ok &= ImpactMetal(dir);
    ok &= ImpactStone(dir);
    // Half of the firing rate must be a whole number of hertz for the one-second loop to close: 30
    // gives partials every 15 Hz, and 50 every 25 Hz.
    ok &= EngineLoop(dir, "engine-car", 30.0, 160.0, 0.15, 151);
    ok &= EngineLoop(dir, "engine-bike", 50.0, 420.0, 0.45, 157);
    ok &= TyreScreech(dir);
    ok &= Horn(dir);
    ok &= Collision(dir);
    ok &= Footstep(dir);
    ok &= JetpackThrust(dir);
    ok &= PickupMoney(dir);
    ok &= PickupBriefcase(dir);
    ok &= CarDoor(dir, "car-enter", true);
    ok &= CarDoor(dir, "car-exit", false);
    ok &= ButtonHover(dir);
    return ok ? 0 : 1;
}
