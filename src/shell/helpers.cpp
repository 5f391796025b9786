/*
 * Small numeric helpers: draws from the platform's current random generator scaled into ranges,
 * two string hashes, and inclusive range tests with clamps that report whether they moved the
 * value.
 */
#include "shell/helpers.h"

#include <cmath>

#include "platform/clock.h"
#include "platform/random.h"

namespace {
constexpr float kRandomScale = 1.0f / 32767.0f;
int32_t Draw() { return platform::CurrentRandom().Next15(); }
}  // namespace

void SeedRandom() { platform::CurrentRandom().Seed(platform::TickCount()); }

// The 1/32767 scale puts a draw of 32767 exactly on b, so both a and b can come out.
float RandomFloat(float a, float b) { return a + float(Draw()) * kRandomScale * (b - a); }

float RandomFloatTo(float max) { return RandomFloat(0, max); }

float RandomFloatBetween(float a, float b) {
    if (a == b) return a;
    return a + float(Draw()) * kRandomScale * std::fabs(b - a);
}

int32_t RandomInt(int32_t a, int32_t b) {
    // A b of 0 returns 0 whatever a is.
    if (b == 0) return 0;
    if (a == b) return a;
    // Divisor 32768 so the top draw (32767) never yields b + 1; 64-bit so wide spans do not wrap.
    const int64_t span = int64_t(b) - int64_t(a) + 1;
    // Example: a=1, b=6 gives span 6; a draw of 0 yields 1, and 32767 yields 1 + 196602/32768 = 1
    // + 5 = 6.
    return int32_t(int64_t(a) + (int64_t(Draw()) * span) / 32768);
}

int32_t HashString(const char* text) {
    uint32_t h = 0;
    // Each character is sign-extended before mixing. For "ab": 97, then (97 << 2) ^ 98 = 388 ^ 98
    // = 486.
    for (const char* p = text; *p; ++p) h = (h << 2) ^ uint32_t(int32_t(int8_t(*p)));
    return int32_t(h);
}

int32_t HashStringWeighted(const char* text) {
    uint32_t h = 0;
    // Weighted by the square of the position, so the first character adds only 128: "ab" gives 128
    // + (98 + 128) = 354.
    for (uint32_t i = 0; text[i]; ++i) h += i * i * uint32_t(int32_t(int8_t(text[i]))) + 128u;
    return int32_t(h);
}

bool InRange(int32_t v, int32_t lo, int32_t hi) { return lo <= v && v <= hi; }
bool InRangeF(float v, float lo, float hi) { return lo <= v && v <= hi; }

bool ClampInt(int32_t* v, int32_t lo, int32_t hi) {
    if (InRange(*v, lo, hi)) return false;
    if (*v < lo) *v = lo;
    if (*v > hi) *v = hi;
    return true;
}

bool ClampFloat(float* v, float lo, float hi) {
    if (InRangeF(*v, lo, hi)) return false;
    // NaN compares false with every bound and would pass through for good.
    if (*v < lo || *v != *v) *v = lo;
    if (*v > hi) *v = hi;
    return true;
}
