#include "platform/audio_spatial.h"

#include <algorithm>
#include <cmath>

namespace platform {
AudioMix SpatialMix(const AudioListener& listener, const AudioSource& source) {
    AudioMix mix;
    const Vector3 to_source = source.position - listener.position;
    const float distance = Vec3Length(to_source);

    const float min_distance = std::max(source.min_distance, 0.0f);
    const float max_distance = std::max(source.max_distance, min_distance);
    // Inside the minimum distance the sound plays at full gain; beyond the maximum it stops
    // getting quieter.
    const float clamped = std::clamp(distance, min_distance, max_distance);
    if (clamped > 0 && clamped > min_distance) mix.gain = min_distance / clamped;

    // Left-handed: with the top up and the front ahead, top x front points right.
    const Vector3 right = Vec3Cross(listener.top, listener.front);
    const float right_length = Vec3Length(right);
    if (distance > 1e-6f && right_length > 1e-6f) {
        mix.pan = std::clamp(Vec3Dot(to_source, right) / (distance * right_length), -1.0f, 1.0f);
    }
    return mix;
}

void MixToSideGains(const AudioMix& mix, float* left, float* right) {
    *left = mix.gain * std::min(1.0f, 1.0f - mix.pan);
    *right = mix.gain * std::min(1.0f, 1.0f + mix.pan);
}

}  // namespace platform
