// The recording device keeps Direct3D's defaults, keeps what is set until it is changed, checks
// draws against their buffers and can play a lost device.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/recording_device.h"

using namespace platform;

TEST(RecordingDevice, StartsWithDirect3DDefaults) {
    RecordingDevice d;
    struct { RenderState state; uint32_t value; } table[] = {
        {RenderState::ZEnable, 1},
        {RenderState::ZWriteEnable, 1},
        {RenderState::FillMode, uint32_t(FillMode::Solid)},
        {RenderState::ShadeMode, uint32_t(ShadeMode::Gouraud)},
        {RenderState::SrcBlend, uint32_t(BlendFactor::One)},
        {RenderState::DestBlend, uint32_t(BlendFactor::Zero)},
        {RenderState::CullMode, uint32_t(CullMode::Ccw)},
        {RenderState::ZFunc, uint32_t(CompareFunc::LessEqual)},
        {RenderState::AlphaFunc, uint32_t(CompareFunc::Always)},
        {RenderState::AlphaBlendEnable, 0},
        {RenderState::AlphaTestEnable, 0},
        {RenderState::AlphaRef, 0},
        {RenderState::Lighting, 1},
        {RenderState::Ambient, 0},
        {RenderState::FogEnable, 0},
        {RenderState::FogColor, 0},
        {RenderState::FogTableMode, uint32_t(FogMode::None)},
        {RenderState::FogStart, FloatBits(0.0f)},
        {RenderState::FogEnd, FloatBits(1.0f)},
        {RenderState::FogDensity, FloatBits(1.0f)},
        {RenderState::SpecularEnable, 0},
        {RenderState::DiffuseMaterialSource, uint32_t(MaterialSource::Color1)},
        {RenderState::TextureFactor, 0xFFFFFFFFu},
        {RenderState::NormalizeNormals, 0},
        {RenderState::DitherEnable, 0},
        {RenderState::ColorVertex, 1},
        {RenderState::ColorWriteEnable, 0xF},
    };
    for (const auto& row : table)
        EXPECT_EQ(d.GetRenderState(row.state), row.value) << "state " << uint32_t(row.state);

    EXPECT_EQ(d.GetTextureStageState(0, TextureStageState::ColorOp), uint32_t(TextureOp::Modulate));
    EXPECT_EQ(d.GetTextureStageState(0, TextureStageState::AlphaOp), uint32_t(TextureOp::SelectArg1));
    EXPECT_EQ(d.GetTextureStageState(1, TextureStageState::ColorOp), uint32_t(TextureOp::Disable));
    EXPECT_EQ(d.GetTextureStageState(2, TextureStageState::AlphaOp), uint32_t(TextureOp::Disable));
    EXPECT_EQ(d.GetTextureStageState(1, TextureStageState::ColorArg1), TextureArg::Texture);
    EXPECT_EQ(d.GetTextureStageState(1, TextureStageState::ColorArg2), TextureArg::Current);
    EXPECT_EQ(d.GetTextureStageState(2, TextureStageState::TexCoordIndex), 2u);
    EXPECT_EQ(d.GetTextureStageState(0, TextureStageState::MinFilter), uint32_t(TextureFilter::Point));
    EXPECT_EQ(d.GetTextureStageState(0, TextureStageState::MagFilter), uint32_t(TextureFilter::Point));
    EXPECT_EQ(d.GetTextureStageState(0, TextureStageState::MipFilter), uint32_t(TextureFilter::None));
    EXPECT_EQ(d.GetTextureStageState(0, TextureStageState::AddressU), uint32_t(TextureAddress::Wrap));

    EXPECT_EQ(d.GetViewport().width, 800u);
    EXPECT_EQ(d.GetViewport().height, 600u);
    EXPECT_EQ(d.GetTransform(TransformState::World), Matrix::Identity());
    Light l;
    EXPECT_EQ(d.GetLight(0, &l), Result::InvalidCall);
    EXPECT_FALSE(d.GetLightEnable(0));
}

TEST(RecordingDevice, StatesPersistAcrossDrawsUntilChanged) {
    RecordingDevice d;
    float quad[4][4] = {{0, 0, 0, 1}, {10, 0, 0, 1}, {0, 10, 0, 1}, {10, 10, 0, 1}};
    ASSERT_EQ(d.SetVertexFormat(Fvf::XyzRhw), Result::Ok);
    d.SetRenderState(RenderState::AlphaBlendEnable, true);
    d.SetRenderState(RenderState::SrcBlend, BlendFactor::SrcAlpha);
    d.SetRenderStateFloat(RenderState::FogStart, 12.5f);
    d.SetTextureStageState(1, TextureStageState::ColorOp, TextureOp::BlendTextureAlpha);
    ASSERT_EQ(d.DrawPrimitiveUP(PrimitiveType::TriangleStrip, 2, quad, 16), Result::Ok);
    // A second "thing" draws without touching the states: it inherits them.
    d.SetRenderState(RenderState::DestBlend, BlendFactor::InvSrcAlpha);
    ASSERT_EQ(d.DrawPrimitiveUP(PrimitiveType::TriangleStrip, 2, quad, 16), Result::Ok);

    ASSERT_EQ(d.Draws().size(), 2u);
    const RecordedDraw& second = d.Draws()[1];
    EXPECT_EQ(second.StateValue(RenderState::AlphaBlendEnable), 1u);
    EXPECT_EQ(second.StateValue(RenderState::SrcBlend), uint32_t(BlendFactor::SrcAlpha));
    EXPECT_EQ(second.StateValue(RenderState::DestBlend), uint32_t(BlendFactor::InvSrcAlpha));
    EXPECT_EQ(d.Draws()[0].StateValue(RenderState::DestBlend), uint32_t(BlendFactor::Zero));
    EXPECT_FLOAT_EQ(d.GetRenderStateFloat(RenderState::FogStart), 12.5f);
    EXPECT_EQ(second.state.stage_states[1][uint32_t(TextureStageState::ColorOp)],
              uint32_t(TextureOp::BlendTextureAlpha));
    EXPECT_EQ(second.VertexCount(), 4u);
    EXPECT_FLOAT_EQ(second.Position(3).x, 10.0f);
    EXPECT_EQ(d.ValuesSet(RenderState::SrcBlend), std::vector<uint32_t>{uint32_t(BlendFactor::SrcAlpha)});
}

TEST(RecordingDevice, LightsAndMaterialAreKept) {
    RecordingDevice d;
    Light l;
    l.type = LightType::Point;
    l.diffuse = {0.5f, 0.25f, 1, 1};
    l.position = {1, 2, 3};
    l.range = 10;
    l.attenuation1 = 0.5f;
    ASSERT_EQ(d.SetLight(3, l), Result::Ok);
    ASSERT_EQ(d.LightEnable(3, true), Result::Ok);
    Light back;
    ASSERT_EQ(d.GetLight(3, &back), Result::Ok);
    EXPECT_EQ(back.type, LightType::Point);
    EXPECT_EQ(back.position, (Vector3{1, 2, 3}));
    EXPECT_FLOAT_EQ(back.attenuation1, 0.5f);
    EXPECT_TRUE(d.GetLightEnable(3));

    // Enabling a light never set gives Direct3D's default light.
    ASSERT_EQ(d.LightEnable(5, true), Result::Ok);
    ASSERT_EQ(d.GetLight(5, &back), Result::Ok);
    EXPECT_EQ(back.type, LightType::Directional);
    EXPECT_EQ(back.direction, (Vector3{0, 0, 1}));
    EXPECT_FLOAT_EQ(back.diffuse.r, 1.0f);

    Light bad;
    bad.type = LightType(9);
    EXPECT_EQ(d.SetLight(1, bad), Result::InvalidCall);

    MaterialDesc m;
    m.diffuse = {1, 0, 0, 1};
    m.power = 8;
    d.SetMaterial(m);
    EXPECT_FLOAT_EQ(d.GetMaterial().diffuse.r, 1.0f);
    EXPECT_FLOAT_EQ(d.GetMaterial().power, 8.0f);
}

TEST(RecordingDevice, LostAndResetStates) {
    RecordingDevice d;
    EXPECT_EQ(d.TestCooperativeLevel(), DeviceState::Ok);
    d.SetDeviceState(DeviceState::Lost);
    EXPECT_EQ(d.TestCooperativeLevel(), DeviceState::Lost);
    EXPECT_EQ(d.Present(), Result::DeviceLost);
    BackBufferDesc desc;
    desc.width = 1024;
    desc.height = 768;
    EXPECT_EQ(d.Reset(desc), Result::DeviceLost);
    d.SetDeviceState(DeviceState::NeedsReset);
    EXPECT_EQ(d.Present(), Result::DeviceNotReset);
    EXPECT_EQ(d.Reset(desc), Result::Ok);
    EXPECT_EQ(d.TestCooperativeLevel(), DeviceState::Ok);
    EXPECT_EQ(d.GetBackBufferDesc().width, 1024u);
    EXPECT_EQ(d.GetViewport().height, 768u);
    EXPECT_EQ(d.Present(), Result::Ok);
    EXPECT_EQ(d.PresentCount(), 1u);
    EXPECT_EQ(d.ResetCount(), 1u);
}

TEST(RecordingDevice, SceneAndClear) {
    RecordingDevice d;
    EXPECT_EQ(d.EndScene(), Result::InvalidCall);
    EXPECT_EQ(d.BeginScene(), Result::Ok);
    EXPECT_EQ(d.BeginScene(), Result::InvalidCall);
    EXPECT_EQ(d.Clear(ClearTarget | ClearZBuffer, 0xFF102030u, 1.0f, 0), Result::Ok);
    EXPECT_EQ(d.LastClearColor(), 0xFF102030u);
    EXPECT_EQ(d.EndScene(), Result::Ok);
    Viewport vp{10, 10, 900, 10};
    EXPECT_EQ(d.SetViewport(vp), Result::InvalidCall);  // beyond the back buffer
    EXPECT_EQ(d.GetViewport().width, 800u);
}
