/*
 * A texture resource is either read from a file among the data files or, when f_create_width is
 * non-zero, made as a render-target texture of a given size filled with one colour. Each load
 * charges its bytes to the scripts' resource account through TakeAccount, and OnDeviceLost gives
 * them back, so dropping p_resource by that path keeps the account balanced. OnUnreferenced hands
 * a created texture to the manager as a spare that a later created texture can take instead of a
 * new one. Besides loading it reports alpha, tests opacity per pixel, fills with a colour and
 * draws text into the top level.
 */
#include "scene/resource_tex.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "platform/texture_loader.h"
#include "scene/manager.h"
#include "scene/text_drawer.h"
#include "script/script_charge.h"
#include "shell/app_context.h"
#include "shell/file_helpers.h"
#include "shell/log.h"

using platform::Format;

CResourceTex::~CResourceTex() {
    // OnDeviceDestroyed runs OnDeviceLost again; the second pass gives back zero bytes.
    OnDeviceLost();
    OnDeviceDestroyed();
}

void CResourceTex::OnDeviceCreated() {
    // A texture already held, or not referenced, is not loaded again.
    if (p_resource || i_ref_count < 1) return;
    platform::Device* device = g_app.p_device;
    if (!device) return;

    if (f_create_width != 0) {
        // Sizes come from scripts: cut the fractions, and keep absurd ones from overflowing.
        auto side = [](float v) { return std::isnan(v) ? 0u : uint32_t(std::clamp(double(v), 0.0, 65536.0)); };
        // Example: 300.7 becomes 300, −5 becomes 0, NaN becomes 0, and anything above 65536
        // becomes 65536.
        const uint32_t width = side(f_create_width);
        const uint32_t height = side(f_create_height);
        // A negative level count is passed as 0.
        const uint32_t levels = uint32_t(std::max(0, i_mip_levels));
        platform::TexturePtr texture =
            g_app.p_manager ? g_app.p_manager->TakeSpareTexture(width, height, levels, Format::A8R8G8B8) : nullptr;
        // Taken before it is made: a script asking for a huge picture is refused first.
        if (!TakeAccount(uint64_t(width) * height, 1)) return;
        const platform::Result result =
            texture ? platform::Result::Ok
                    : device->CreateTexture(width, height, levels, platform::Usage::RenderTarget, Format::A8R8G8B8,
                                            platform::Pool::Default, &texture);
        // The image info matches the created size, so RenderText and PictureRect see the image and
        // surface as the same size.
        image_info = TextureImageInfo();
        image_info.width = width;
        image_info.height = height;
        image_info.depth = 1;
        image_info.mip_levels = 1;
        image_info.format = Format::A8R8G8B8;
        image_info.resource_type = 3;
        if (platform::Failed(result) || !texture) {
            log_once.Error("CResourceTex: Unable to load texture %s. (%s)", GetName(), platform::ResultName(result));
            OnDeviceLost();  // gives back what was taken
            return;
        }
        p_resource = texture;
        // The texture starts filled with u_fill_colour, which also covers whatever a spare held.
        FillColour(u_fill_colour);
    } else {
        // The resource's name is the file's name, resolved to a path among the data files.
        const std::string path = ResolveDataFile(GetName());
        platform::TexturePtr texture;
        std::string reason;
        const platform::Result result = LoadFile(device, path.c_str(), &texture, &reason);
        if (platform::Failed(result) || !texture) {
            // The MM1 prefix marks a one-level load; log_once keeps the message from repeating
            // until OnDeviceLost forgets it.
            log_once.Error(i_mip_levels == 1 ? " (MM1) CResourceTex: Unable to load texture %s. (%s)"
                                             : "CResourceTex: Unable to load texture %s. (%s)",
                           path.c_str(), platform::ResultName(result));
            // A file refused for what it holds says why, on a line of its own.
            if (!reason.empty() && result == platform::Result::InvalidData)
                log_once.Error("The texture %s was refused: %s.", path.c_str(), reason.c_str());
            return;
        }
        p_resource = texture;
    }
    // surface_desc holds the top level's actual size and format, which HasAlpha, AlphaAtPixel and
    // sprite sizing read.
    p_resource->GetLevelDesc(0, &surface_desc);
    b_loaded = 1;
}

platform::Result CResourceTex::LoadFile(platform::Device* device, const char* path, platform::TexturePtr* texture,
                                       std::string* reason) {
    platform::TextureLoadOptions options;
    options.filter = platform::kFilterTriangleMirror;
    options.mip_filter = platform::kFilterTriangleMirror;
    // One level loads as a render target in the default pool; any other count loads to the managed
    // pool with no usage flags.
    if (i_mip_levels == 1) {
        options.mip_levels = 1;
        options.usage = platform::Usage::RenderTarget;
        options.pool = platform::Pool::Default;
    } else {
        options.mip_levels = uint32_t(std::max(0, i_mip_levels));
        options.usage = 0;
        options.pool = platform::Pool::Managed;
    }
    platform::ImageInfo info;
    const platform::Result result = platform::CreateTextureFromFile(*device, path, options, texture, &info, reason);
    if (platform::Succeeded(result)) {
        // Decoding, converting, filtering the smaller levels and uploading is work done for the
        // script that wanted the texture (if one did): the file's texels or the texture's, when
        // it was made larger, and a third more for the levels made below (which a file of one
        // level does not say it has).
        platform::SurfaceDesc top;
        (*texture)->GetLevelDesc(0, &top);
        // Example: a 300×200 file made 512×256 charges 131072 texels; with a chain of levels the
        // script charge is 131072 + 43690 = 174762.
        const uint64_t texels = std::max(uint64_t(info.width) * info.height * (info.depth ? info.depth : 1),
                                         uint64_t(top.width) * top.height);
        ScriptChargeTexels((*texture)->GetLevelCount() > 1 ? texels + texels / 3 : texels);
        // A refused charge drops the texture and reports out of memory, which OnDeviceCreated logs
        // as a failed load.
        if (!TakeAccount(texels, (*texture)->GetLevelCount())) {
            texture->reset();
            return platform::Result::OutOfMemory;
        }
        image_info = TextureImageInfo();
        image_info.width = info.width;
        image_info.height = info.height;
        image_info.depth = info.depth;
        image_info.mip_levels = info.mip_levels;
        image_info.format = info.format;
        image_info.resource_type = info.resource_type;
        image_info.image_file_format = uint32_t(info.image_file_format);
    }
    return result;
}

bool CResourceTex::TakeAccount(uint64_t texels, uint32_t mip_levels) {
    // Four bytes a texel, a third more for the smaller levels.
    const int64_t bytes = int64_t(mip_levels > 1 ? texels + texels / 3 : texels) * 4;
    // The new charge is taken before the old one is given back, so a refused charge leaves the
    // previous one recorded.
    if (!ScriptAccountTake(ScriptRow::Resources, bytes)) return false;
    ScriptAccountGive(ScriptRow::Resources, i_account_bytes);
    i_account_bytes = bytes;
    return true;
}

// A texture that would not load is tried again when it is next wanted, and says so once more.
void CResourceTex::OnDeviceLost() {
    ScriptAccountGive(ScriptRow::Resources, i_account_bytes);
    i_account_bytes = 0;
    p_resource.reset();
    b_loaded = 0;
    log_once.Forget();
}

void CResourceTex::OnUnreferenced() {
    // Only created textures go back as spares; once moved out, p_resource is empty and
    // OnDeviceLost only settles the account and flags.
    if (f_create_width != 0 && p_resource && g_app.p_manager) g_app.p_manager->KeepSpareTexture(std::move(p_resource));
    OnDeviceLost();
}

void CResourceTex::OnDeviceRestored() {
    // A texture still held after the loss is kept; only a missing one is made again.
    if (!p_resource) OnDeviceCreated();
}

void CResourceTex::OnDeviceDestroyed() { OnDeviceLost(); }

void CResourceTex::SetCreateInfo(float width, float height, uint32_t colour) {
    f_create_width = width;
    f_create_height = height;
    u_fill_colour = colour;
}

bool CResourceTex::HasAlpha() const {
    if (!p_resource) return false;
    // Only these three formats count as having alpha; any other, A1R5G5B5 among them, reports
    // false.
    switch (surface_desc.format) {
        case Format::A8R8G8B8:
        case Format::A4R4G4B4:
        case Format::DXT3: return true;
        default: return false;
    }
}

bool CResourceTex::AlphaAtPixel(int32_t x, int32_t y) {
    if (!p_resource) return true;  // no format to read: counts as opaque
    // A pixel outside the surface reads as transparent.
    if (x < 0 || y < 0 || uint32_t(x) >= surface_desc.width || uint32_t(y) >= surface_desc.height) return false;
    // Only A4R4G4B4 texels are read; inside the surface every other format reads as opaque.
    if (surface_desc.format != Format::A4R4G4B4) return true;
    platform::LockedRect locked;
    if (platform::Failed(p_resource->LockRect(0, &locked, nullptr, platform::Lock::ReadOnly)) || !locked.bits) {
        LogMsg("Failed to lock texture %s.", GetName());
        return false;
    }
    // Reads the high byte of the 16-bit texel at (x, y), the byte that carries the alpha bits.
    const uint8_t high = locked.bits[size_t(y) * size_t(locked.pitch) + size_t(x) * 2 + 1];
    p_resource->UnlockRect(0);
    return high != 0;
}

namespace {

// The colour in the texel layout of a format; false for the formats a fill cannot write.
bool PackColour(Format format, uint32_t argb, uint32_t* texel, uint32_t* bytes) {
    // Each format keeps the top bits of each channel: red 0xFF becomes 0xF in A4R4G4B4 and 0x1F in
    // R5G6B5, and alpha below 0x80 becomes 0 in A1R5G5B5.
    const uint32_t a = argb >> 24, r = (argb >> 16) & 0xff, g = (argb >> 8) & 0xff, b = argb & 0xff;
    switch (format) {
        case Format::A8R8G8B8:
        case Format::X8R8G8B8: *texel = argb; *bytes = 4; return true;
        case Format::A4R4G4B4: *texel = ((a >> 4) << 12) | ((r >> 4) << 8) | ((g >> 4) << 4) | (b >> 4); *bytes = 2; return true;
        case Format::R5G6B5: *texel = ((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3); *bytes = 2; return true;
        case Format::A1R5G5B5:
        case Format::X1R5G5B5: *texel = ((a >> 7) << 15) | ((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3); *bytes = 2; return true;
        default: return false;
    }
}

}  // namespace

bool CResourceTex::FillColour(uint32_t colour) {
    if (!p_resource) {
        LogError("Can't do fill with color, texture resource %s not initted.", GetName());
        return false;
    }
    platform::SurfaceDesc desc;
    uint32_t texel = 0, bytes = 0;
    // A format PackColour cannot write, such as a compressed one, fails the fill.
    if (platform::Failed(p_resource->GetLevelDesc(0, &desc)) || !PackColour(desc.format, colour, &texel, &bytes)) {
        LogError("Error using D3DXCreateRenderToSurface");
        return false;
    }
    platform::LockedRect locked;
    if (platform::Failed(p_resource->LockRect(0, &locked, nullptr, 0)) || !locked.bits) {
        LogError("Error using D3DXCreateRenderToSurface");
        return false;
    }
    // One row is filled texel by texel and copied to the others: a sky or a text box is a
    // million texels, filled while a zone loads.
    for (uint32_t x = 0; x < desc.width; ++x) memcpy(locked.bits + size_t(x) * bytes, &texel, bytes);
    // Rows lie pitch bytes apart, which can be more than width × bytes; only the first width ×
    // bytes of each row are written.
    for (uint32_t y = 1; y < desc.height; ++y)
        memcpy(locked.bits + size_t(y) * size_t(locked.pitch), locked.bits, size_t(desc.width) * bytes);
    p_resource->UnlockRect(0);
    return true;
}

bool CResourceTex::RenderText(int32_t font, const platform::Rect& rect, const char16_t* text) {
    if (!p_resource) {
        // Text asked for before the texture exists creates it first; an unreferenced resource is
        // not created, so the call fails.
        LogMsg("Creating resoruce %s, wasn't ready for render text.", GetName());
        OnDeviceCreated();
        if (!p_resource) return false;
    }
    if (!text) {
        LogError("Rendertext passed a null");
        return false;
    }
    platform::SurfaceDesc desc;
    // Only 32-bit texel formats are drawn into.
    if (platform::Failed(p_resource->GetLevelDesc(0, &desc)) ||
        (desc.format != Format::A8R8G8B8 && desc.format != Format::X8R8G8B8)) {
        LogError("Error using D3DXCreateRenderToSurface");
        return false;
    }
    platform::Device* device = g_app.p_device;
    if (device) {
        using platform::RenderState;
        // These blend and alpha-test states stay set after the call.
        device->SetRenderState(RenderState::AlphaBlendEnable, true);
        device->SetRenderState(RenderState::AlphaTestEnable, false);
        device->SetRenderState(RenderState::AlphaRef, 0);
        device->SetRenderState(RenderState::AlphaFunc, platform::CompareFunc::GreaterEqual);
    }

    // Positions are in the source image's pixels, so they land on the same spot of a texture the
    // loader resized. Signed 64-bit so no position wraps; an empty image size scales by 1.
    const int64_t surface_w = desc.width, surface_h = desc.height;
    const int64_t image_w = image_info.width ? image_info.width : surface_w;
    const int64_t image_h = image_info.height ? image_info.height : surface_h;
    // Example: an image 300 wide in a 512-wide surface maps left 150 to 150 × 512 / 300 = 256.
    // Right and bottom are not scaled, and 0 means the surface edge.
    int64_t left = image_w ? int64_t(rect.left) * surface_w / image_w : 0;
    int64_t top = image_h ? int64_t(rect.top) * surface_h / image_h : 0;
    int64_t right = rect.right ? rect.right : surface_w;
    int64_t bottom = rect.bottom ? rect.bottom : surface_h;
    // A left or top outside the surface is logged and clamped; right and bottom clamp without a
    // message.
    if (left < 0 || left > surface_w) {
        LogError("Can't draw text to point %d,%d in texture %s, moving it.", rect.left, rect.top, GetName());
        left = std::clamp<int64_t>(left, 0, surface_w);
    }
    if (top < 0 || top > surface_h) {
        LogError("Can't draw text to point %d,%d in texture %s, moving it.", rect.left, rect.top, GetName());
        top = std::clamp<int64_t>(top, 0, surface_h);
    }
    right = std::clamp<int64_t>(right, 0, surface_w);
    bottom = std::clamp<int64_t>(bottom, 0, surface_h);

    CTextDrawer* drawer = g_app.p_text_drawer;
    if (!drawer) {
        LogError("Can't render text into %s, there is no font engine.", GetName());
        return false;
    }
    if (device) {
        using platform::TextureStageState;
        device->SetTextureStageState(0, TextureStageState::MinFilter, platform::TextureFilter::Point);
        device->SetTextureStageState(0, TextureStageState::MagFilter, platform::TextureFilter::Point);
    }
    platform::LockedRect locked;
    bool drawn = false;
    // The drawer writes straight into the locked top level; the result is its answer, or false
    // when the lock fails.
    if (platform::Succeeded(p_resource->LockRect(0, &locked, nullptr, 0)) && locked.bits) {
        TextSurface surface;
        surface.bits = locked.bits;
        surface.pitch = locked.pitch;
        surface.width = int32_t(desc.width);
        surface.height = int32_t(desc.height);
        surface.format = desc.format;
        platform::Rect box;
        box.left = int32_t(left);
        box.top = int32_t(top);
        box.right = int32_t(right);
        box.bottom = int32_t(bottom);
        drawn = drawer->DrawTextInto(font, text, box, &surface);
        p_resource->UnlockRect(0);
    } else {
        LogError("Error using D3DXCreateRenderToSurface");
    }
    if (device) {
        using platform::TextureStageState;
        // Filtering returns to linear, not to what it was before the call.
        device->SetTextureStageState(0, TextureStageState::MinFilter, platform::TextureFilter::Linear);
        device->SetTextureStageState(0, TextureStageState::MagFilter, platform::TextureFilter::Linear);
    }
    return drawn;
}
