#pragma once
// The vertex the animated models blend into their shared dynamic buffers: position, normal and
// one texture-coordinate pair (vertex format 0x112), 32 bytes.
#include <cstdint>

#include "platform/math.h"

struct ModelVertex {
    platform::Vector3 position;
    platform::Vector3 normal;
    float u = 0;
    float v = 0;
};
static_assert(sizeof(ModelVertex) == 32, "the shared model buffers use a stride of 32");

// Position + normal + one texture set.
inline constexpr uint32_t kModelVertexFormat = 0x112;
inline constexpr uint32_t kModelVertexStride = 32;

// Blends two positions; blend 0 gives a, 1 gives b.
inline platform::Vector3 BlendPositions(const platform::Vector3& a, const platform::Vector3& b,
                                        float blend) {
    return a + (b - a) * blend;
}

// x wrapped into [0, n); n must be above 0.
inline int32_t WrapIndex(int64_t x, int32_t n) {
    int64_t r = x % n;
    if (r < 0) r += n;
    return static_cast<int32_t>(r);
}
