// The recording device keeps Direct3D's defaults, keeps what is set until it is changed, checks
// draws against their buffers and can play a lost device.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/pixel_format.h"
#include "platform/recording_device.h"

using namespace platform;

// A fresh device must report the listed defaults for render states, texture stage states,
// viewport, world transform and lights before anything is set.
TEST(RecordingDevice, StartsWithDirect3DDefaults) {
    RecordingDevice d;
    // Each row pairs a state with its expected raw 32-bit value, so float states such as FogEnd
    // are given through FloatBits and compared by bit pattern rather than numerically.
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
    // The state number goes into the failure message, so a mismatch names the failing row of the
    // table.
    for (const auto& row : table)
        EXPECT_EQ(d.GetRenderState(row.state), row.value) << "state " << uint32_t(row.state);

    // Stage 0 modulates and selects its first alpha argument, while later stages start disabled,
    // so defaults depend on the stage index.
    EXPECT_EQ(d.GetTextureStageState(0, TextureStageState::ColorOp), uint32_t(TextureOp::Modulate));
    EXPECT_EQ(d.GetTextureStageState(0, TextureStageState::AlphaOp), uint32_t(TextureOp::SelectArg1));
    EXPECT_EQ(d.GetTextureStageState(1, TextureStageState::ColorOp), uint32_t(TextureOp::Disable));
    EXPECT_EQ(d.GetTextureStageState(2, TextureStageState::AlphaOp), uint32_t(TextureOp::Disable));
    EXPECT_EQ(d.GetTextureStageState(1, TextureStageState::ColorArg1), TextureArg::Texture);
    EXPECT_EQ(d.GetTextureStageState(1, TextureStageState::ColorArg2), TextureArg::Current);
    // The default texture coordinate index equals the stage number; stage 2 reads index 2.
    EXPECT_EQ(d.GetTextureStageState(2, TextureStageState::TexCoordIndex), 2u);
    EXPECT_EQ(d.GetTextureStageState(0, TextureStageState::MinFilter), uint32_t(TextureFilter::Point));
    EXPECT_EQ(d.GetTextureStageState(0, TextureStageState::MagFilter), uint32_t(TextureFilter::Point));
    EXPECT_EQ(d.GetTextureStageState(0, TextureStageState::MipFilter), uint32_t(TextureFilter::None));
    EXPECT_EQ(d.GetTextureStageState(0, TextureStageState::AddressU), uint32_t(TextureAddress::Wrap));

    // The viewport starts as the whole 800x600 back buffer, which SceneAndClear relies on when it
    // rejects a 900-wide viewport.
    EXPECT_EQ(d.GetViewport().width, 800u);
    EXPECT_EQ(d.GetViewport().height, 600u);
    EXPECT_EQ(d.GetTransform(TransformState::World), Matrix::Identity());
    Light l;
    // Reading a light index that was never set fails with InvalidCall, and that index is also
    // reported disabled.
    EXPECT_EQ(d.GetLight(0, &l), Result::InvalidCall);
    EXPECT_FALSE(d.GetLightEnable(0));
}

TEST(RecordingDevice, StatesPersistAcrossDrawsUntilChanged) {
    RecordingDevice d;
    // Four vertices of four floats (x, y, z, rhw) give 16 bytes each, the stride passed to both
    // draws.
    float quad[4][4] = {{0, 0, 0, 1}, {10, 0, 0, 1}, {0, 10, 0, 1}, {10, 10, 0, 1}};
    // XyzRhw has a 16-byte stride, which the strides table confirms: XyzRhw plus a 4-byte diffuse
    // colour gives 20.
    ASSERT_EQ(d.SetVertexFormat(Fvf::XyzRhw), Result::Ok);
    // Bools and enums are stored as uint32_t values, so true reads back as 1 in the recorded draw.
    d.SetRenderState(RenderState::AlphaBlendEnable, true);
    d.SetRenderState(RenderState::SrcBlend, BlendFactor::SrcAlpha);
    // A float state is stored as its bits and is read back with GetRenderStateFloat.
    d.SetRenderStateFloat(RenderState::FogStart, 12.5f);
    d.SetTextureStageState(1, TextureStageState::ColorOp, TextureOp::BlendTextureAlpha);
    ASSERT_EQ(d.DrawPrimitiveUP(PrimitiveType::TriangleStrip, 2, quad, 16), Result::Ok);
    // A second "thing" draws without touching the states: it inherits them.
    d.SetRenderState(RenderState::DestBlend, BlendFactor::InvSrcAlpha);
    // The second draw changes only DestBlend; everything else carries over from the first.
    ASSERT_EQ(d.DrawPrimitiveUP(PrimitiveType::TriangleStrip, 2, quad, 16), Result::Ok);

    ASSERT_EQ(d.Draws().size(), 2u);
    const RecordedDraw& second = d.Draws()[1];
    EXPECT_EQ(second.StateValue(RenderState::AlphaBlendEnable), 1u);
    EXPECT_EQ(second.StateValue(RenderState::SrcBlend), uint32_t(BlendFactor::SrcAlpha));
    EXPECT_EQ(second.StateValue(RenderState::DestBlend), uint32_t(BlendFactor::InvSrcAlpha));
    // The first draw still records DestBlend as Zero, so each draw takes a copy of the state at
    // draw time instead of referring to the live state.
    EXPECT_EQ(d.Draws()[0].StateValue(RenderState::DestBlend), uint32_t(BlendFactor::Zero));
    EXPECT_FLOAT_EQ(d.GetRenderStateFloat(RenderState::FogStart), 12.5f);
    // Recorded stage states are indexed by stage number and then by state number.
    EXPECT_EQ(second.state.stage_states[1][uint32_t(TextureStageState::ColorOp)],
              uint32_t(TextureOp::BlendTextureAlpha));
    // A two-triangle strip uses 2 + 2 = 4 vertices, and Position(3) decodes the last one, {10,
    // 10}.
    EXPECT_EQ(second.VertexCount(), 4u);
    EXPECT_FLOAT_EQ(second.Position(3).x, 10.0f);
    // ValuesSet lists, in order, every value assigned to a state; SrcBlend was set only once.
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
    // Light indices are sparse: index 3 can be set although 0 to 2 never were.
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
    // The implicit light is directional, pointing along +z, with a diffuse red channel of 1.
    ASSERT_EQ(d.GetLight(5, &back), Result::Ok);
    EXPECT_EQ(back.type, LightType::Directional);
    EXPECT_EQ(back.direction, (Vector3{0, 0, 1}));
    EXPECT_FLOAT_EQ(back.diffuse.r, 1.0f);

    Light bad;
    // Type 9 is outside the light types, so SetLight rejects it.
    bad.type = LightType(9);
    EXPECT_EQ(d.SetLight(1, bad), Result::InvalidCall);

    MaterialDesc m;
    m.diffuse = {1, 0, 0, 1};
    m.power = 8;
    // The material is kept whole and read back through GetMaterial.
    d.SetMaterial(m);
    EXPECT_FLOAT_EQ(d.GetMaterial().diffuse.r, 1.0f);
    EXPECT_FLOAT_EQ(d.GetMaterial().power, 8.0f);
}

TEST(RecordingDevice, LostAndResetStates) {
    RecordingDevice d;
    EXPECT_EQ(d.TestCooperativeLevel(), DeviceState::Ok);
    // SetDeviceState forces the cooperative level, so device loss can be simulated without a
    // window.
    d.SetDeviceState(DeviceState::Lost);
    EXPECT_EQ(d.TestCooperativeLevel(), DeviceState::Lost);
    EXPECT_EQ(d.Present(), Result::DeviceLost);
    BackBufferDesc desc;
    desc.width = 1024;
    desc.height = 768;
    // Reset fails with DeviceLost while the state is Lost; it can succeed only once the state is
    // NeedsReset.
    EXPECT_EQ(d.Reset(desc), Result::DeviceLost);
    d.SetDeviceState(DeviceState::NeedsReset);
    EXPECT_EQ(d.Present(), Result::DeviceNotReset);
    // A successful Reset returns the state to Ok, adopts the 1024x768 back buffer and resizes the
    // viewport to match, so the height reads 768.
    EXPECT_EQ(d.Reset(desc), Result::Ok);
    EXPECT_EQ(d.TestCooperativeLevel(), DeviceState::Ok);
    EXPECT_EQ(d.GetBackBufferDesc().width, 1024u);
    EXPECT_EQ(d.GetViewport().height, 768u);
    EXPECT_EQ(d.Present(), Result::Ok);
    // Both counters count only successful calls: three Present calls with two failures give 1, and
    // two Reset calls with one failure give 1.
    EXPECT_EQ(d.PresentCount(), 1u);
    EXPECT_EQ(d.ResetCount(), 1u);
}

TEST(RecordingDevice, SceneAndClear) {
    RecordingDevice d;
    // Scenes cannot nest: EndScene without a begun scene fails, and so does a second BeginScene.
    EXPECT_EQ(d.EndScene(), Result::InvalidCall);
    EXPECT_EQ(d.BeginScene(), Result::Ok);
    EXPECT_EQ(d.BeginScene(), Result::InvalidCall);
    EXPECT_EQ(d.Clear(ClearTarget | ClearZBuffer, 0xFF102030u, 1.0f, 0), Result::Ok);
    // The colour passed to Clear is recorded unchanged as ARGB.
    EXPECT_EQ(d.LastClearColor(), 0xFF102030u);
    EXPECT_EQ(d.EndScene(), Result::Ok);
    Viewport vp{10, 10, 900, 10};
    EXPECT_EQ(d.SetViewport(vp), Result::InvalidCall);  // beyond the back buffer
    // A rejected viewport leaves the previous one in place.
    EXPECT_EQ(d.GetViewport().width, 800u);
}

TEST(DeviceFormats, StridesAndVertexCounts) {
    // Each stride adds 12 bytes (Xyz) or 16 bytes (XyzRhw) for the position, 12 for a normal, 4
    // each for diffuse and specular, and 8 per texture set; for example
    // Xyz|Normal|Diffuse|Specular|Tex2 is 12+12+4+4+16 = 48. A stride of 0 marks a rejected
    // format.
    struct { uint32_t fvf, stride; } strides[] = {
        {Fvf::Xyz, 12},
        {Fvf::Xyz | Fvf::Normal | Fvf::Tex1, 32},          // 0x112
        {Fvf::Xyz | Fvf::Diffuse | Fvf::Tex1, 24},         // 0x142
        {Fvf::XyzRhw | Fvf::Diffuse | Fvf::Tex1, 28},      // 0x144
        {Fvf::Xyz | Fvf::Normal | Fvf::Diffuse | Fvf::Specular | Fvf::Tex2, 48},
        {Fvf::XyzRhw | Fvf::Diffuse, 20},
        {Fvf::Normal, 0},                                   // no position
        {Fvf::Xyz | 0x300, 0},                              // three texture sets
        {Fvf::XyzRhw | Fvf::Normal, 0},                     // screen vertices are never lit
    };
    for (const auto& s : strides) EXPECT_EQ(FvfStride(s.fvf), s.stride) << std::hex << s.fvf;
    // Vertex counts are 3n for lists, n+2 for strips and fans, 2n for line lists, n+1 for line
    // strips and n for points; zero primitives give 0, not 2.
    EXPECT_EQ(VertexCountOf(PrimitiveType::TriangleList, 4), 12u);
    EXPECT_EQ(VertexCountOf(PrimitiveType::TriangleStrip, 4), 6u);
    EXPECT_EQ(VertexCountOf(PrimitiveType::TriangleFan, 4), 6u);
    EXPECT_EQ(VertexCountOf(PrimitiveType::LineList, 4), 8u);
    EXPECT_EQ(VertexCountOf(PrimitiveType::LineStrip, 4), 5u);
    EXPECT_EQ(VertexCountOf(PrimitiveType::PointList, 4), 4u);
    EXPECT_EQ(VertexCountOf(PrimitiveType::TriangleStrip, 0), 0u);
}

TEST(DeviceResources, TexturesLevelsLocksAndFills) {
    RecordingDevice d;
    TexturePtr t;
    // Zero levels requests the full chain, and the larger side decides its length: 64x16, 32x8,
    // 16x4, 8x2, 4x1, 2x1, 1x1 makes 7 levels.
    ASSERT_EQ(d.CreateTexture(64, 16, 0, 0, Format::DXT1, Pool::Managed, &t), Result::Ok);
    ASSERT_EQ(t->GetLevelCount(), 7u);  // 64x16 down to 1x1
    SurfaceDesc desc;
    ASSERT_EQ(t->GetLevelDesc(6, &desc), Result::Ok);
    EXPECT_EQ(desc.width, 1u);
    // DXT1 stores 8 bytes per 4x4 block, and every level is rounded up to whole blocks.
    EXPECT_EQ(desc.size, 8u);  // one block however small the level
    ASSERT_EQ(t->GetLevelDesc(0, &desc), Result::Ok);
    // Level 0 holds 16x4 blocks of 8 bytes each, 512 bytes in total.
    EXPECT_EQ(desc.size, 64u / 4 * 16 / 4 * 8);
    EXPECT_EQ(t->GetLevelDesc(7, &desc), Result::InvalidCall);

    LockedRect lr;
    // Lock rectangles on a DXT texture must lie on 4-pixel block edges, so a left edge at x=2 is
    // rejected.
    Rect misaligned{2, 0, 6, 4};
    EXPECT_EQ(t->LockRect(0, &lr, &misaligned, 0), Result::InvalidCall);
    Rect block{4, 4, 8, 8};
    ASSERT_EQ(t->LockRect(0, &lr, &block, 0), Result::Ok);
    // Pitch counts one row of blocks: 16 blocks of 8 bytes give 128.
    EXPECT_EQ(lr.pitch, 16 * 8);
    // The rectangle at (4,4) starts one block row down (128 bytes) and one block across (8 bytes).
    EXPECT_EQ(lr.bits, t->LevelData(0).data() + 16 * 8 + 8);
    // A level already locked cannot be locked again.
    EXPECT_EQ(t->LockRect(0, &lr, nullptr, 0), Result::InvalidCall);  // already locked
    uint64_t before = t->Revision();
    EXPECT_EQ(t->UnlockRect(0), Result::Ok);
    // Unlocking bumps Revision, which shows that the level's data may have changed.
    EXPECT_GT(t->Revision(), before);
    // A level can be unlocked only while it is locked.
    EXPECT_EQ(t->UnlockRect(0), Result::InvalidCall);

    ASSERT_EQ(d.CreateTexture(8, 4, 1, Usage::RenderTarget, Format::A4R4G4B4, Pool::Default, &t), Result::Ok);
    Rect outside{0, 0, 9, 4};
    // A right edge of 9 exceeds the 8-texel width.
    EXPECT_EQ(t->LockRect(0, &lr, &outside, 0), Result::InvalidCall);
    Rect inverted{3, 0, 2, 4};
    // A rectangle whose left edge lies past its right edge is rejected.
    EXPECT_EQ(t->LockRect(0, &lr, &inverted, 0), Result::InvalidCall);
    // Filling with 0x80FF0000 keeps the top four bits of each channel, giving 0x8F00; reading it
    // back repeats each nibble, so 0x8 becomes 0x88 and 0xF becomes 0xFF.
    ASSERT_TRUE(FillTextureLevel(*t, 0, 0x80FF0000u));
    uint32_t px = 0;
    ASSERT_TRUE(ReadTexel(*t, 0, 7, 3, &px));
    EXPECT_EQ(px, 0x88FF0000u);  // the colour in four bits per channel
    // The texel is stored low byte first, so byte 1 holds the 0x8F high byte.
    EXPECT_EQ(t->LevelData(0)[1], 0x8F);  // alpha and red nibbles in the high byte
    // x=8 lies outside the 8-texel-wide level, so ReadTexel returns false.
    EXPECT_FALSE(ReadTexel(*t, 0, 8, 0, &px));

    // Every channel is either 0 or full, so pure green comes back exactly through block, 16-bit
    // and 32-bit formats.
    for (Format f : {Format::DXT5, Format::R5G6B5, Format::X8R8G8B8}) {
        ASSERT_EQ(d.CreateTexture(8, 8, 1, 0, f, Pool::Managed, &t), Result::Ok);
        ASSERT_TRUE(FillTextureLevel(*t, 0, 0xFF00FF00u));
        ASSERT_TRUE(ReadTexel(*t, 0, 5, 6, &px));
        EXPECT_EQ(px, 0xFF00FF00u) << uint32_t(f);
    }

    EXPECT_EQ(d.CreateTexture(0, 8, 1, 0, Format::A8R8G8B8, Pool::Managed, &t), Result::InvalidCall);
    // A failed create also clears the output pointer, although it held a texture before.
    EXPECT_EQ(t, nullptr);
    EXPECT_EQ(d.CreateTexture(8, 8, 1, 0, Format::D16, Pool::Managed, &t), Result::InvalidCall);
    // An 8x8 texture has at most four levels (8, 4, 2, 1), so asking for five is rejected.
    EXPECT_EQ(d.CreateTexture(8, 8, 5, 0, Format::A8R8G8B8, Pool::Managed, &t), Result::InvalidCall);
    EXPECT_EQ(d.CreateTexture(4096, 8, 1, 0, Format::A8R8G8B8, Pool::Managed, &t), Result::InvalidCall);
}

TEST(DeviceResources, BuffersAndDrawsAreChecked) {
    RecordingDevice d;
    VertexBufferPtr vb;
    // 48 bytes hold four Xyz vertices of 12 bytes each.
    ASSERT_EQ(d.CreateVertexBuffer(4 * 12, Usage::Dynamic | Usage::WriteOnly, Fvf::Xyz, Pool::Default, &vb), Result::Ok);
    uint8_t* p = nullptr;
    // Offset 40 plus 12 bytes reaches byte 52, past the 48-byte buffer.
    EXPECT_EQ(vb->Lock(40, 12, &p, 0), Result::InvalidCall);  // past the end
    // Bytes 12 to 35 are vertices 1 and 2, so after the copy vertex 1 starts at x=1 and vertex 2
    // at x=4.
    ASSERT_EQ(vb->Lock(12, 24, &p, 0), Result::Ok);
    EXPECT_EQ(p, vb->Data() + 12);
    const float v[6] = {1, 2, 3, 4, 5, 6};
    std::memcpy(p, v, sizeof v);
    vb->Unlock();
    // A size of 0 locks the whole buffer; the Discard is counted, but the contents survive, as the
    // indexed draw below shows.
    ASSERT_EQ(vb->Lock(0, 0, &p, Lock::Discard), Result::Ok);
    EXPECT_EQ(vb->DiscardCount(), 1u);
    vb->Unlock();

    d.SetVertexFormat(Fvf::Xyz);
    EXPECT_EQ(d.DrawPrimitive(PrimitiveType::TriangleList, 0, 1), Result::InvalidCall);  // no stream
    d.SetStreamSource(0, vb, 12);
    // A list triangle needs 3 vertices from vertex 2, which reaches a fifth vertex in a
    // four-vertex buffer.
    EXPECT_EQ(d.DrawPrimitive(PrimitiveType::TriangleList, 2, 1), Result::InvalidCall);  // vertices 2..4 of 4
    EXPECT_EQ(d.DrawPrimitive(PrimitiveType::TriangleStrip, 0, 2), Result::Ok);
    EXPECT_EQ(d.DrawPrimitive(PrimitiveType(9), 0, 1), Result::InvalidCall);
    // A format without a position is rejected, and the previous format stays set.
    EXPECT_EQ(d.SetVertexFormat(Fvf::Normal), Result::InvalidCall);
    EXPECT_EQ(d.GetVertexFormat(), Fvf::Xyz);

    IndexBufferPtr ib;
    // 24 bytes hold six 32-bit indices.
    ASSERT_EQ(d.CreateIndexBuffer(6 * 4, 0, Format::Index32, Pool::Managed, &ib), Result::Ok);
    ASSERT_EQ(ib->Lock(0, 0, &p, 0), Result::Ok);
    const uint32_t idx[6] = {3, 2, 1, 0, 1, 2};
    std::memcpy(p, idx, sizeof idx);
    ib->Unlock();
    d.SetIndices(ib, 0);
    ASSERT_EQ(d.DrawIndexedPrimitive(PrimitiveType::TriangleList, 0, 4, 0, 2), Result::Ok);
    // Two list triangles read the six indices, so the recorded draw decodes six vertices through
    // them.
    const RecordedDraw& draw = d.Draws().back();
    EXPECT_TRUE(draw.indexed);
    ASSERT_EQ(draw.VertexCount(), 6u);
    // Index 0 is 3, which names vertex 3; it was never written, so x reads 0.
    EXPECT_EQ(draw.Position(0).x, 0.0f);  // vertex 3, never written
    EXPECT_EQ(draw.Position(1).x, 4.0f);  // vertex 2 kept through the Discard lock
    d.SetIndices(ib, 1);  // vertex 3 + 1 is beyond the buffer
    EXPECT_EQ(d.DrawIndexedPrimitive(PrimitiveType::TriangleList, 0, 4, 0, 2), Result::InvalidCall);

    const uint16_t user_idx[3] = {0, 1, 5};
    float user_v[6 * 3] = {};
    // Index 5 lies outside the five-vertex range given; with six vertices the same call passes.
    EXPECT_EQ(d.DrawIndexedPrimitiveUP(PrimitiveType::TriangleList, 0, 5, 1, user_idx, Format::Index16, user_v, 12),
              Result::InvalidCall);  // index 5 outside 0..4
    EXPECT_EQ(d.DrawIndexedPrimitiveUP(PrimitiveType::TriangleList, 0, 6, 1, user_idx, Format::Index16, user_v, 12),
              Result::Ok);
    // As on Direct3D, a from-memory draw leaves no stream and no indices set.
    EXPECT_EQ(d.DrawPrimitive(PrimitiveType::TriangleStrip, 0, 2), Result::InvalidCall);
    // CountCalls counts calls by name whether or not they succeeded, so the rejected and the
    // accepted call both count.
    EXPECT_EQ(d.CountCalls("DrawIndexedPrimitiveUP"), 2u);
}
