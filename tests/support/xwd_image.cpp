/*
 * Turns xwd window dumps into rows of 0xRRGGBB pixels. ShootWindow runs the xwd tool through the
 * shell into a file, reads that file whole and hands the bytes to ReadXwd. ReadXwd reads the 25
 * big-endian 32-bit header fields, finds the pixels after the header and a colour map of 12-byte
 * entries, and checks that every row fits in the input. One-byte pixels are looked up in the
 * colour map by ReadPalettePixels; three- and four-byte pixels are put together in the dump's byte
 * order and split into channels by the masks' shifts.
 */
#include "support/xwd_image.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace {

uint32_t BigEndian32(const std::string& bytes, size_t at) {
    uint32_t v = 0;
    for (size_t i = 0; i < 4; ++i) v = (v << 8) | uint8_t(bytes[at + i]);
    return v;
}

// Counts the zero bits below the mask's lowest set bit, so 0x00FF0000 gives 16; a zero mask gives
// 0.
int Shift(uint32_t mask) {
    int shift = 0;
    while (mask && !(mask & 1)) mask >>= 1, ++shift;
    return shift;
}

// A palette screen's dump: a byte a pixel, the colour of each from the colour map that precedes
// the pixels (entries of pixel, red, green, blue, 32 and 16 bits each, flags and a pad byte).
bool ReadPalettePixels(const std::string& bytes, const uint32_t* field, size_t start, XwdImage* image) {
    const uint32_t header_size = field[0], width = field[4], height = field[5], bytes_per_line = field[12];
    const uint32_t colors = field[19];
    uint32_t palette[256] = {};
    for (uint32_t i = 0; i < colors; ++i) {
        const size_t at = size_t(header_size) + size_t(i) * 12;
        const uint32_t pixel = BigEndian32(bytes, at);
        // Entries whose pixel value cannot index the 256-entry table are skipped, and pixels with
        // no entry stay black (0).
        if (pixel > 255) continue;
        // Each channel is 16 bits and only its high byte is kept, so a red of 0xABCD becomes 0xAB.
        const auto high = [&](size_t k) { return uint32_t(uint8_t(bytes[at + 4 + k * 2])); };
        palette[pixel] = (high(0) << 16) | (high(1) << 8) | high(2);
    }
    image->width = width;
    image->height = height;
    image->pixels.assign(size_t(width) * height, 0);
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x)
            image->pixels[size_t(y) * width + x] = palette[uint8_t(bytes[start + size_t(y) * bytes_per_line + x])];
    return true;
}

}  // namespace

bool ReadXwd(const std::string& bytes, XwdImage* image) {
    // The 25 header fields take 100 bytes, so shorter input cannot hold them.
    if (bytes.size() < 100) return false;
    uint32_t field[25];
    for (size_t i = 0; i < 25; ++i) field[i] = BigEndian32(bytes, i * 4);
    const uint32_t header_size = field[0], width = field[4], height = field[5], byte_order = field[7];
    const uint32_t bits_per_pixel = field[11], bytes_per_line = field[12], colors = field[19];
    const uint32_t step = bits_per_pixel / 8;
    if (step != 1 && step != 3 && step != 4) return false;
    const size_t start = size_t(header_size) + size_t(colors) * 12;
    if (bytes.size() < start + size_t(bytes_per_line) * height) return false;
    if (step == 1) return ReadPalettePixels(bytes, field, start, image);
    const int shifts[3] = {Shift(field[14]), Shift(field[15]), Shift(field[16])};
    image->width = width;
    image->height = height;
    image->pixels.assign(size_t(width) * height, 0);
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            const size_t at = start + size_t(y) * bytes_per_line + size_t(x) * step;
            uint32_t value = 0;
            for (uint32_t i = 0; i < step; ++i) {
                // A byte_order of 0 reads the pixel's bytes last to first: bytes 11 22 33 44 with
                // step 4 give 0x44332211, any other order gives 0x11223344.
                const uint32_t byte = uint8_t(bytes[at + (byte_order == 0 ? step - 1 - i : i)]);
                value = (value << 8) | byte;
            }
            uint32_t rgb = 0;
            // Red, green and blue in that order, each the 8 bits at its mask's shift: a value of
            // 0x00AABBCC with shifts 16, 8 and 0 gives 0xAABBCC.
            for (int c = 0; c < 3; ++c) rgb = (rgb << 8) | ((value >> shifts[c]) & 0xFF);
            image->pixels[size_t(y) * width + x] = rgb;
        }
    }
    return true;
}

bool ShootWindow(unsigned long window, const std::string& path, XwdImage* image) {
    if (std::system(("xwd -silent -id " + std::to_string(window) + " -out " + path).c_str()) != 0) return false;
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return ReadXwd(bytes.str(), image);
}
