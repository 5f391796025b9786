#include "platform/stage_terms.h"

#include <algorithm>

namespace platform {

namespace {

// The channels an operation writes: the colour operation red, green and blue, the alpha one alpha.
struct Channels {
    uint32_t first, last;
};
constexpr Channels kColor{0, 2}, kAlpha{3, 3};

// Adds k times an argument to a term, for the channels given.
void AddArg(StageTerm* term, uint32_t arg, Channels channels, float k, uint32_t texture_factor) {
    const uint32_t select = arg & TextureArg::SelectMask;
    const bool replicate = (arg & TextureArg::AlphaReplicate) != 0 || channels.first == 3;
    const bool complement = (arg & TextureArg::Complement) != 0;
    auto& w = term->weights;
    for (uint32_t c = channels.first; c <= channels.last; ++c) {
        // 1 - x adds k and takes k times x away.
        const float sign = complement ? -1.0f : 1.0f;
        if (complement) w[kInputConstant][c] += k;
        // An argument's alpha is the alpha channel of its plain input; spread over red, green
        // and blue it has inputs of its own.
        const bool spread = replicate && c < 3;
        switch (select) {
            case TextureArg::Diffuse: w[spread ? kInputDiffuseAlpha : kInputDiffuse][c] += sign * k; break;
            case TextureArg::Texture: w[spread ? kInputTextureAlpha : kInputTexture][c] += sign * k; break;
            case TextureArg::Specular: w[kInputSpecular][c] += sign * k; break;
            case TextureArg::TFactor: {
                const uint32_t shift = replicate ? 24 : c == 0 ? 16 : c == 1 ? 8 : 0;
                w[kInputConstant][c] += sign * k * float((texture_factor >> shift) & 0xFF) / 255.0f;
                break;
            }
            // The current colour (and the temporary register, which nothing writes here).
            default: w[spread ? kInputCurrentAlpha : kInputCurrent][c] += sign * k; break;
        }
    }
}

void AddConstant(StageTerm* term, Channels channels, float k) {
    for (uint32_t c = channels.first; c <= channels.last; ++c) term->weights[kInputConstant][c] += k;
}

// One operation into the terms, for its channels.
void AddOperation(StageTerms* t, uint32_t op, uint32_t arg0, uint32_t arg1, uint32_t arg2, Channels ch,
                  uint32_t factor) {
    using A = uint32_t;
    auto add = [&](StageTerm* term, A arg, float k = 1.0f) { AddArg(term, arg, ch, k, factor); };
    auto modulate = [&](float scale) {
        add(&t->p, arg1, scale);
        add(&t->q, arg2);
    };
    // L + alpha * (a1 - a2): the blend of arg1 and arg2 by an input's alpha.
    auto blend_by = [&](A by) {
        add(&t->l, arg2);
        add(&t->p, by | TextureArg::AlphaReplicate);
        add(&t->q, arg1);
        add(&t->q, arg2, -1.0f);
    };
    // L + P * Q for the modulate-and-add operations.
    auto multiply_add = [&](A l, A p, A q) {
        add(&t->l, l);
        add(&t->p, p);
        add(&t->q, q);
    };
    const A rep = TextureArg::AlphaReplicate, inv = TextureArg::Complement;
    switch (TextureOp(op)) {
        case TextureOp::SelectArg1: add(&t->l, arg1); break;
        case TextureOp::SelectArg2: add(&t->l, arg2); break;
        case TextureOp::Modulate2x: modulate(2.0f); break;
        case TextureOp::Modulate4x: modulate(4.0f); break;
        case TextureOp::Add: add(&t->l, arg1), add(&t->l, arg2); break;
        case TextureOp::AddSigned:
        case TextureOp::AddSigned2x: {
            const float scale = TextureOp(op) == TextureOp::AddSigned2x ? 2.0f : 1.0f;
            add(&t->l, arg1, scale), add(&t->l, arg2, scale);
            AddConstant(&t->l, ch, -0.5f * scale);
            break;
        }
        case TextureOp::Subtract: add(&t->l, arg1), add(&t->l, arg2, -1.0f); break;
        // a1 + a2 - a1 a2 = a1 + a2 (1 - a1).
        case TextureOp::AddSmooth: multiply_add(arg1, arg2, arg1 ^ inv); break;
        case TextureOp::BlendDiffuseAlpha: blend_by(TextureArg::Diffuse); break;
        case TextureOp::BlendTextureAlpha: blend_by(TextureArg::Texture); break;
        case TextureOp::BlendFactorAlpha: blend_by(TextureArg::TFactor); break;
        case TextureOp::BlendCurrentAlpha: blend_by(TextureArg::Current); break;
        case TextureOp::BlendTextureAlphaPm: multiply_add(arg1, TextureArg::Texture | inv | rep, arg2); break;
        case TextureOp::ModulateAlphaAddColor: multiply_add(arg1, arg1 | rep, arg2); break;
        case TextureOp::ModulateColorAddAlpha: multiply_add(arg1 | rep, arg1, arg2); break;
        case TextureOp::ModulateInvAlphaAddColor: multiply_add(arg1, arg1 | rep | inv, arg2); break;
        case TextureOp::ModulateInvColorAddAlpha: multiply_add(arg1 | rep, arg1 | inv, arg2); break;
        case TextureOp::MultiplyAdd: multiply_add(arg0, arg1, arg2); break;
        case TextureOp::Lerp:
            add(&t->l, arg2);
            add(&t->p, arg0);
            add(&t->q, arg1);
            add(&t->q, arg2, -1.0f);
            break;
        case TextureOp::DotProduct3:
            // 4 ((a1 - 1/2) . (a2 - 1/2)) in every channel, alpha too.
            add(&t->p, arg1), AddConstant(&t->p, ch, -0.5f);
            add(&t->q, arg2), AddConstant(&t->q, ch, -0.5f);
            for (uint32_t c = ch.first; c <= ch.last; ++c) t->dot3[c] = 1.0f;
            t->dot3[3] = 1.0f;
            break;
        // Modulate, and what has no meaning without bump maps or the next stage's texture.
        default: modulate(1.0f); break;
    }
}

}  // namespace

uint32_t ActiveStages(const DeviceStateBlock& state, uint32_t units) {
    uint32_t stages = 0;
    while (stages < std::min(units, kMaxTextureStages) &&
           state.stage_states[stages][uint32_t(TextureStageState::ColorOp)] != uint32_t(TextureOp::Disable))
        ++stages;
    return stages;
}

StageTerms BuildStageTerms(const std::array<uint32_t, kTextureStageStateCount>& stage, uint32_t texture_factor) {
    auto get = [&](TextureStageState s) { return stage[uint32_t(s)]; };
    StageTerms terms;
    const uint32_t color_op = get(TextureStageState::ColorOp);
    AddOperation(&terms, color_op, get(TextureStageState::ColorArg0), get(TextureStageState::ColorArg1),
                 get(TextureStageState::ColorArg2), kColor, texture_factor);
    // The dot product fills alpha as well; otherwise an alpha operation that is off passes the
    // alpha on unchanged.
    if (TextureOp(color_op) == TextureOp::DotProduct3) return terms;
    const uint32_t alpha_op = get(TextureStageState::AlphaOp);
    if (alpha_op == uint32_t(TextureOp::Disable))
        AddOperation(&terms, uint32_t(TextureOp::SelectArg1), 0, TextureArg::Current, 0, kAlpha, texture_factor);
    else
        AddOperation(&terms, alpha_op, get(TextureStageState::AlphaArg0), get(TextureStageState::AlphaArg1),
                     get(TextureStageState::AlphaArg2), kAlpha, texture_factor);
    return terms;
}

std::array<float, 4> EvaluateStageTerms(const StageTerms& terms, const std::array<float, 4>& diffuse,
                                        const std::array<float, 4>& current, const std::array<float, 4>& texture,
                                        const std::array<float, 4>& specular) {
    auto sum = [&](const StageTerm& term, uint32_t c) {
        const float inputs[kInputCount] = {diffuse[c], current[c], texture[c], specular[c],
                                           diffuse[3], current[3], texture[3], 1.0f};
        float v = 0;
        for (uint32_t i = 0; i < kInputCount; ++i) v += term.weights[i][c] * inputs[i];
        return v;
    };
    std::array<float, 4> p, q, out;
    for (uint32_t c = 0; c < 4; ++c) p[c] = sum(terms.p, c), q[c] = sum(terms.q, c);
    const float dot = 4.0f * (p[0] * q[0] + p[1] * q[1] + p[2] * q[2]);
    for (uint32_t c = 0; c < 4; ++c) {
        const float product = terms.dot3[c] != 0 ? dot : p[c] * q[c];
        out[c] = std::clamp(sum(terms.l, c) + product, 0.0f, 1.0f);
    }
    return out;
}

}  // namespace platform
