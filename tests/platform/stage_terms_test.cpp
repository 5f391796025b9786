// The stage operations as weighted sums give what Direct3D's own formulas give, for every
// operation, argument and modifier the stages accept.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>

#include "platform/stage_terms.h"

using namespace platform;

namespace {

using Rgba = std::array<float, 4>;

// Inputs with no two channels alike, so a wrong channel or source shows.
const Rgba kDiffuse{0.9f, 0.5f, 0.2f, 0.6f};
// kCurrent stands for the previous stage's output. Its alpha, 0.25, is what a stage must pass on
// when its own alpha result is not used.
const Rgba kCurrent{0.3f, 0.7f, 0.4f, 0.25f};
const Rgba kTexture{0.6f, 0.1f, 0.8f, 0.35f};
const Rgba kSpecular{0.15f, 0.45f, 0.05f, 1.0f};
// The Blend and Lerp cases below read this factor's alpha. 0x80 / 255 gives about 0.502, which is
// not any input's alpha, so a mix-up between sources shows in the result.
constexpr uint32_t kFactor = 0x80336699u;  // alpha 0x80, red 0x33, green 0x66, blue 0x99

// Unpacks kFactor into the same red, green, blue, alpha order the Rgba inputs use, with index 3 as
// alpha. Each byte is divided by 255, so 0x33 becomes 0.2.
Rgba FactorColor() { return {0x33 / 255.0f, 0x66 / 255.0f, 0x99 / 255.0f, 0x80 / 255.0f}; }

// An argument's value as Direct3D reads it, for channel c (3 is alpha).
float Arg(uint32_t arg, int c, bool alpha_op) {
    Rgba v;
    // Only the select bits choose the source. Any selector not listed, Current included, falls to
    // kCurrent, so an argument word of 0 reads the current colour.
    switch (arg & TextureArg::SelectMask) {
        case TextureArg::Diffuse: v = kDiffuse; break;
        case TextureArg::Texture: v = kTexture; break;
        case TextureArg::TFactor: v = FactorColor(); break;
        case TextureArg::Specular: v = kSpecular; break;
        default: v = kCurrent; break;
    }
    // An alpha operation reads alpha for every slot. AlphaReplicate gives a colour channel the
    // source's alpha as well. For channel 0, Current | AlphaReplicate reads 0.25 instead of 0.3.
    float x = (alpha_op || (arg & TextureArg::AlphaReplicate)) ? v[3] : v[c];
    // Complement is applied after the replicate. Current | AlphaReplicate | Complement therefore
    // gives 1 - 0.25 = 0.75 on every channel.
    if (arg & TextureArg::Complement) x = 1.0f - x;
    return x;
}

// Applied once to each reference result, so the expected value matches a stage output limited to
// 0..1.
float Clamp(float x) { return std::fmin(1.0f, std::fmax(0.0f, x)); }

using Formula = std::function<float(float a0, float a1, float a2, int c, bool alpha_op)>;

// Pairs an operation with its reference formula over already resolved argument values. The channel
// and alpha flag are passed in, but no formula in kOps reads them.
struct OpCase {
    const char* name;
    TextureOp op;
    Formula formula;
};

// The Blend*Alpha entries weight by the alpha of a fixed input (diffuse, texture, factor or
// current), not by an argument. Their weights therefore stay the same across argument sets, and
// only a1 and a2 vary.
const OpCase kOps[] = {
    {"SelectArg1", TextureOp::SelectArg1, [](float, float a1, float, int, bool) { return a1; }},
    {"SelectArg2", TextureOp::SelectArg2, [](float, float, float a2, int, bool) { return a2; }},
    {"Modulate", TextureOp::Modulate, [](float, float a1, float a2, int, bool) { return a1 * a2; }},
    {"Modulate2x", TextureOp::Modulate2x, [](float, float a1, float a2, int, bool) { return 2 * a1 * a2; }},
    {"Modulate4x", TextureOp::Modulate4x, [](float, float a1, float a2, int, bool) { return 4 * a1 * a2; }},
    {"Add", TextureOp::Add, [](float, float a1, float a2, int, bool) { return a1 + a2; }},
    {"AddSigned", TextureOp::AddSigned, [](float, float a1, float a2, int, bool) { return a1 + a2 - 0.5f; }},
    {"AddSigned2x", TextureOp::AddSigned2x, [](float, float a1, float a2, int, bool) { return 2 * (a1 + a2 - 0.5f); }},
    {"Subtract", TextureOp::Subtract, [](float, float a1, float a2, int, bool) { return a1 - a2; }},
    {"AddSmooth", TextureOp::AddSmooth, [](float, float a1, float a2, int, bool) { return a1 + a2 - a1 * a2; }},
    {"BlendDiffuseAlpha", TextureOp::BlendDiffuseAlpha,
     [](float, float a1, float a2, int, bool) { return a1 * kDiffuse[3] + a2 * (1 - kDiffuse[3]); }},
    {"BlendTextureAlpha", TextureOp::BlendTextureAlpha,
     [](float, float a1, float a2, int, bool) { return a1 * kTexture[3] + a2 * (1 - kTexture[3]); }},
    {"BlendFactorAlpha", TextureOp::BlendFactorAlpha,
     [](float, float a1, float a2, int, bool) { return a1 * FactorColor()[3] + a2 * (1 - FactorColor()[3]); }},
    {"BlendCurrentAlpha", TextureOp::BlendCurrentAlpha,
     [](float, float a1, float a2, int, bool) { return a1 * kCurrent[3] + a2 * (1 - kCurrent[3]); }},
    {"BlendTextureAlphaPm", TextureOp::BlendTextureAlphaPm,
     [](float, float a1, float a2, int, bool) { return a1 + a2 * (1 - kTexture[3]); }},
    {"MultiplyAdd", TextureOp::MultiplyAdd, [](float a0, float a1, float a2, int, bool) { return a0 + a1 * a2; }},
    {"Lerp", TextureOp::Lerp, [](float a0, float a1, float a2, int, bool) { return a0 * a1 + (1 - a0) * a2; }},
};

// The modulate-and-add operations read arg1's alpha beside its colour.
struct ColorOnlyCase {
    const char* name;
    TextureOp op;
    // Takes whole colours rather than single values, because these formulas mix arg1's alpha into
    // each colour channel.
    std::function<float(const Rgba& a1, const Rgba& a2, int c)> formula;
};

// These operations are defined for colour only. The test pairs each one with a SelectArg1 alpha
// operation.
const ColorOnlyCase kColorOnly[] = {
    {"ModulateAlphaAddColor", TextureOp::ModulateAlphaAddColor,
     [](const Rgba& a1, const Rgba& a2, int c) { return a1[c] + a1[3] * a2[c]; }},
    {"ModulateColorAddAlpha", TextureOp::ModulateColorAddAlpha,
     [](const Rgba& a1, const Rgba& a2, int c) { return a1[c] * a2[c] + a1[3]; }},
    {"ModulateInvAlphaAddColor", TextureOp::ModulateInvAlphaAddColor,
     [](const Rgba& a1, const Rgba& a2, int c) { return (1 - a1[3]) * a2[c] + a1[c]; }},
    {"ModulateInvColorAddAlpha", TextureOp::ModulateInvColorAddAlpha,
     [](const Rgba& a1, const Rgba& a2, int c) { return (1 - a1[c]) * a2[c] + a1[3]; }},
};

// Every other stage state stays 0 in the zero-initialised array. Entries are indexed by the enum's
// numeric value.
std::array<uint32_t, kTextureStageStateCount> Stage(TextureOp color_op, uint32_t c0, uint32_t c1, uint32_t c2,
                                                    TextureOp alpha_op, uint32_t al0, uint32_t al1, uint32_t al2) {
    std::array<uint32_t, kTextureStageStateCount> s{};
    s[uint32_t(TextureStageState::ColorOp)] = uint32_t(color_op);
    s[uint32_t(TextureStageState::ColorArg0)] = c0;
    s[uint32_t(TextureStageState::ColorArg1)] = c1;
    s[uint32_t(TextureStageState::ColorArg2)] = c2;
    s[uint32_t(TextureStageState::AlphaOp)] = uint32_t(alpha_op);
    s[uint32_t(TextureStageState::AlphaArg0)] = al0;
    s[uint32_t(TextureStageState::AlphaArg1)] = al1;
    s[uint32_t(TextureStageState::AlphaArg2)] = al2;
    return s;
}

Rgba Evaluate(const std::array<uint32_t, kTextureStageStateCount>& stage) {
    // The inputs are passed in the order diffuse, current, texture, specular, and the factor is
    // fixed at kFactor for every test here.
    return EvaluateStageTerms(BuildStageTerms(stage, kFactor), kDiffuse, kCurrent, kTexture, kSpecular);
}

}  // namespace

// Every operation on both channels, with arguments that differ between them and modifiers on
// each slot in turn.
TEST(StageTerms, EveryOperationMatchesItsFormula) {
    namespace A = TextureArg;
    // Set 0 has no modifiers. Each later set puts Complement or AlphaReplicate, or both, on a
    // different slot, so each slot is tried with each modifier.
    const std::array<std::array<uint32_t, 3>, 4> arg_sets = {{
        {A::Current, A::Texture, A::Diffuse},
        {A::Diffuse | A::Complement, A::TFactor, A::Specular},
        {A::Texture | A::AlphaReplicate, A::Diffuse | A::Complement, A::Current | A::AlphaReplicate},
        {A::TFactor | A::Complement, A::Current | A::AlphaReplicate | A::Complement, A::Texture},
    }};
    for (const OpCase& op : kOps) {
        for (size_t set = 0; set < arg_sets.size(); ++set) {
            const auto& ca = arg_sets[set];
            // The alpha arguments come from the next set, so colour and alpha never share one. Set
            // 3 wraps round to set 0.
            const auto& aa = arg_sets[(set + 1) % arg_sets.size()];
            // The same operation drives both the colour and the alpha halves of the stage.
            const Rgba got = Evaluate(Stage(op.op, ca[0], ca[1], ca[2], op.op, aa[0], aa[1], aa[2]));
            for (int c = 0; c < 4; ++c) {
                const bool alpha = c == 3;
                const auto& a = alpha ? aa : ca;
                const float want =
                    Clamp(op.formula(Arg(a[0], c, alpha), Arg(a[1], c, alpha), Arg(a[2], c, alpha), c, alpha));
                EXPECT_NEAR(got[c], want, 1e-5f) << op.name << " argument set " << set << " channel " << c;
            }
        }
    }
}

TEST(StageTerms, ModulateAndAddOperationsReadTheFirstArgumentsAlpha) {
    namespace A = TextureArg;
    const Rgba a2 = kDiffuse;
    for (const ColorOnlyCase& op : kColorOnly) {
        const Rgba got = Evaluate(Stage(op.op, 0, A::Texture, A::Diffuse, TextureOp::SelectArg1, 0, A::Current, 0));
        // Only red, green and blue are checked. For example, ModulateAlphaAddColor on red gives
        // 0.6 + 0.35 * 0.9 = 0.915.
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(got[c], Clamp(op.formula(kTexture, a2, c)), 1e-5f) << op.name << c;
        // The alpha half is SelectArg1 of Current, so alpha must stay 0.25.
        EXPECT_NEAR(got[3], kCurrent[3], 1e-5f) << op.name;
    }
}

// The dot product fills all four channels, whatever the alpha operation says.
TEST(StageTerms, DotProductFillsAlphaToo) {
    namespace A = TextureArg;
    // The alpha operation selects diffuse alpha (0.6), yet every channel is expected to hold the
    // dot product.
    const Rgba got = Evaluate(Stage(TextureOp::DotProduct3, 0, A::Texture, A::Diffuse, TextureOp::SelectArg1, 0, A::Diffuse, 0));
    float dot = 0;
    // Each channel is biased by 0.5 before multiplying: 0.1 * 0.4 + (-0.4) * 0 + 0.3 * (-0.3) =
    // -0.05. Four times that is -0.2, which clamps to 0 on all four channels.
    for (int c = 0; c < 3; ++c) dot += (kTexture[c] - 0.5f) * (kDiffuse[c] - 0.5f);
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(got[c], Clamp(4 * dot), 1e-5f) << c;
}

TEST(StageTerms, AlphaOperationOffPassesTheCurrentAlphaOn) {
    namespace A = TextureArg;
    // The alpha argument is Texture (0.35), but with the operation disabled the expected alpha is
    // current's 0.25, so the argument is ignored.
    const Rgba got = Evaluate(Stage(TextureOp::SelectArg1, 0, A::Texture, 0, TextureOp::Disable, 0, A::Texture, 0));
    EXPECT_NEAR(got[0], kTexture[0], 1e-6f);
    EXPECT_NEAR(got[3], kCurrent[3], 1e-6f);
}

// Results outside 0..1 are clamped at the stage, as Direct3D clamps each stage's output.
TEST(StageTerms, ResultsAreClampedAtTheStage) {
    namespace A = TextureArg;
    // Modulate4x squares diffuse red, and the alpha half subtracts texture alpha from current
    // alpha. Each result lands outside 0..1 and is clamped exactly to a bound, so an exact float
    // comparison is used.
    const Rgba add = Evaluate(Stage(TextureOp::Modulate4x, 0, A::Diffuse, A::Diffuse, TextureOp::Subtract, 0, A::Current, A::Texture));
    EXPECT_FLOAT_EQ(add[0], 1.0f);  // 4 * 0.81
    EXPECT_FLOAT_EQ(add[3], 0.0f);  // 0.25 - 0.35
}

TEST(StageTerms, ActiveStagesEndAtTheFirstThatIsOff) {
    DeviceStateBlock state = DeviceStateBlock::Defaults();
    // The defaults leave one stage on, so the count stops at stage 1.
    EXPECT_EQ(ActiveStages(state, 8), 1u);
    state.stage_states[1][uint32_t(TextureStageState::ColorOp)] = uint32_t(TextureOp::Modulate);
    state.stage_states[3][uint32_t(TextureStageState::ColorOp)] = uint32_t(TextureOp::Modulate);
    // Stage 3 is on, but stage 2 is still off, so counting stops at 2.
    EXPECT_EQ(ActiveStages(state, 8), 2u);
    // The second argument caps the count.
    EXPECT_EQ(ActiveStages(state, 1), 1u);
    state.stage_states[0][uint32_t(TextureStageState::ColorOp)] = uint32_t(TextureOp::Disable);
    // With stage 0 off the count is 0, even though stages 1 and 3 are set.
    EXPECT_EQ(ActiveStages(state, 8), 0u);
}
