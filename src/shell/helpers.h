#pragma once
// Random numbers, string hashes, range tests and clamps shared by every subsystem.
#include <cstdint>

void SeedRandom();
float RandomFloat(float a, float b);
float RandomFloatTo(float max);
float RandomFloatBetween(float a, float b);
int32_t RandomInt(int32_t a, int32_t b);

int32_t HashString(const char* text);
int32_t HashStringWeighted(const char* text);

bool InRange(int32_t v, int32_t lo, int32_t hi);
bool InRangeF(float v, float lo, float hi);
bool ClampInt(int32_t* v, int32_t lo, int32_t hi);
// True when *v was outside [lo, hi] and was moved to the nearer bound; NaN becomes lo.
bool ClampFloat(float* v, float lo, float hi);
