/*
 * Draws short ASCII text from a texture atlas. OnDeviceCreated renders the characters from space
 * to tilde once into a square A4R4G4B4 texture and records each one's rectangle. OnDeviceRestored
 * creates the dynamic vertex buffer and lists the render and texture-stage states that drawing
 * needs, and DrawText fills that buffer with two triangles per visible character. The calls follow
 * the device's life: Created, then Restored, before any DrawText; OnDeviceLost drops the buffer
 * and the state lists, and OnDeviceDestroyed drops the texture and the device, and the destructor
 * calls both.
 */
#include "shell/texture_font.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/text_engine.h"
#include "shell/file_helpers.h"
#include "shell/log.h"

using platform::RenderState;
using platform::TextureStageState;
using platform::TextureOp;
namespace TextureArg = platform::TextureArg;

namespace {

// GDI's vertical pixels per inch on the displays the font was designed for.
constexpr int32_t kPixelsPerInch = 96;

// MulDiv: a * b / c rounded to the nearest.
int32_t MulDiv(int32_t a, int32_t b, int32_t c) {
    // Returns -1 for a zero divisor. The product is taken in 64 bits and half the divisor is added
    // away from zero: MulDiv(13, 96, 72) is (1248 + 36) / 72, so 17.
    if (c == 0) return -1;
    const int64_t product = int64_t(a) * b;
    const int64_t half = (c > 0 ? c : -c) / 2;
    return int32_t(product >= 0 ? (product + half) / c : (product - half) / c);
}

// Matches kFvf: screen position with rhw, one diffuse colour and one texture coordinate pair. The
// static_assert keeps the 28-byte stride given to SetStreamSource and to the buffer size.
struct FontVertex {
    float x, y, z, rhw;
    uint32_t colour;
    float u, v;
};
static_assert(sizeof(FontVertex) == 28);

}  // namespace

CTextureFont::CTextureFont(const char* face, uint32_t height, uint32_t flags) : i_height(height), i_flags(flags) {
    CopyText(st_face, sizeof st_face, face ? face : "");
}

CTextureFont::~CTextureFont() {
    OnDeviceLost();
    OnDeviceDestroyed();
}

platform::Result CTextureFont::OnDeviceCreated(platform::Device* device) {
    p_device = device;
    f_text_scale = 1.0f;
    if (!device) return platform::Result::InvalidCall;
    // A device limit below the wanted side shrinks the texture and sets f_text_scale: height 50 on
    // a 512 limit gives 0.5, so glyphs are rendered at half size and DrawText scales them back up.
    uint32_t wanted = i_height > 40 ? 1024 : i_height > 20 ? 512 : 256;
    i_tex_width = i_tex_height = wanted;
    const uint32_t max_width = device->GetCaps().max_texture_width;
    if (max_width && max_width < wanted) {
        f_text_scale = float(max_width) / float(wanted);
        i_tex_width = i_tex_height = max_width;
    }
    platform::TexturePtr texture;
    platform::Result result = device->CreateTexture(i_tex_width, i_tex_height, 1, 0, platform::Format::A4R4G4B4,
                                                    platform::Pool::Managed, &texture);
    if (platform::Failed(result) || !texture) return platform::Failed(result) ? result : platform::Result::Fail;

    platform::FontDesc desc;
    desc.face = st_face;
    // Points to pixels at 96 per inch, scaled with the texture: a height of 12 gives MulDiv(12,
    // 96, 72) = 16, passed negated.
    desc.height = -MulDiv(int32_t(i_height), int32_t(float(kPixelsPerInch) * f_text_scale), 72);
    desc.weight = (i_flags & kFlagBold) ? 700 : 400;
    desc.italic = (i_flags & kFlagItalic) != 0;
    std::string error;
    std::unique_ptr<platform::TextFont> font = platform::TextFont::Create(desc, &error);
    if (!font) {
        LogError("Texture font %s: %s", st_face, error.c_str());
        return platform::Result::Fail;
    }

    // White on opaque black, each glyph in its cell; rows wrap at the texture's width.
    std::vector<uint8_t> bitmap(size_t(i_tex_width) * i_tex_height * 4, 0);
    for (size_t i = 3; i < bitmap.size(); i += 4) bitmap[i] = 0xFF;
    platform::TextTarget target;
    target.pixels = bitmap.data();
    target.width = i_tex_width;
    target.height = i_tex_height;
    target.pitch = i_tex_width * 4;
    memset(tex_coords, 0, sizeof tex_coords);
    int32_t x = 0, y = 0;
    const int32_t cy = font->LineHeight();
    // Glyphs go left to right with one pixel between them, and one that would pass the right edge
    // starts a new row cy + 1 pixels lower. Entries are indexed from the space, so tex_coords[0]
    // is the space and index 94 the tilde.
    for (char16_t c = u' '; c <= u'~'; ++c) {
        const std::u16string one(1, c);
        const int32_t cx = font->MeasureWidth(one);
        if (x + cx + 1 > int32_t(i_tex_width)) {
            y += cy + 1;
            x = 0;
        }
        platform::TextRect rect{x, y, x + cx, y + cy};
        font->DrawText(one, &rect, platform::TextFormat::Left | platform::TextFormat::Top | platform::TextFormat::NoClip,
                       0xFFFFFFFF, &target);
        float* t = tex_coords[c - u' '];
        // Stored as fractions of the texture size; DrawText multiplies them back to texels.
        t[0] = float(x) / float(i_tex_width);
        t[1] = float(y) / float(i_tex_height);
        t[2] = float(x + cx) / float(i_tex_width);
        t[3] = float(y + cy) / float(i_tex_height);
        x += cx + 1;
    }

    platform::LockedRect locked;
    if (platform::Failed(texture->LockRect(0, &locked, nullptr, 0)) || !locked.bits) return platform::Result::Fail;
    for (uint32_t row = 0; row < i_tex_height; ++row) {
        // Rows are stepped by the locked pitch rather than by the width times two.
        uint8_t* out = locked.bits + size_t(row) * size_t(locked.pitch);
        const uint8_t* in = bitmap.data() + size_t(row) * i_tex_width * 4;
        for (uint32_t col = 0; col < i_tex_width; ++col) {
            // Only the top four bits of one channel are kept, as the alpha, and the colour is
            // always full white. Example: 0xFF gives a = 15 and texel 0xFFFF, 0x7F gives 7 and
            // 0x7FFF, and a zero nibble gives 0, fully transparent.
            const uint16_t a = uint16_t(in[col * 4] >> 4);  // the low byte: blue
            const uint16_t texel = a ? uint16_t(a * 4096 + 4095) : 0;
            memcpy(out + col * 2, &texel, 2);
        }
    }
    texture->UnlockRect(0);
    // The texture is kept only once it is filled; on any earlier return the local pointer releases
    // it.
    p_texture = texture;
    return platform::Result::Ok;
}

platform::Result CTextureFont::OnDeviceRestored() {
    if (!p_device) return platform::Result::InvalidCall;
    platform::VertexBufferPtr buffer;
    // Room for kVertexCount vertices, 100 triangles; recreated here after each loss because
    // OnDeviceLost releases it.
    const platform::Result result =
        p_device->CreateVertexBuffer(kVertexCount * sizeof(FontVertex), platform::Usage::Dynamic | platform::Usage::WriteOnly,
                                     kFvf, platform::Pool::Default, &buffer);
    if (platform::Failed(result)) return result;
    p_vb = buffer;
    // Depth testing only with kFlagDepthTest; otherwise text draws over everything.
    const bool depth = (i_flags & kFlagDepthTest) != 0;
    // The glyph's alpha drives the blend, and the alpha test with reference 8 skips texels whose
    // alpha is below that threshold.
    m_draw_states = {
        {RenderState::ZEnable, depth ? 1u : 0u},
        {RenderState::AlphaBlendEnable, 1},
        {RenderState::SrcBlend, uint32_t(platform::BlendFactor::SrcAlpha)},
        {RenderState::DestBlend, uint32_t(platform::BlendFactor::InvSrcAlpha)},
        {RenderState::AlphaTestEnable, 1},
        {RenderState::AlphaRef, 8},
        {RenderState::AlphaFunc, uint32_t(platform::CompareFunc::GreaterEqual)},
        {RenderState::FillMode, uint32_t(platform::FillMode::Solid)},
        {RenderState::CullMode, uint32_t(platform::CullMode::Ccw)},
        {RenderState::StencilEnable, 0},
        {RenderState::Clipping, 1},
        {RenderState::ClipPlaneEnable, 0},
        {RenderState::VertexBlend, 0},
        {RenderState::FogEnable, 0},
    };
    // Stage 0 modulates the texture by the vertex colour in both colour and alpha, so the white
    // glyphs take the colour passed to DrawText. Point filtering keeps glyph edges sharp, and
    // stage 1 is disabled so nothing further applies.
    m_draw_stages = {
        {0, TextureStageState::ColorOp, uint32_t(TextureOp::Modulate)},
        {0, TextureStageState::ColorArg1, TextureArg::Texture},
        {0, TextureStageState::ColorArg2, TextureArg::Diffuse},
        {0, TextureStageState::AlphaOp, uint32_t(TextureOp::Modulate)},
        {0, TextureStageState::AlphaArg1, TextureArg::Texture},
        {0, TextureStageState::AlphaArg2, TextureArg::Diffuse},
        {0, TextureStageState::MinFilter, uint32_t(platform::TextureFilter::Point)},
        {0, TextureStageState::MagFilter, uint32_t(platform::TextureFilter::Point)},
        {0, TextureStageState::MipFilter, uint32_t(platform::TextureFilter::None)},
        {0, TextureStageState::TexCoordIndex, 0},
        {0, TextureStageState::TextureTransformFlags, 0},
        {1, TextureStageState::ColorOp, uint32_t(TextureOp::Disable)},
        {1, TextureStageState::AlphaOp, uint32_t(TextureOp::Disable)},
    };
    // DrawText refuses to draw until this is set.
    b_have_states = true;
    return platform::Result::Ok;
}

platform::Result CTextureFont::OnDeviceLost() {
    p_vb.reset();
    // Clearing the lists with the buffer makes DrawText fail until OnDeviceRestored runs again.
    m_draw_states.clear();
    m_draw_stages.clear();
    b_have_states = false;
    return platform::Result::Ok;
}

platform::Result CTextureFont::OnDeviceDestroyed() {
    p_texture.reset();
    p_device = nullptr;
    return platform::Result::Ok;
}

platform::Result CTextureFont::DrawText(float x, float y, uint32_t colour, const char* text, uint32_t flags) {
    if (!p_vb || !p_device || !b_have_states) return platform::Result::Fail;
    platform::Device& d = *p_device;

    // The caller's states, put back at the end (the saved block).
    std::vector<uint32_t> saved_states, saved_stages;
    // Saved values follow the order of the lists, so index i restores entry i at the end.
    for (const StateSetting& s : m_draw_states) saved_states.push_back(d.GetRenderState(s.state));
    for (const StageSetting& s : m_draw_stages) saved_stages.push_back(d.GetTextureStageState(s.stage, s.state));
    const platform::TexturePtr saved_texture = d.GetTexture(0);

    d.SetTexture(0, p_texture);
    for (const StateSetting& s : m_draw_states) d.SetRenderState(s.state, s.value);
    for (const StageSetting& s : m_draw_stages) d.SetTextureStageState(s.stage, s.state, s.value);
    d.SetVertexFormat(kFvf);
    d.SetStreamSource(0, p_vb, sizeof(FontVertex));
    // Applied after the listed stage states and undone with them, since the min and mag filters
    // are in the list.
    if (flags & kDrawLinear) {
        d.SetTextureStageState(0, TextureStageState::MinFilter, platform::TextureFilter::Linear);
        d.SetTextureStageState(0, TextureStageState::MagFilter, platform::TextureFilter::Linear);
    }

    uint8_t* data = nullptr;
    // Locked with Discard; each batch rewrites the buffer from its start.
    if (platform::Failed(p_vb->Lock(0, 0, &data, platform::Lock::Discard)) || !data) return platform::Result::Fail;
    FontVertex* v = reinterpret_cast<FontVertex*>(data);
    uint32_t triangles = 0;
    const float start_x = x;
    const float tw = float(i_tex_width), th = float(i_tex_height);
    for (const char* p = text ? text : ""; *p; ++p) {
        const signed char c = static_cast<signed char>(*p);
        if (c == '\n') {
            x = start_x;
            // A line feed returns to the starting x and moves down by the space glyph's height in
            // texels.
            y += (tex_coords[0][3] - tex_coords[0][1]) * th;
            continue;
        }
        // Control characters, bytes above 127 (negative as signed characters) and 127, which has
        // no glyph, draw nothing.
        if (c < 32 || c == 127) continue;
        // c is 32 to 126 here, so the index stays within the table.
        const float* t = tex_coords[c - 32];
        // Texel sizes are divided by f_text_scale to return to the intended size: 10 texels at a
        // scale of 0.5 draw 20 pixels wide.
        const float w = (t[2] - t[0]) * tw / f_text_scale;
        const float h = (t[3] - t[1]) * th / f_text_scale;
        // Spaces only advance x.
        if (c != ' ') {
            // Half a pixel is subtracted so texel centres fall on pixel centres; the two triangles
            // share the top-left and bottom-right corners.
            const float l = x - 0.5f, r = x + w - 0.5f, top = y - 0.5f, bottom = y + h - 0.5f;
            const FontVertex quad[6] = {
                {l, bottom, 0.9f, 1.0f, colour, t[0], t[3]}, {l, top, 0.9f, 1.0f, colour, t[0], t[1]},
                {r, bottom, 0.9f, 1.0f, colour, t[2], t[3]}, {r, top, 0.9f, 1.0f, colour, t[2], t[1]},
                {r, bottom, 0.9f, 1.0f, colour, t[2], t[3]}, {l, top, 0.9f, 1.0f, colour, t[0], t[1]},
            };
            memcpy(v + triangles * 3, quad, sizeof quad);
            triangles += 2;
            // With 300 vertices the buffer holds 50 quads: after the 50th the count of 300 exceeds
            // 294, so the batch is drawn and the buffer relocked.
            if (triangles * 3 > 294) {
                p_vb->Unlock();
                d.DrawPrimitive(platform::PrimitiveType::TriangleList, 0, triangles);
                if (platform::Failed(p_vb->Lock(0, 0, &data, platform::Lock::Discard)) || !data) break;
                v = reinterpret_cast<FontVertex*>(data);
                triangles = 0;
            }
        }
        x += w;
    }
    // The last partial batch is drawn after unlocking.
    if (p_vb->IsLocked()) p_vb->Unlock();
    if (triangles > 0) d.DrawPrimitive(platform::PrimitiveType::TriangleList, 0, triangles);

    d.SetTexture(0, saved_texture);
    for (size_t i = 0; i < m_draw_states.size(); ++i) d.SetRenderState(m_draw_states[i].state, saved_states[i]);
    for (size_t i = 0; i < m_draw_stages.size(); ++i)
        d.SetTextureStageState(m_draw_stages[i].stage, m_draw_stages[i].state, saved_stages[i]);
    return platform::Result::Ok;
}
