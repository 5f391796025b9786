#pragma once
// Pixels of every texture format turned into 32-bit ARGB (0xAARRGGBB; in memory B, G, R, A),
// for uploads, alpha queries and tests. Formats without alpha give alpha 255.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/device.h"

namespace platform {

// One pixel of an uncompressed 16- or 32-bit format.
uint32_t PixelToArgb(Format format, const uint8_t* pixel);
// The pixel written in the format (the inverse of PixelToArgb, rounding to the nearest).
void ArgbToPixel(Format format, uint32_t argb, uint8_t* pixel);

// A whole level (rows of `pitch` bytes; block rows for DXT) into width x height ARGB pixels.
// `size` is the number of bytes at `src`; false when they are too few for the level.
bool DecodeToArgb(Format format, const uint8_t* src, size_t size, uint32_t width, uint32_t height,
                  uint32_t pitch, std::vector<uint32_t>* out);

// ARGB pixels written in the format: rows of RowPitchOf bytes (DXT blocks encoded from the
// pixels' end points, so flat areas come out exact).
std::vector<uint8_t> EncodeFromArgb(Format format, const std::vector<uint32_t>& argb, uint32_t width,
                                    uint32_t height);

// Area-weighted (box) resampling to another size, per channel, up or down.
std::vector<uint32_t> ResampleBox(const std::vector<uint32_t>& argb, uint32_t width, uint32_t height,
                                  uint32_t new_width, uint32_t new_height);

// A level of a texture's CPU copy.
bool DecodeTextureLevel(const Texture& texture, uint32_t level, std::vector<uint32_t>* out);

// Every pixel of a texture level set to the colour in the level's format (a memset of the
// converted pixel; flat blocks for DXT). False for a level that does not exist or is locked.
bool FillTextureLevel(Texture& texture, uint32_t level, uint32_t argb);

// The ARGB pixel at (x, y) of a texture level; false outside it.
bool ReadTexel(const Texture& texture, uint32_t level, uint32_t x, uint32_t y, uint32_t* argb);

}  // namespace platform
