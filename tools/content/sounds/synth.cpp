#include "synth.h"

#include <cmath>

namespace soundgen {
namespace {

constexpr float kTwoPi = 6.28318530718f;

// A repeatable noise source, so every build writes the same files.
class Noise {
public:
    float Next() {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        return float(state_ & 0xffff) / 32768.0f - 1.0f;
    }

private:
    uint32_t state_ = 0x2545f491u;
};

int Samples(float seconds) { return int(seconds * float(kRate)); }

// A sine whose pitch glides exponentially from `from` to `to` Hz, with an exponential decay.
std::vector<float> Glide(float seconds, float from, float to, float decay_per_second, float level) {
    std::vector<float> out(size_t(Samples(seconds)));
    float phase = 0;
    for (size_t i = 0; i < out.size(); ++i) {
        const float t = float(i) / float(kRate);
        const float f = from * std::pow(to / from, t / seconds);
        phase += kTwoPi * f / float(kRate);
        out[i] = level * std::sin(phase) * std::exp(-decay_per_second * t);
    }
    return out;
}

// Noise through a one-pole low-pass filter (smaller `smooth` is darker).
std::vector<float> Rumble(float seconds, float smooth, float decay_per_second, float level) {
    std::vector<float> out(size_t(Samples(seconds)));
    Noise noise;
    float y = 0;
    for (size_t i = 0; i < out.size(); ++i) {
        const float t = float(i) / float(kRate);
        y += smooth * (noise.Next() - y);
        out[i] = level * y * std::exp(-decay_per_second * t);
    }
    return out;
}

void MixInto(std::vector<float>& into, const std::vector<float>& add, size_t at = 0) {
    if (into.size() < at + add.size()) into.resize(at + add.size());
    for (size_t i = 0; i < add.size(); ++i) into[at + i] += add[i];
}

// Short fades at both ends so no file starts or stops with a click of its own.
std::vector<float> Faded(std::vector<float> s) {
    const size_t n = std::min(s.size() / 2, size_t(Samples(0.004f)));
    for (size_t i = 0; i < n; ++i) {
        const float g = float(i) / float(n);
        s[i] *= g;
        s[s.size() - 1 - i] *= g;
    }
    return s;
}

// A small two-stroke engine: one decaying pulse per firing, the firing rate gliding from
// `from` to `to` per second, over a bed of dark noise. With equal rates and a whole number
// of firings it loops without a seam.
std::vector<float> Engine(float seconds, float from, float to, float level) {
    std::vector<float> out(size_t(Samples(seconds)));
    Noise noise;
    float phase = 0, hum = 0;
    for (size_t i = 0; i < out.size(); ++i) {
        const float t = float(i) / float(kRate);
        const float rate = from + (to - from) * (t / seconds);
        phase += rate / float(kRate);
        if (phase >= 1) phase -= 1;
        const float pulse = std::exp(-phase * 9.0f) * std::sin(kTwoPi * phase * 3.0f);
        hum += 0.05f * (noise.Next() - hum);
        out[i] = level * (0.8f * pulse + 0.6f * hum * (1.0f - phase));
    }
    return out;
}

std::vector<float> Click() { return Faded(Glide(0.03f, 1800, 1500, 160, 0.6f)); }
std::vector<float> Click2() { return Faded(Glide(0.04f, 1100, 900, 110, 0.6f)); }
std::vector<float> Click3() {
    std::vector<float> s = Glide(0.02f, 2400, 2200, 200, 0.5f);
    MixInto(s, Glide(0.02f, 2600, 2400, 200, 0.4f), size_t(Samples(0.05f)));
    return Faded(s);
}
std::vector<float> Pop() { return Faded(Glide(0.09f, 650, 140, 35, 0.8f)); }
std::vector<float> Bounce() {
    std::vector<float> s = Glide(0.16f, 140, 70, 25, 0.9f);
    MixInto(s, Rumble(0.03f, 0.5f, 120, 0.4f));
    return Faded(s);
}
std::vector<float> Drop() { return Faded(Glide(0.35f, 900, 200, 7, 0.6f)); }
std::vector<float> Fall() { return Faded(Glide(0.8f, 1500, 300, 1.5f, 0.4f)); }
std::vector<float> Explode() {
    std::vector<float> s = Rumble(1.4f, 0.08f, 3.0f, 1.3f);
    MixInto(s, Glide(1.0f, 60, 35, 3.5f, 0.5f));
    MixInto(s, Rumble(0.08f, 0.9f, 40, 0.6f));
    return Faded(s);
}
std::vector<float> Fire() {
    std::vector<float> s = Rumble(1.0f, 0.03f, 0, 0.9f);
    Noise crackle;
    for (int k = 0; k < 24; ++k) {
        const size_t at = size_t((crackle.Next() * 0.5f + 0.5f) * float(Samples(0.95f)));
        MixInto(s, Rumble(0.012f, 0.7f, 300, 0.5f), at);
    }
    return Faded(s);
}
std::vector<float> Roll() { return Rumble(0.6f, 0.04f, 0, 1.2f); }
// A pull start that fills the mower's start state (2700 ms): a few slow turns of the engine,
// then it catches and runs up to the rate the running loop goes on with.
std::vector<float> MowStart() {
    std::vector<float> s = Engine(0.9f, 5, 9, 0.5f);
    const std::vector<float> catching = Engine(1.8f, 9, 40, 0.7f);
    s.insert(s.end(), catching.begin(), catching.end());
    return Faded(s);
}
// 40 firings in one second: seamless when looped.
std::vector<float> MowLoop() { return Engine(1.0f, 40, 40, 0.7f); }
std::vector<float> MowStop() {
    std::vector<float> s = Engine(1.0f, 40, 8, 0.7f);
    for (size_t i = 0; i < s.size(); ++i) s[i] *= 1.0f - float(i) / float(s.size());
    return Faded(s);
}

// A crack followed by a long, low roll.
std::vector<float> Thunder() {
    std::vector<float> s = Rumble(3.0f, 0.02f, 1.1f, 1.2f);
    MixInto(s, Rumble(0.15f, 0.8f, 18, 0.9f));
    MixInto(s, Glide(2.5f, 45, 30, 1.2f, 0.5f), size_t(Samples(0.1f)));
    return Faded(s);
}
// The gnome's squeak: a quick rising chirp, twice.
std::vector<float> Squeak() {
    std::vector<float> s = Glide(0.09f, 900, 2200, 12, 0.5f);
    MixInto(s, Glide(0.09f, 1000, 2600, 12, 0.45f), size_t(Samples(0.11f)));
    return Faded(s);
}
// A rising three-note fanfare when a lawn is done.
std::vector<float> Done() {
    std::vector<float> s = Glide(0.18f, 523, 523, 4, 0.5f);
    MixInto(s, Glide(0.18f, 659, 659, 4, 0.5f), size_t(Samples(0.16f)));
    MixInto(s, Glide(0.5f, 784, 784, 3, 0.55f), size_t(Samples(0.32f)));
    return Faded(s);
}
// Steady rain, two seconds that loop without a seam.
std::vector<float> Rain() { return Rumble(2.0f, 0.6f, 0, 0.35f); }

}  // namespace

const std::vector<Effect>& Effects() {
    static const std::vector<Effect> effects = {
        {"bounce.wav", Bounce},   {"click.wav", Click},         {"click2.wav", Click2},
        {"click3.wav", Click3},   {"drop.wav", Drop},           {"explode.wav", Explode},
        {"fall.wav", Fall},       {"fire.wav", Fire},           {"mow_loop1.wav", MowLoop},
        {"mow_start1.wav", MowStart}, {"mow_stop1.wav", MowStop}, {"pop.wav", Pop},
        {"rain.wav", Rain},       {"roll.wav", Roll},           {"squeak.wav", Squeak},
        {"thunder.wav", Thunder}, {"done.wav", Done},
    };
    return effects;
}

}  // namespace soundgen
