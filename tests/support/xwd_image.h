#pragma once
// Screenshots of X windows, taken with xwd and read back: 24- and 32-bit TrueColor dumps, and
// 8-bit dumps of a palette screen.
#include <cstdint>
#include <string>
#include <vector>

struct XwdImage {
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint32_t> pixels;  // 0xRRGGBB, rows from the top
    uint32_t At(uint32_t x, uint32_t y) const { return pixels[size_t(y) * width + x]; }
};

// Reads an xwd dump; false for one of another kind or cut short.
bool ReadXwd(const std::string& bytes, XwdImage* image);

// Dumps the window with xwd into `path` and reads it back; false when either fails.
bool ShootWindow(unsigned long window, const std::string& path, XwdImage* image);
