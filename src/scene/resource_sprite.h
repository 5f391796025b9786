#pragma once
// One texture shown on an upright quad in the world (400 texture pixels to the unit, standing on
// the ground at the position, centred in x), and the same texture drawn as a pre-transformed
// screen quad for 2D pictures, with a hit test and a per-pixel opacity test for picking.
#include <cstdint>

#include "platform/device.h"
#include "scene/resource.h"

class CResourceTex;

// Position, normal, diffuse, one texture set: 36 bytes.
struct SpriteVertex {
    float x, y, z;
    float nx, ny, nz;
    uint32_t diffuse;
    float u, v;
};
static_assert(sizeof(SpriteVertex) == 36);

// Pre-transformed screen vertex: 28 bytes.
struct ScreenVertex {
    float x, y, z, rhw;
    uint32_t colour;
    float u, v;
};
static_assert(sizeof(ScreenVertex) == 28);

inline constexpr uint32_t kSpriteFvf = platform::Fvf::Xyz | platform::Fvf::Normal | platform::Fvf::Diffuse | platform::Fvf::Tex1;
inline constexpr uint32_t kScreenFvf = platform::Fvf::XyzRhw | platform::Fvf::Diffuse | platform::Fvf::Tex1;
// World units per texture pixel of a sprite.
inline constexpr float kSpritePixelsPerUnit = 400.0f;

class CResourceSprite : public CResource {
public:
    static constexpr int kMaxTextureFile = 255;

    CResourceSprite() = default;
    ~CResourceSprite() override;

    void OnDeviceCreated() override;
    void OnDeviceLost() override;
    void OnDeviceRestored() override;
    // The visual has set the world transform.
    virtual void Render();

    void SetTextureName(const char* file);
    // Takes the texture again, so that a changed texture file takes effect (a kept texture that
    // nothing else holds is read from its file again).
    void Reload();
    // The sprite shows a created texture named like the sprite; the texture's id.
    int32_t UseCreatedTexture(float width, float height, uint32_t colour);
    bool TextureHasAlpha();
    // Opacity at (x, y) of the quad's own frame (world units); opaque without a texture.
    bool AlphaTest(float x, float y);
    // Whether the screen point lies in the picture's rectangle (axis-aligned after transform).
    bool HitTest(const platform::Matrix& matrix, int32_t centering_mode, float x, float y);
    // The picture as a screen quad; partial 1 draws the left `fraction` of it (a meter's bar).
    void DrawScreenQuad(const platform::Matrix& matrix, int32_t centering_mode, uint32_t colour,
                        int32_t partial, float fraction);
    // The texture resource shown (null when none).
    CResourceTex* GetTexture() const;

    SpriteVertex quad[4] = {};
    int32_t i_texture_id = 0;
    char st_texture_file[kMaxTextureFile + 1] = {};
    platform::VertexBufferPtr p_vertex_buffer;
    int32_t i_mip_setting = 0;
    // The texture file stays loaded when this sprite lets it go (see CResource::b_keep_loaded).
    uint8_t b_keep_texture = 0;

private:
    // The picture rectangle for a centering mode; false (logged) for an undefined mode.
    bool PictureRect(int32_t mode, float* x0, float* y0, float* x1, float* y1);
};
