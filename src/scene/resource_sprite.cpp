/*
 * Builds an upright world quad sized from its texture and draws it alpha blended and alpha tested,
 * and also draws the same texture as a screen-space picture with matching hit and opacity tests.
 * OnDeviceCreated looks the texture up by file name unless an id is already held, loads it with
 * the sprite's mip setting, and sizes the quad at 400 pixels per unit: a 400×800 texture gives x
 * from −0.5 to 0.5 and y from 0 to 2. The texture id outlives device loss; Reload and
 * UseCreatedTexture are the calls that change it. The centering mode resolved by PictureRect
 * drives both HitTest and DrawScreenQuad.
 */
#include "scene/resource_sprite.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "scene/manager.h"
#include "scene/resource_tex.h"
#include "shell/app_context.h"
#include "shell/file_helpers.h"
#include "shell/log.h"

using platform::RenderState;
using platform::TextureStageState;

CResourceSprite::~CResourceSprite() {
    // Gives back the texture reference; the OnDeviceLost that follows only drops the vertex
    // buffer.
    if (i_texture_id && g_app.p_manager) g_app.p_manager->Release(i_texture_id);
    i_texture_id = 0;
    OnDeviceLost();
}

CResourceTex* CResourceSprite::GetTexture() const {
    if (!i_texture_id || !g_app.p_manager) return nullptr;
    return g_app.p_manager->FindAs<CResourceTex>(i_texture_id);
}

void CResourceSprite::OnDeviceCreated() {
    if (b_loaded || i_ref_count < 1) return;
    // Drops a buffer left from an earlier load before a new one is built.
    if (p_vertex_buffer) OnDeviceLost();
    CManager* manager = g_app.p_manager;
    platform::Device* device = g_app.p_device;
    if (!manager || !device) return;
    if (!i_texture_id) i_texture_id = manager->GetResource(kResTexture, st_texture_file);
    CResourceTex* texture = GetTexture();
    float width = 0, height = 0;
    if (texture) {
        // Only a file can be read again; a created texture is named after its sprite alone.
        if (b_keep_texture && texture->f_create_width == 0) texture->b_keep_loaded = 1;
        // The mip setting is handed over before the texture loads, since CResourceTex reads
        // i_mip_levels when it makes its device texture.
        texture->i_mip_levels = i_mip_setting;
        manager->EnsureLoaded(i_texture_id);
        device->SetTexture(0, texture->p_resource);
        width = float(texture->surface_desc.width);
        height = float(texture->surface_desc.height);
    }
    // hw is half the width in world units so the quad is centred in x; h is the full height so its
    // bottom sits at y 0.
    const float hw = width / kSpritePixelsPerUnit * 0.5f;
    const float h = height / kSpritePixelsPerUnit;
    // Each row is x, y, u, v, in strip order bottom-left, top-left, bottom-right, top-right. u
    // runs from 1 at −hw to 0 at +hw and v from 1 at the bottom to 0 at the top; AlphaTest inverts
    // this same mapping.
    const float corners[4][4] = {{-hw, 0, 1, 1}, {-hw, h, 1, 0}, {hw, 0, 0, 1}, {hw, h, 0, 0}};
    for (int i = 0; i < 4; ++i)
        quad[i] = SpriteVertex{corners[i][0], corners[i][1], 0, 0, 0, 1, 0xFFFFFFFFu, corners[i][2], corners[i][3]};

    platform::VertexBufferPtr buffer;
    uint8_t* data = nullptr;
    if (platform::Failed(device->CreateVertexBuffer(sizeof quad, platform::Usage::WriteOnly, kSpriteFvf,
                                                    platform::Pool::Managed, &buffer)) ||
        !buffer || platform::Failed(buffer->Lock(0, 0, &data, 0)) || !data) {
        // Returns with b_loaded 0, so a later create or restore tries again; the texture reference
        // stays held.
        LogError("Error creating vertex buffer for sprite %s.", GetName());
        return;
    }
    memcpy(data, quad, sizeof quad);
    buffer->Unlock();
    p_vertex_buffer = buffer;
    b_loaded = 1;
}

void CResourceSprite::OnDeviceLost() {
    p_vertex_buffer.reset();
    b_loaded = 0;
}

void CResourceSprite::OnDeviceRestored() { OnDeviceCreated(); }

void CResourceSprite::Render() {
    platform::Device* device = g_app.p_device;
    if (!device || !p_vertex_buffer) return;
    // Blends by source alpha and discards every pixel whose alpha is 128 or less.
    device->SetRenderState(RenderState::AlphaBlendEnable, true);
    device->SetRenderState(RenderState::SrcBlend, platform::BlendFactor::SrcAlpha);
    device->SetRenderState(RenderState::DestBlend, platform::BlendFactor::InvSrcAlpha);
    device->SetRenderState(RenderState::AlphaTestEnable, true);
    device->SetRenderState(RenderState::AlphaFunc, platform::CompareFunc::Greater);
    device->SetRenderState(RenderState::AlphaRef, 128);
    device->SetStreamSource(0, p_vertex_buffer, sizeof(SpriteVertex));
    device->SetVertexFormat(kSpriteFvf);
    CResourceTex* texture = GetTexture();
    device->SetTexture(0, texture ? texture->p_resource : nullptr);
    device->DrawPrimitive(platform::PrimitiveType::TriangleStrip, 0, 2);
    // Afterwards alpha test and blend are off and stage 0 colour and alpha ops are set to modulate
    // for whatever draws next.
    device->SetRenderState(RenderState::AlphaTestEnable, false);
    device->SetRenderState(RenderState::AlphaBlendEnable, false);
    device->SetTextureStageState(0, TextureStageState::ColorOp, platform::TextureOp::Modulate);
    device->SetTextureStageState(0, TextureStageState::AlphaOp, platform::TextureOp::Modulate);
}

void CResourceSprite::SetTextureName(const char* file) { CopyText(st_texture_file, sizeof st_texture_file, file ? file : ""); }

void CResourceSprite::Reload() {
    if (i_texture_id && g_app.p_manager) {
        // Release then DropUnreferenced: if nothing else holds the texture it is unloaded now, so
        // the lookup in OnDeviceCreated reads the file again.
        g_app.p_manager->Release(i_texture_id);
        g_app.p_manager->DropUnreferenced(i_texture_id);
    }
    OnDeviceLost();
    // With no id, OnDeviceCreated looks the texture up by st_texture_file.
    i_texture_id = 0;
    OnDeviceCreated();
}

int32_t CResourceSprite::UseCreatedTexture(float width, float height, uint32_t colour) {
    CManager* manager = g_app.p_manager;
    if (!manager) return 0;
    // The new reference first: when it is the texture held already, it must not drop to zero.
    const int32_t previous = i_texture_id;
    i_texture_id = manager->GetResource(kResTexture, GetName());
    if (previous) manager->Release(previous);
    // CResourceTex sizes and fills its texture from these values when it next makes its device
    // texture.
    if (CResourceTex* texture = GetTexture()) texture->SetCreateInfo(width, height, colour);
    // The file name becomes the sprite's name, so a later Reload finds the same created texture.
    SetTextureName(GetName());
    return i_texture_id;
}

bool CResourceSprite::TextureHasAlpha() {
    CResourceTex* texture = GetTexture();
    return texture && texture->HasAlpha();
}

bool CResourceSprite::AlphaTest(float x, float y) {
    CResourceTex* texture = GetTexture();
    if (!texture || !texture->p_resource) {
        LogError("Can't do alpha test, texture is null");
        return true;
    }
    const int32_t width = int32_t(texture->surface_desc.width);
    const int32_t height = int32_t(texture->surface_desc.height);
    // Far-off points (a degenerate matrix) must not overflow the conversion; they read as outside.
    auto to_pixel = [](double v) { return std::isnan(v) ? -1 : int32_t(std::clamp(v, -1.0e9, 1.0e9)); };
    // Inverts the quad's mapping: x = +hw is column 0 and x = −hw is column width. Example: width
    // 400, x 0.25 gives 400 − (100 + 200) = column 100. Likewise y 0 is row height and y h is row
    // 0.
    int32_t column = to_pixel(double(float(width) - (x * kSpritePixelsPerUnit + float(width) * 0.5f)));
    int32_t row = to_pixel(double(float(height) - y * kSpritePixelsPerUnit));
    // The quad's left and bottom edges fall one past the last column and row: read those.
    if (column == width) column = width - 1;
    if (row == height) row = height - 1;
    // Columns or rows still outside the texture read as transparent in AlphaAtPixel.
    return texture->AlphaAtPixel(column, row);
}

bool CResourceSprite::PictureRect(int32_t mode, float* x0, float* y0, float* x1, float* y1) {
    CResourceTex* texture = GetTexture();
    // Uses the image's own size from its file, not the surface size the loader may have changed.
    const int32_t width = texture ? int32_t(texture->image_info.width) : 0;
    const int32_t height = texture ? int32_t(texture->image_info.height) : 0;
    // Mode 3 puts the picture's top-left corner at the origin; mode 1 centres it with integer
    // halves, so a picture 101 wide spans −50 to 50.
    if (mode == 3) {
        *x0 = 0, *y0 = 0, *x1 = float(width), *y1 = float(height);
        return true;
    }
    if (mode == 1) {
        *x0 = float(-(width / 2)), *y0 = float(-(height / 2)), *x1 = float(width / 2), *y1 = float(height / 2);
        return true;
    }
    LogError("Error, %d is an undefined centering mode.", mode);
    return false;
}

bool CResourceSprite::HitTest(const platform::Matrix& matrix, int32_t centering_mode, float x, float y) {
    float x0, y0, x1, y1;
    if (!PictureRect(centering_mode, &x0, &y0, &x1, &y1)) return false;
    // Top-left, top-right and bottom-right corners, each widened by half a pixel; the test
    // compares against q0.x, q1.x, q1.y and q2.y only, so it holds for transforms that keep the
    // rectangle axis-aligned and unflipped.
    platform::Vector3 q0(x0 - 0.5f, y0 - 0.5f, 0), q1(x1 + 0.5f, y0 - 0.5f, 0), q2(x1 + 0.5f, y1 + 0.5f, 0);
    q0 = platform::Vec3TransformCoord(q0, matrix);
    q1 = platform::Vec3TransformCoord(q1, matrix);
    q2 = platform::Vec3TransformCoord(q2, matrix);
    return q0.x <= x && x <= q1.x && q1.y <= y && y <= q2.y;
}

void CResourceSprite::DrawScreenQuad(const platform::Matrix& matrix, int32_t centering_mode, uint32_t colour,
                                     int32_t partial, float fraction) {
    float x0, y0, x1, y1;
    if (!PictureRect(centering_mode, &x0, &y0, &x1, &y1)) return;
    CResourceTex* texture = GetTexture();
    platform::Device* device = g_app.p_device;
    if (!texture || !device) return;
    // The quad's edges lie half a pixel before the image's first pixel centres and half a pixel
    // after its last, so that each texel lands on one pixel: a quad a pixel wider or taller
    // stretches the image, and one column and one row near its middle show twice.
    const float left = x0 - 0.5f, top = y0 - 0.5f;
    // Right and bottom come from the image size rather than x1 and y1, so the quad spans exactly
    // the picture's pixels before the matrix.
    const float right = left + float(texture->image_info.width), bottom = top + float(texture->image_info.height);
    // Fan order top-left, top-right, bottom-right, bottom-left; z 0.1 is transformed by the matrix
    // below, rhw 10 is not.
    ScreenVertex v[4] = {
        {left, top, 0.1f, 10.0f, colour, 0, 0},
        {right, top, 0.1f, 10.0f, colour, 1, 0},
        {right, bottom, 0.1f, 10.0f, colour, 1, 1},
        {left, bottom, 0.1f, 10.0f, colour, 0, 1},
    };
    // A part from the left: as much of the width as of the image.
    if (partial == 1) {
        // Crops rather than squeezes: fraction 0.25 of a 200-pixel picture moves the right edge 50
        // pixels from the left and its u to 0.25.
        v[1].x = v[2].x = left + (right - left) * fraction;
        v[1].u = v[2].u = fraction;
    }
    // The picture's matrix places and sizes it on the screen, its depth with the rest: a picture
    // blown up to cover the screen has its depth put back before the far plane by its place.
    for (ScreenVertex& vertex : v) {
        platform::Vector3 p(vertex.x, vertex.y, vertex.z);
        p = platform::Vec3TransformCoord(p, matrix);
        vertex.x = p.x, vertex.y = p.y, vertex.z = p.z;
    }
    // Point filtering keeps one texel to one pixel; depth writes and lighting are off, and alpha
    // ref 0 with greater-equal passes every pixel, so blending alone gives the transparency.
    device->SetTextureStageState(0, TextureStageState::MinFilter, platform::TextureFilter::Point);
    device->SetTextureStageState(0, TextureStageState::MagFilter, platform::TextureFilter::Point);
    device->SetRenderState(RenderState::ZWriteEnable, false);
    device->SetTexture(0, texture->p_resource);
    device->SetRenderState(RenderState::AlphaBlendEnable, true);
    device->SetRenderState(RenderState::SrcBlend, platform::BlendFactor::SrcAlpha);
    device->SetRenderState(RenderState::DestBlend, platform::BlendFactor::InvSrcAlpha);
    device->SetRenderState(RenderState::Lighting, false);
    device->SetRenderState(RenderState::AlphaTestEnable, true);
    device->SetRenderState(RenderState::AlphaRef, 0);
    device->SetRenderState(RenderState::AlphaFunc, platform::CompareFunc::GreaterEqual);
    device->SetVertexFormat(kScreenFvf);
    device->DrawPrimitiveUP(platform::PrimitiveType::TriangleFan, 2, v, sizeof(ScreenVertex));
    // Filters, alpha states, lighting and depth writes are set to fixed values here, not to
    // whatever was set before the draw.
    device->SetTextureStageState(0, TextureStageState::MinFilter, platform::TextureFilter::Linear);
    device->SetTextureStageState(0, TextureStageState::MagFilter, platform::TextureFilter::Linear);
    device->SetRenderState(RenderState::AlphaTestEnable, false);
    device->SetRenderState(RenderState::AlphaBlendEnable, false);
    device->SetRenderState(RenderState::Lighting, true);
    device->SetRenderState(RenderState::ZWriteEnable, true);
}
