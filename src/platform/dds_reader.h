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

// The largest side we accept; beyond it a header is taken to be lying.
inline constexpr uint32_t kMaxDdsSide = 8192;

bool IsDds(const void* data, size_t size);

// False with a reason in *error (when given) for anything that is not a complete DDS file of a
// supported kind; *image is written only on success.
bool ReadDds(const void* data, size_t size, DdsImage* image, std::string* error = nullptr);

// A DDS file of the image (for tests and tools).
std::vector<uint8_t> WriteDds(const DdsImage& image);

}  // namespace platform
