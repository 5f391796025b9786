/*
 * Exercises CTextureFont against a RecordingDevice. OnDeviceCreated builds a glyph texture sized
 * from the font height, OnDeviceRestored makes the font drawable, and DrawText emits screen-space
 * quads. The tests read those quads' vertices, batch sizes and render states from the recorded
 * draws. They also check that states set by the caller come back after drawing, and what lost,
 * restored and destroyed devices allow.
 */
#include "shell/texture_font.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/recording_device.h"

namespace {

using platform::RenderState;
using platform::TextureStageState;

// Mirrors the vertex bytes of kFvf: position with rhw, a packed colour and one texture coordinate
// pair, 28 bytes in all. Recorded vertex data can therefore be copied straight into an array of
// these.
struct FontVertex {
    float x, y, z, rhw;
    uint32_t colour;
    float u, v;
};

TEST(CTextureFont, TextureSizeByHeight) {
    struct Case { uint32_t height, max_width, size; float scale; };
    // Heights up to 20 get a 256 square texture, 21 to 30 get 512 and 48 gets 1024. A smaller
    // device maximum caps the size, and the text scale drops to match: 1024 capped to 512 gives
    // 0.5.
    const Case cases[] = {{12, 2048, 256, 1}, {20, 2048, 256, 1}, {21, 2048, 512, 1}, {30, 2048, 512, 1},
                          {48, 2048, 1024, 1}, {48, 512, 512, 0.5f}};
    for (const Case& c : cases) {
        platform::RecordingDevice device;
        device.MutableCaps().max_texture_width = c.max_width;
        CTextureFont font("Arial", c.height, 0);
        ASSERT_EQ(font.OnDeviceCreated(&device), platform::Result::Ok) << c.height;
        EXPECT_EQ(font.i_tex_width, c.size) << c.height;
        EXPECT_EQ(font.i_tex_height, c.size);
        EXPECT_FLOAT_EQ(font.f_text_scale, c.scale);
        ASSERT_NE(font.p_texture, nullptr);
        EXPECT_EQ(font.p_texture->GetFormat(), platform::Format::A4R4G4B4);
        EXPECT_EQ(font.p_texture->GetLevelCount(), 1u);
    }
}

TEST(CTextureFont, GlyphsAreWhiteWithCoverageAlpha) {
    platform::RecordingDevice device;
    CTextureFont font("Lucida Console", 12, CTextureFont::kFlagBold);
    ASSERT_EQ(font.OnDeviceCreated(&device), platform::Result::Ok);
    // 'M' is drawn: inside its cell some texels are white with alpha, and every texel is either
    // 0 or white.
    const float* m = font.tex_coords['M' - 32];
    ASSERT_GT(m[2], m[0]);
    ASSERT_GT(m[3], m[1]);
    const auto& data = font.p_texture->LevelData(0);
    const uint32_t pitch = font.p_texture->LevelPitch(0);
    int lit = 0;
    for (uint32_t y = uint32_t(m[1] * 256); y < uint32_t(m[3] * 256); ++y)
        for (uint32_t x = uint32_t(m[0] * 256); x < uint32_t(m[2] * 256); ++x) {
            uint16_t t;
            // Texels are 16-bit A4R4G4B4, and each row starts one level pitch after the last,
            // which is not necessarily width × 2. Lit texels have all twelve colour bits set.
            memcpy(&t, data.data() + y * pitch + x * 2, 2);
            if (t) {
                ++lit;
                EXPECT_EQ(t & 0x0FFF, 0x0FFF);
            }
        }
    EXPECT_GT(lit, 10);
    // The space has a cell (a width) but no lit texel is needed; its entry is filled.
    EXPECT_GT(font.tex_coords[0][2], font.tex_coords[0][0]);
    // Cells do not overlap: the next character starts after this one.
    EXPECT_TRUE(font.tex_coords['N' - 32][0] > m[2] || font.tex_coords['N' - 32][1] > m[1]);
}

struct ReadyFont {
    platform::RecordingDevice device;
    CTextureFont font{"Lucida Console", 12, 0};
    // Creation then restoration is the order a drawable font needs. ClearRecord afterwards drops
    // whatever setup recorded, so Draws holds only the test's own calls.
    ReadyFont() {
        EXPECT_EQ(font.OnDeviceCreated(&device), platform::Result::Ok);
        EXPECT_EQ(font.OnDeviceRestored(), platform::Result::Ok);
        device.ClearRecord();
    }
};

TEST(CTextureFont, DrawsTwoTrianglesPerVisibleCharacter) {
    ReadyFont r;
    ASSERT_EQ(r.font.DrawText(10, 20, 0xFF00FF00, "A B", 0), platform::Result::Ok);
    ASSERT_EQ(r.device.Draws().size(), 1u);
    const auto& draw = r.device.Draws()[0];
    EXPECT_EQ(draw.primitive_count, 4u);  // the space emits nothing
    EXPECT_EQ(draw.fvf, CTextureFont::kFvf);
    // Two visible characters at six vertices each fill these twelve, two triangles per character.
    FontVertex v[12];
    ASSERT_EQ(draw.vertices.size(), sizeof v);
    memcpy(v, draw.vertices.data(), sizeof v);
    const float w = (r.font.tex_coords['A' - 32][2] - r.font.tex_coords['A' - 32][0]) * 256;
    const float space = (r.font.tex_coords[0][2] - r.font.tex_coords[0][0]) * 256;
    EXPECT_FLOAT_EQ(v[1].x, 9.5f);   // top-left corner, shifted half a pixel
    EXPECT_FLOAT_EQ(v[1].y, 19.5f);
    // v[3] sits on the first quad's right edge: the start x plus the glyph's cell width in texels,
    // less the half-pixel shift.
    EXPECT_FLOAT_EQ(v[3].x, 10 + w - 0.5f);
    EXPECT_FLOAT_EQ(v[7].x, 10 + w + space - 0.5f);  // 'B' after the space's advance
    EXPECT_EQ(v[0].colour, 0xFF00FF00u);
    EXPECT_FLOAT_EQ(v[0].z, 0.9f);
    EXPECT_FLOAT_EQ(v[0].rhw, 1.0f);
    // Drawn with the font's states.
    EXPECT_EQ(draw.StateValue(RenderState::AlphaBlendEnable), 1u);
    EXPECT_EQ(draw.StateValue(RenderState::AlphaRef), 8u);
    EXPECT_EQ(draw.StateValue(RenderState::ZEnable), 0u);
    EXPECT_EQ(draw.StateValue(RenderState::FogEnable), 0u);
    EXPECT_EQ(draw.state.textures[0], r.font.p_texture);
    EXPECT_EQ(draw.state.stage_states[0][uint32_t(TextureStageState::MagFilter)], uint32_t(platform::TextureFilter::Point));
}

TEST(CTextureFont, NewlineAndSkippedCharacters) {
    ReadyFont r;
    // Only the two A's produce quads. The newline sends the pen back to the starting x and down
    // one row, and a row is the space's cell height.
    ASSERT_EQ(r.font.DrawText(10, 20, 0xFFFFFFFF, "A\nA\x01\x7f\xe9", 0), platform::Result::Ok);
    ASSERT_EQ(r.device.Draws().size(), 1u);
    const auto& draw = r.device.Draws()[0];
    EXPECT_EQ(draw.primitive_count, 4u);  // control, 127 and bytes above 127 draw nothing
    FontVertex v[12];
    // Copies at most twelve vertices, so a wrong vertex count fails the checks instead of
    // overrunning v.
    memcpy(v, draw.vertices.data(), std::min(sizeof v, draw.vertices.size()));
    const float row = (r.font.tex_coords[0][3] - r.font.tex_coords[0][1]) * 256;
    EXPECT_FLOAT_EQ(v[7].x, 9.5f);  // back at the start x
    EXPECT_FLOAT_EQ(v[7].y, 20 + row - 0.5f);
}

TEST(CTextureFont, LongTextsDrawInBatches) {
    ReadyFont r;
    const std::string sixty(60, 'x');
    ASSERT_EQ(r.font.DrawText(0, 0, 0xFFFFFFFF, sixty.c_str(), 0), platform::Result::Ok);
    ASSERT_EQ(r.device.Draws().size(), 2u);
    // Sixty characters need 120 triangles, which are split over two draws. Neither draw may exceed
    // kVertexCount vertices.
    EXPECT_EQ(r.device.Draws()[0].primitive_count + r.device.Draws()[1].primitive_count, 120u);
    EXPECT_LE(r.device.Draws()[0].primitive_count * 3, CTextureFont::kVertexCount);
}

TEST(CTextureFont, CallerStatesComeBack) {
    ReadyFont r;
    // These values differ from the font's own. After DrawText each must read back unchanged, and
    // texture slot 0 is left empty.
    r.device.SetRenderState(RenderState::AlphaBlendEnable, false);
    r.device.SetRenderState(RenderState::FogEnable, true);
    r.device.SetRenderState(RenderState::ZEnable, platform::ZBufferType::True);
    r.device.SetTextureStageState(0, TextureStageState::MinFilter, platform::TextureFilter::Linear);
    r.device.SetTextureStageState(1, TextureStageState::ColorOp, platform::TextureOp::Modulate);
    // kDrawLinear switches stage 0 to linear minification for this draw only.
    ASSERT_EQ(r.font.DrawText(0, 0, 0xFFFFFFFF, "hi", CTextureFont::kDrawLinear), platform::Result::Ok);
    EXPECT_EQ(r.device.Draws()[0].state.stage_states[0][uint32_t(TextureStageState::MinFilter)],
              uint32_t(platform::TextureFilter::Linear));
    EXPECT_EQ(r.device.GetRenderState(RenderState::AlphaBlendEnable), 0u);
    EXPECT_EQ(r.device.GetRenderState(RenderState::FogEnable), 1u);
    EXPECT_EQ(r.device.GetRenderState(RenderState::ZEnable), 1u);
    EXPECT_EQ(r.device.GetTextureStageState(1, TextureStageState::ColorOp), uint32_t(platform::TextureOp::Modulate));
    EXPECT_EQ(r.device.GetTexture(0), nullptr);
}

TEST(CTextureFont, DeviceEvents) {
    ReadyFont r;
    // Lost: no vertex buffer, nothing drawn.
    r.font.OnDeviceLost();
    // DrawText keeps returning Fail until OnDeviceRestored runs again.
    EXPECT_EQ(r.font.DrawText(0, 0, 0xFFFFFFFF, "a", 0), platform::Result::Fail);
    EXPECT_TRUE(r.device.Draws().empty());
    // Restored: draws again with the same (managed) texture.
    const platform::TexturePtr texture = r.font.p_texture;
    ASSERT_EQ(r.font.OnDeviceRestored(), platform::Result::Ok);
    EXPECT_EQ(r.font.DrawText(0, 0, 0xFFFFFFFF, "a", 0), platform::Result::Ok);
    EXPECT_EQ(r.device.Draws().size(), 1u);
    // The texture survives loss and restore as the same object. Only OnDeviceDestroyed releases
    // it.
    EXPECT_EQ(r.font.p_texture, texture);
    r.font.OnDeviceDestroyed();
    EXPECT_EQ(r.font.p_texture, nullptr);

    // Depth test on by flag.
    platform::RecordingDevice device;
    CTextureFont depth("Arial", 12, CTextureFont::kFlagDepthTest);
    depth.OnDeviceCreated(&device);
    depth.OnDeviceRestored();
    depth.DrawText(0, 0, 0xFFFFFFFF, "a", 0);
    // kFlagDepthTest keeps depth testing on during the draw, where the default font turns it off.
    EXPECT_EQ(device.Draws().back().StateValue(RenderState::ZEnable), 1u);
}

}  // namespace
