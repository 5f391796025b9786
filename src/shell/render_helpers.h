#pragma once
// Small geometry the engine shares (interpolation, headings, fast distance estimates, rays
// against triangles), the fog set-up and picking of things along a ray.
#include <cstdint>

#include "platform/math.h"

class CThing;
class CThingList;

using platform::Vector3;

extern const Vector3 g_vec_up;    // (0, 1, 0)
extern const Vector3 g_vec_zero;  // (0, 0, 0)

// The parameter record of thing message 3 (pick query). Visuals that can be picked test
// themselves and keep the nearest hit here.
struct PickRayQuery {
    const Vector3* p_origin = nullptr;
    const Vector3* p_direction = nullptr;  // unit length
    const Vector3* p_end = nullptr;
    int32_t i_value = 0;                   // passed through from the caller
    Vector3* p_hit_point = nullptr;
    float f_best_distance = 0;
    CThing* p_best = nullptr;
    void* p_data = nullptr;                // passed through (the mouse cursor's screen position)
};

// Defined here, as every moving thing runs them several times a step.
inline float Lerp(float a, float b, float t) { return a - (a - b) * t; }
inline Vector3* LerpVec3(Vector3* out, const Vector3& a, const Vector3& b, float t) {
    *out = Vector3(Lerp(a.x, b.x, t), Lerp(a.y, b.y, t), Lerp(a.z, b.z, t));
    return out;
}
// Along the shorter arc; the result is not wrapped into 0..2 pi.
inline float LerpAngle(float a, float b, float t) {
    using platform::kPi;
    using platform::kTwoPi;
    if (a > b) {
        if (b + kTwoPi - a >= kPi) return a - t * (a - b);
        return a - t * (a - (b + kTwoPi));
    }
    if (a + kTwoPi - b < kPi) a += kTwoPi;
    return a - t * (a - b);
}
inline void StepToward(float* v, float target, float step) {
    if (*v == target) return;
    if (*v > target) {
        *v -= step;
        if (*v < target) *v = target;
    } else {
        *v += step;
        if (*v > target) *v = target;
    }
}
// Heading of (x, y) measured from +y towards +x, by quadrant.
float AngleFromXY(float x, float y);
int32_t ApproxDistance2D(int32_t dx, int32_t dy);
float ApproxDistance3D(float x, float y, float z);
// Whether the whole line through origin along direction crosses the triangle, from either side.
bool RayHitsTriangle(const Vector3& origin, const Vector3& direction, const Vector3& a,
                     const Vector3& b, const Vector3& c);
bool PointInTriangle(const Vector3& p, const Vector3& a, const Vector3& b, const Vector3& c);
Vector3* ClosestPointOnSegment(Vector3* out, const Vector3& a, const Vector3& b, const Vector3& p);
// "X: %.4f Y: %.4f Z: %.4f" in a static buffer that the next call overwrites.
const char* FormatVec3(float x, float y, float z);

// Fog on the context's device: mode 3 linear with start and end, others exponential (density
// 0.66). Nothing without a device.
void SetupFog(uint32_t colour, int mode, float start, float end);

// Sends the pick query along from..to to the things of the type (-1 every thing); the nearest
// hit thing's id, or 0. distance and point are written only on a hit.
int32_t PickAlongRay(CThingList* list, const Vector3& from, const Vector3& to, int32_t type,
                     float* distance, int32_t value, Vector3* point, void* data);
