/*
 * The shared geometry helpers and the fog set-up; all of them work on their arguments alone except
 * SetupFog, which uses the global app context's device, and FormatVec3, which returns one static
 * buffer.
 */
#include "shell/render_helpers.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "platform/device.h"
#include "shell/app_context.h"

const Vector3 g_vec_up(0, 1, 0);
const Vector3 g_vec_zero(0, 0, 0);

namespace {

using platform::kPi;
using platform::kTwoPi;

// A zero-length vector gives the zero vector instead of a division by zero.
Vector3 Unit(const Vector3& v) {
    const float length = platform::Vec3Length(v);
    return length > 0 ? v / length : Vector3();
}

}  // namespace

// The axes are checked first, then the quadrant, with rounded constants for pi and its multiples:
// (1, 1) gives 0.785, (1, -1) gives 3.1415925 - 0.785 = 2.356, (-1, 1) gives 6.28 - 0.785 = 5.495,
// and (0, 0) gives 0.
float AngleFromXY(float x, float y) {
    if (x == 0) return y >= 0 ? 0.0f : 3.1415925f;
    if (y == 0) return x > 0 ? 1.57f : 4.71f;
    if (x > 0 && y > 0) return std::atan(x / y);
    if (x > 0) return 3.1415925f - std::atan(x / std::fabs(y));
    if (y < 0) return 3.1415925f + std::atan(std::fabs(x) / std::fabs(y));
    return 6.28f - std::atan(std::fabs(x) / y);
}

// The larger magnitude plus 5/16 of the smaller: (100, 100) gives 200 - 50 - 25 + 6 = 131, against
// a true 141.
int32_t ApproxDistance2D(int32_t dx, int32_t dy) {
    // 64-bit magnitudes so INT32_MIN does not overflow on negation.
    const int64_t a = std::llabs(int64_t(dx));
    const int64_t b = std::llabs(int64_t(dy));
    const int64_t m = std::min(a, b);
    return int32_t(a + b - (m >> 1) - (m >> 2) + (m >> 4));
}

// The largest magnitude plus 11/32 of the middle plus 1/4 of the smallest, in fixed point with 10
// fraction bits and truncated to a whole number: (3, 4, 0) gives (4096 + 11 * 96) >> 10 = 5.
float ApproxDistance3D(float x, float y, float z) {
    float f[3] = {std::fabs(x), std::fabs(y), std::fabs(z)};
    if (std::isnan(f[0] + f[1] + f[2])) return f[0] + f[1] + f[2];
    std::sort(f, f + 3);
    // Too far for the 64-bit sum (infinity included): the same estimate in floating point.
    if (!(f[2] < 0x1p52f)) return float(double(f[2]) + 11.0 * (double(f[1]) / 32.0) + double(f[0]) / 4.0);
    const int64_t v[3] = {int64_t(f[0] * 1024.0f), int64_t(f[1] * 1024.0f), int64_t(f[2] * 1024.0f)};
    return float((v[2] + 11 * (v[1] >> 5) + (v[0] >> 2)) >> 10);
}

bool RayHitsTriangle(const Vector3& origin, const Vector3& direction, const Vector3& a,
                     const Vector3& b, const Vector3& c) {
    const Vector3 e1 = c - a;
    const Vector3 e2 = b - a;
    const Vector3 p = platform::Vec3Cross(direction, e1);
    float det = platform::Vec3Dot(p, e2);
    Vector3 offset;
    // det is made positive and the offset is flipped with it, so the scaled barycentric weights u
    // and v are tested against 0..det from either side; a det under 0.0001, a nearly parallel
    // line, misses.
    if (det < 0) {
        det = -det;
        offset = a - origin;
    } else {
        offset = origin - a;
    }
    if (det < 0.0001f) return false;
    const float u = platform::Vec3Dot(p, offset);
    if (u < 0 || u > det) return false;
    const Vector3 q = platform::Vec3Cross(offset, e2);
    const float v = platform::Vec3Dot(q, direction);
    return v >= 0 && u + v <= det;
}

bool PointInTriangle(const Vector3& p, const Vector3& a, const Vector3& b, const Vector3& c) {
    const Vector3 ua = Unit(a - p), ub = Unit(b - p), uc = Unit(c - p);
    auto angle = [](const Vector3& x, const Vector3& y) {
        return std::acos(std::clamp(platform::Vec3Dot(x, y), -1.0f, 1.0f));
    };
    const float sum = angle(ua, ub) + angle(ub, uc) + angle(uc, ua);
    // A point inside the triangle and in its plane sees the three corners at angles that sum to 2
    // pi.
    return std::fabs(sum - kTwoPi) <= 0.005f;
}

Vector3* ClosestPointOnSegment(Vector3* out, const Vector3& a, const Vector3& b, const Vector3& p) {
    const Vector3 d = Unit(b - a);
    const float s = platform::Vec3Dot(p - a, d);
    const float length = platform::Vec3Length(b - a);
    if (s < 0)
        *out = a;
    else if (s > length)
        *out = b;
    else
        *out = a + d * s;
    return out;
}

const char* FormatVec3(float x, float y, float z) {
    static char buffer[128];
    snprintf(buffer, sizeof buffer, "X: %.4f Y: %.4f Z: %.4f", double(x), double(y), double(z));
    return buffer;
}

void SetupFog(uint32_t colour, int mode, float start, float end) {
    platform::Device* device = g_app.p_device;
    if (!device) return;
    using platform::RenderState;
    device->SetRenderState(RenderState::FogEnable, true);
    device->SetRenderState(RenderState::FogColor, colour);
    // Start and end are used only in linear mode 3.
    if (mode == 3) {
        device->SetRenderState(RenderState::FogTableMode, platform::FogMode::Linear);
        device->SetRenderStateFloat(RenderState::FogStart, start);
        device->SetRenderStateFloat(RenderState::FogEnd, end);
    } else {
        device->SetRenderState(RenderState::FogTableMode, uint32_t(mode));
        device->SetRenderStateFloat(RenderState::FogDensity, 0.66f);
    }
}
