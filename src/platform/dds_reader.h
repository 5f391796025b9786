#pragma once
// DirectDraw Surface files: the 2D textures (with or without mips) in the formats the device
// has, read with every size and count checked against the file. Cube maps, volumes and the
// DX10 extension are refused.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/device.h"

namespace platform {

struct DdsLevel {
    uint32_t width = 0, height = 0;
    uint32_t pitch = 0;          // bytes of a row (of 4x4 blocks for DXT)
    std::vector<uint8_t> data;   // in the Direct3D layout of the image's format
};

struct DdsImage {
    Format format = Format::Unknown;  // one of the texture formats of device.h
    uint32_t width = 0, height = 0;
    std::vector<DdsLevel> levels;     // level 0 first, each half the size of the one before
};

// The largest side of an image a texture is made of, DDS or any other kind. The game's own
// images are at most 512 a side, and the device makes textures of at most 2048 a side on the
// least card it runs on; an image of 2048 x 2048 is decoded, filtered and uploaded in a few
// tenths of a second, where one of 8192 x 8192 (64 MB of pixels before its mip levels) held a
// frame for seconds. A larger image is refused before its pixels are read.
inline constexpr uint32_t kMaxImageSide = 2048;

// The reason given for an image of a side beyond kMaxImageSide.
std::string ImageTooLargeReason(uint32_t width, uint32_t height);

bool IsDds(const void* data, size_t size);

// False with a reason in *error (when given) for anything that is not a complete DDS file of a
// supported kind; *image is written only on success.
bool ReadDds(const void* data, size_t size, DdsImage* image, std::string* error = nullptr);

// A DDS file of the image (for tests and tools).
std::vector<uint8_t> WriteDds(const DdsImage& image);

}  // namespace platform
