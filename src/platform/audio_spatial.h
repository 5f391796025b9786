#pragma once
// The 3D model of positional sounds: Direct3D-style inverse-distance attenuation (rolloff 1)
// between a source's minimum and maximum distance, and a pan taken from where the source lies
// relative to the listener's right.
#include "platform/math.h"

namespace platform {

inline constexpr float kDefaultMinDistance = 1.0f;
inline constexpr float kDefaultMaxDistance = 1000000000.0f;

struct AudioListener {
    Vector3 position;
    Vector3 front{0, 0, 1};
    Vector3 top{0, 1, 0};
};

struct AudioSource {
    Vector3 position;
    float min_distance = kDefaultMinDistance;
    float max_distance = kDefaultMaxDistance;
};

// gain 0..1; pan -1 (all left) .. 1 (all right).
struct AudioMix {
    float gain = 1;
    float pan = 0;
    bool operator==(const AudioMix& o) const { return gain == o.gain && pan == o.pan; }
};

AudioMix SpatialMix(const AudioListener& listener, const AudioSource& source);

// The gains of the two sides for a mix: the far side fades out as the pan moves away from it,
// the near side keeps the full gain (a centred sound plays at its gain on both sides).
void MixToSideGains(const AudioMix& mix, float* left, float* right);

}  // namespace platform
