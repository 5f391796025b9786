#pragma once
// Textures from image files, as the D3DX texture-from-file loader makes them for the engine:
// DDS through our reader, BMP, TGA, PNG and JPEG through stb_image; sides rounded up to powers
// of two with a box filter (the source size kept in the image information), mip levels made
// the same way when the file has none, and the format of the file (A8R8G8B8 for an image with
// alpha, else X8R8G8B8, for non-DDS files) unless another is asked for.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/device.h"

namespace platform {

enum class ImageFileFormat : uint32_t { Bmp = 0, Jpg = 1, Tga = 2, Png = 3, Dds = 4, Ppm = 5, Dib = 6 };
inline constexpr uint32_t kResourceTypeTexture = 3;

// What the file held (not what the texture became).
struct ImageInfo {
    uint32_t width = 0, height = 0, depth = 0, mip_levels = 0;
    Format format = Format::Unknown;
    uint32_t resource_type = 0;
    ImageFileFormat image_file_format = ImageFileFormat::Bmp;
};

// D3DX's filter value for triangle filtering with mirroring, which the texture resource passes.
inline constexpr uint32_t kFilterTriangleMirror = 0x70004;

struct TextureLoadOptions {
    uint32_t width = 0, height = 0;   // 0: the file's, rounded up to a power of two
    uint32_t mip_levels = 0;          // 0: the full chain
    uint32_t usage = 0;
    Format format = Format::Unknown;  // Unknown: from the file
    Pool pool = Pool::Managed;
    uint32_t filter = kFilterTriangleMirror;      // resizing always uses the box filter
    uint32_t mip_filter = kFilterTriangleMirror;
    uint32_t color_key = 0;           // non-zero: pixels of exactly this ARGB become transparent black
};

// The image decoded to ARGB pixels, before any texture is made (also for tools and tests).
struct DecodedImage {
    uint32_t width = 0, height = 0;
    bool has_alpha = false;
    std::vector<uint32_t> argb;
};
bool DecodeImage(const void* data, size_t size, DecodedImage* image, ImageFileFormat* file_format,
                 std::string* error);

// Result::InvalidData for a file that cannot be read as an image (with the reason in *error),
// FileNotFound for a path that names no file. *texture and *info are written only on success.
Result CreateTextureFromMemory(Device& device, const void* data, size_t size,
                               const TextureLoadOptions& options, TexturePtr* texture,
                               ImageInfo* info = nullptr, std::string* error = nullptr);
// The path is resolved as platform paths are ('\' and case).
Result CreateTextureFromFile(Device& device, std::string_view path, const TextureLoadOptions& options,
                             TexturePtr* texture, ImageInfo* info = nullptr,
                             std::string* error = nullptr);

// The smallest power of two at least n (1 for 0).
uint32_t NextPowerOfTwo(uint32_t n);

}  // namespace platform
