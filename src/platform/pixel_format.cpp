#include "platform/pixel_format.h"

#include <cstring>

namespace platform {

namespace {

uint32_t Expand(uint32_t v, int bits) {
    // Replicating the high bits maps the full range onto 0..255 exactly.
    switch (bits) {
        case 1: return v ? 255 : 0;
        case 4: return (v << 4) | v;
        case 5: return (v << 3) | (v >> 2);
        case 6: return (v << 2) | (v >> 4);
        default: return v;
    }
}

uint16_t Read16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }

void Write16(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v & 0xff);
    p[1] = uint8_t((v >> 8) & 0xff);
}

uint32_t Round(uint32_t v8, int bits) { return (v8 * ((1u << bits) - 1) + 127) / 255; }

uint32_t Rgb565ToArgb(uint32_t c) {
    return MakeArgb(255, Expand((c >> 11) & 31, 5), Expand((c >> 5) & 63, 6), Expand(c & 31, 5));
}

// A DXT colour block: four colours from two 565 end points; in DXT1 with c0 <= c1 the third is
// the midpoint and the fourth transparent black.
void DecodeColorBlock(const uint8_t* block, bool dxt1, uint32_t colors[16]) {
    uint32_t c0 = Read16(block), c1 = Read16(block + 2);
    uint32_t palette[4];
    palette[0] = Rgb565ToArgb(c0);
    palette[1] = Rgb565ToArgb(c1);
    auto channel = [](uint32_t c, int shift) { return (c >> shift) & 0xff; };
    if (!dxt1 || c0 > c1) {
        uint32_t r[2], g[2], b[2];
        for (int i = 0; i < 4; ++i) {
            if (i < 2) {
                r[i] = channel(palette[i], 16);
                g[i] = channel(palette[i], 8);
                b[i] = channel(palette[i], 0);
            }
        }
        palette[2] = MakeArgb(255, (2 * r[0] + r[1] + 1) / 3, (2 * g[0] + g[1] + 1) / 3,
                              (2 * b[0] + b[1] + 1) / 3);
        palette[3] = MakeArgb(255, (r[0] + 2 * r[1] + 1) / 3, (g[0] + 2 * g[1] + 1) / 3,
                              (b[0] + 2 * b[1] + 1) / 3);
    } else {
        palette[2] = MakeArgb(255, (channel(palette[0], 16) + channel(palette[1], 16)) / 2,
                              (channel(palette[0], 8) + channel(palette[1], 8)) / 2,
                              (channel(palette[0], 0) + channel(palette[1], 0)) / 2);
        palette[3] = 0;
    }
    uint32_t bits = uint32_t(block[4]) | (uint32_t(block[5]) << 8) | (uint32_t(block[6]) << 16) |
                    (uint32_t(block[7]) << 24);
    for (int i = 0; i < 16; ++i) colors[i] = palette[(bits >> (2 * i)) & 3];
}

void DecodeBlock(Format format, const uint8_t* block, uint32_t out[16]) {
    if (format == Format::DXT1) {
        DecodeColorBlock(block, true, out);
        return;
    }
    DecodeColorBlock(block + 8, false, out);
    uint32_t alpha[16];
    if (format == Format::DXT3) {
        for (int i = 0; i < 16; ++i) alpha[i] = Expand((block[i / 2] >> (4 * (i & 1))) & 15, 4);
    } else {
        uint32_t a0 = block[0], a1 = block[1];
        uint32_t table[8] = {a0, a1};
        if (a0 > a1) {
            for (int i = 1; i <= 6; ++i) table[i + 1] = ((7 - i) * a0 + i * a1 + 3) / 7;
        } else {
            for (int i = 1; i <= 4; ++i) table[i + 1] = ((5 - i) * a0 + i * a1 + 2) / 5;
            table[6] = 0;
            table[7] = 255;
        }
        uint64_t bits = 0;
        for (int i = 0; i < 6; ++i) bits |= uint64_t(block[2 + i]) << (8 * i);
        for (int i = 0; i < 16; ++i) alpha[i] = table[(bits >> (3 * i)) & 7];
    }
    for (int i = 0; i < 16; ++i) out[i] = (out[i] & 0x00FFFFFFu) | (alpha[i] << 24);
}

}  // namespace

uint32_t PixelToArgb(Format format, const uint8_t* p) {
    switch (format) {
        case Format::A8R8G8B8: return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
        case Format::X8R8G8B8: return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | 0xFF000000u;
        case Format::R8G8B8: return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | 0xFF000000u;
        case Format::R5G6B5: return Rgb565ToArgb(Read16(p));
        case Format::A4R4G4B4: {
            uint32_t c = Read16(p);
            return MakeArgb(Expand(c >> 12, 4), Expand((c >> 8) & 15, 4), Expand((c >> 4) & 15, 4),
                            Expand(c & 15, 4));
        }
        case Format::A1R5G5B5:
        case Format::X1R5G5B5: {
            uint32_t c = Read16(p);
            uint32_t a = format == Format::X1R5G5B5 ? 255 : Expand(c >> 15, 1);
            return MakeArgb(a, Expand((c >> 10) & 31, 5), Expand((c >> 5) & 31, 5), Expand(c & 31, 5));
        }
        default: return 0;
    }
}

void ArgbToPixel(Format format, uint32_t argb, uint8_t* p) {
    uint32_t a = argb >> 24, r = (argb >> 16) & 0xff, g = (argb >> 8) & 0xff, b = argb & 0xff;
    switch (format) {
        case Format::A8R8G8B8:
        case Format::X8R8G8B8:
            p[0] = uint8_t(b); p[1] = uint8_t(g); p[2] = uint8_t(r);
            p[3] = uint8_t(format == Format::X8R8G8B8 ? 0xff : a);
            break;
        case Format::R8G8B8: p[0] = uint8_t(b); p[1] = uint8_t(g); p[2] = uint8_t(r); break;
        case Format::R5G6B5: Write16(p, (Round(r, 5) << 11) | (Round(g, 6) << 5) | Round(b, 5)); break;
        case Format::A4R4G4B4:
            Write16(p, (Round(a, 4) << 12) | (Round(r, 4) << 8) | (Round(g, 4) << 4) | Round(b, 4));
            break;
        case Format::A1R5G5B5:
        case Format::X1R5G5B5:
            Write16(p, ((format == Format::X1R5G5B5 || a >= 128) ? 0x8000u : 0u) | (Round(r, 5) << 10) |
                           (Round(g, 5) << 5) | Round(b, 5));
            break;
        default: break;
    }
}

bool DecodeToArgb(Format format, const uint8_t* src, size_t size, uint32_t width, uint32_t height,
                  uint32_t pitch, std::vector<uint32_t>* out) {
    if (!out || width == 0 || height == 0) return false;
    if (IsCompressedFormat(format)) {
        uint32_t bw = (width + 3) / 4, bh = (height + 3) / 4;
        uint32_t block_bytes = format == Format::DXT1 ? 8 : 16;
        if (pitch < bw * block_bytes || size < size_t(pitch) * (bh - 1) + size_t(bw) * block_bytes)
            return false;
        out->assign(size_t(width) * height, 0);
        uint32_t texels[16];
        for (uint32_t by = 0; by < bh; ++by)
            for (uint32_t bx = 0; bx < bw; ++bx) {
                DecodeBlock(format, src + size_t(by) * pitch + size_t(bx) * block_bytes, texels);
                for (uint32_t y = 0; y < 4; ++y)
                    for (uint32_t x = 0; x < 4; ++x) {
                        uint32_t px = bx * 4 + x, py = by * 4 + y;
                        if (px < width && py < height) (*out)[size_t(py) * width + px] = texels[y * 4 + x];
                    }
            }
        return true;
    }
    uint32_t bpp = BytesPerPixel(format);
    if (bpp == 0 || pitch < width * bpp || size < size_t(pitch) * (height - 1) + size_t(width) * bpp)
        return false;
    out->resize(size_t(width) * height);
    for (uint32_t y = 0; y < height; ++y) {
        const uint8_t* row = src + size_t(y) * pitch;
        for (uint32_t x = 0; x < width; ++x) (*out)[size_t(y) * width + x] = PixelToArgb(format, row + x * bpp);
    }
    return true;
}

bool DecodeTextureLevel(const Texture& texture, uint32_t level, std::vector<uint32_t>* out) {
    SurfaceDesc desc;
    if (Failed(texture.GetLevelDesc(level, &desc))) return false;
    const std::vector<uint8_t>& data = texture.LevelData(level);
    return DecodeToArgb(desc.format, data.data(), data.size(), desc.width, desc.height,
                        texture.LevelPitch(level), out);
}

bool ReadTexel(const Texture& texture, uint32_t level, uint32_t x, uint32_t y, uint32_t* argb) {
    SurfaceDesc desc;
    if (!argb || Failed(texture.GetLevelDesc(level, &desc))) return false;
    if (x >= desc.width || y >= desc.height) return false;
    const std::vector<uint8_t>& data = texture.LevelData(level);
    uint32_t pitch = texture.LevelPitch(level);
    if (IsCompressedFormat(desc.format)) {
        uint32_t block_bytes = desc.format == Format::DXT1 ? 8 : 16;
        uint32_t texels[16];
        DecodeBlock(desc.format, data.data() + size_t(y / 4) * pitch + size_t(x / 4) * block_bytes, texels);
        *argb = texels[(y % 4) * 4 + (x % 4)];
        return true;
    }
    *argb = PixelToArgb(desc.format, data.data() + size_t(y) * pitch + size_t(x) * BytesPerPixel(desc.format));
    return true;
}

}  // namespace platform
