#pragma once
// Values of a particle script: numbers, ranges of numbers, vectors and colours, and the parsers
// of the compiler that read them from the token list. Every syntax error is thrown as a
// ParticleScriptError holding the message the emitter reports.
#include <cstdint>
#include <string>
#include <string_view>

#include "particles/particle_token.h"
#include "platform/math.h"

struct ParticleScriptError {
    std::string text;
};

[[noreturn]] void ThrowParticleError(const char* text);

struct ParticleRange {
    float f_min = 0;
    float f_max = 0;
};
struct ParticleVectorRange {
    platform::Vector3 vec_min;
    platform::Vector3 vec_max;
};
struct ParticleColorRange {
    platform::ColorValue col_min;
    platform::ColorValue col_max;
};

// The longest leading decimal floating-point number of the text (sign, digits, fraction,
// exponent), 0 when there is none. Hexadecimal, "inf" and "nan" are not numbers here.
float ParticleNumberValue(std::string_view text);
// Truncation toward zero that saturates at the int32 limits; NaN gives 0.
int32_t TruncateToInt(float value);
int64_t TruncateToInt64(float value);

// The token at it; "Unexpected end-of-file." when there is none.
const CParticleToken& CurrentToken(ParticleTokenIt it, ParticleTokenIt end);
// Steps to the next token and returns it; "Unexpected end-of-file." when there is none.
const CParticleToken& NextToken(ParticleTokenIt& it, ParticleTokenIt end);

// Each reads a value starting at it and leaves it on the first token after the value.
void ParseRangeNumber(ParticleRange& out, ParticleTokenIt& it, ParticleTokenIt end);
void ParseRangeVector(ParticleVectorRange& out, ParticleTokenIt& it, ParticleTokenIt end);
void ParseRangeColor(ParticleColorRange& out, ParticleTokenIt& it, ParticleTokenIt end);
// A blend-mode name; its Direct3D blend code.
void ParseBlendMode(int32_t& out, ParticleTokenIt& it, ParticleTokenIt end);
// "[fade so] at <range>", "initial" or "[fade so] final".
void ParseTimeSpec(ParticleRange& time, bool& fade, float initial_time, float final_time, ParticleTokenIt& it,
                   ParticleTokenIt end);
