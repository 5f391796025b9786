#pragma once
// Short single-style text drawn quickly onto the back buffer: the printable ASCII characters of
// a font are rendered once into one A4R4G4B4 texture, and each character is drawn as two
// pre-transformed triangles, in batches from one dynamic vertex buffer.
#include <cstdint>
#include <vector>

#include "platform/device.h"

class CTextureFont {
public:
    static constexpr uint32_t kFlagBold = 1, kFlagItalic = 2, kFlagDepthTest = 4;
    // DrawText's flag: linear filtering in place of point sampling.
    static constexpr uint32_t kDrawLinear = 4;
    static constexpr uint32_t kVertexCount = 300;
    static constexpr uint32_t kFvf = platform::Fvf::XyzRhw | platform::Fvf::Diffuse | platform::Fvf::Tex1;

    CTextureFont(const char* face, uint32_t height, uint32_t flags);
    ~CTextureFont();
    CTextureFont(const CTextureFont&) = delete;
    CTextureFont& operator=(const CTextureFont&) = delete;

    // Builds the glyph texture.
    platform::Result OnDeviceCreated(platform::Device* device);
    // The vertex buffer and the drawing states.
    platform::Result OnDeviceRestored();
    platform::Result OnDeviceLost();
    platform::Result OnDeviceDestroyed();

    // The text with its top-left at pixel (x, y); Fail without a vertex buffer. The device's
    // states are as they were afterwards.
    platform::Result DrawText(float x, float y, uint32_t colour, const char* text, uint32_t flags);

    char st_face[80] = {};
    uint32_t i_height = 0;
    uint32_t i_flags = 0;
    platform::Device* p_device = nullptr;
    platform::TexturePtr p_texture;
    platform::VertexBufferPtr p_vb;
    uint32_t i_tex_width = 0, i_tex_height = 0;
    float f_text_scale = 1.0f;
    float tex_coords[96][4] = {};  // per character from ' ': left, top, right, bottom

private:
    struct StageSetting {
        uint32_t stage;
        platform::TextureStageState state;
        uint32_t value;
    };
    struct StateSetting {
        platform::RenderState state;
        uint32_t value;
    };
    // What drawing sets; the caller's values are captured before and put back after.
    std::vector<StateSetting> m_draw_states;
    std::vector<StageSetting> m_draw_stages;
    bool b_have_states = false;
};
