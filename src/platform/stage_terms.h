#pragma once
// The texture stages' colour and alpha operations as numbers a program evaluates: every
// operation Direct3D offers is L + P * Q (or L + 4 (P . Q) for the dot product), where L, P and
// Q are weighted sums of the stage's inputs. The weights carry which argument each operation
// reads, the complement and alpha-replicate modifiers, the texture factor and the operation's
// scale and bias, so one program serves every combination of operations and arguments.
#include <array>
#include <cstdint>

#include "platform/device_base.h"

namespace platform {

// The inputs a term weighs, in the order of its weights: the colour itself, then the alpha
// spread over red, green and blue (the alpha-replicate modifier and the blend operations).
enum StageInput : uint32_t {
    kInputDiffuse, kInputCurrent, kInputTexture, kInputSpecular,
    kInputDiffuseAlpha, kInputCurrentAlpha, kInputTextureAlpha,
    kInputConstant, kInputCount
};

// A weighted sum: weights[input] is (red, green, blue, alpha); red, green and blue come from the
// colour arguments, alpha from the alpha arguments.
struct StageTerm {
    std::array<std::array<float, 4>, kInputCount> weights{};
};

struct StageTerms {
    StageTerm l, p, q;
    // 1 where the result is the dot product of P and Q (for each of red, green, blue, alpha).
    std::array<float, 4> dot3{};
};

// The stages that draw: those before the first whose colour operation is off, at most `units`.
uint32_t ActiveStages(const DeviceStateBlock& state, uint32_t units);

// The terms of one stage from its operations, arguments and the texture factor (0xAARRGGBB).
StageTerms BuildStageTerms(const std::array<uint32_t, kTextureStageStateCount>& stage, uint32_t texture_factor);

// What a stage gives from its inputs (each R, G, B, A in 0..1), as the programs compute it.
std::array<float, 4> EvaluateStageTerms(const StageTerms& terms, const std::array<float, 4>& diffuse,
                                        const std::array<float, 4>& current, const std::array<float, 4>& texture,
                                        const std::array<float, 4>& specular);

}  // namespace platform
