#pragma once
// The texture resource: a texture file loaded through the texture loader, or a created
// A8R8G8B8 texture of a given size filled with a colour, into which the interface draws text.
// It also answers whether its format has alpha and whether one pixel is opaque.
#include <cstdint>
#include <string>

#include "platform/device.h"
#include "scene/resource.h"

// What the loader reported about a texture file (for a created texture: its requested size).
// width and height are the source image's pixel size, the coordinate space of RenderText.
struct TextureImageInfo {
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t depth = 0;
    uint32_t mip_levels = 0;
    platform::Format format = platform::Format::Unknown;
    uint32_t resource_type = 0;      // 3: texture
    uint32_t image_file_format = 0;
};

class CResourceTex : public CResource {
public:
    CResourceTex() = default;
    ~CResourceTex() override;

    // Loads or creates the texture while referenced; nothing when it exists already.
    void OnDeviceCreated() override;
    void OnDeviceLost() override;
    void OnDeviceRestored() override;
    void OnDeviceDestroyed() override;
    // A created texture goes to the manager's spares for the next one of its size.
    void OnUnreferenced() override;

    // Makes this a created texture (takes effect at the next creation).
    void SetCreateInfo(float width, float height, uint32_t colour);
    // True for A8R8G8B8, A4R4G4B4 and DXT3 (false while unloaded).
    bool HasAlpha() const;
    // Whether the pixel (texture pixels) is opaque; pixels outside the texture have no alpha.
    bool AlphaAtPixel(int32_t x, int32_t y);
    // Clears level 0 to the colour; false when nothing was drawn.
    bool FillColour(uint32_t colour);
    // Draws the text with a font slot into the rectangle, given in the source image's pixels
    // (right or bottom 0: up to the edge); false when nothing was drawn.
    bool RenderText(int32_t font, const platform::Rect& rect, const char16_t* text);

    TextureImageInfo image_info;
    platform::TexturePtr p_resource;
    platform::SurfaceDesc surface_desc;
    int32_t i_mip_levels = 0;
    float f_create_width = 0;
    float f_create_height = 0;
    uint32_t u_fill_colour = 0;
    // What its texels hold, taken from the scripts' account while it is loaded.
    int64_t i_account_bytes = 0;

private:
    // Takes what a texture of that size holds from the account; false (with the account's
    // line) when the resources are full, and the texture is then not kept.
    bool TakeAccount(uint64_t texels, uint32_t mip_levels);
    // Loads the file as the texture loader does, filling image_info.
    // *reason: why a file was refused (empty when it was not).
    platform::Result LoadFile(platform::Device* device, const char* path, platform::TexturePtr* texture,
                              std::string* reason);
};
